// The end of the program: what runs once, where runOn (app/run.cpp) catches the RuntimeError
// or the ProgramEnd that a service raised (runtime/errors.h). No service calls
// these; they stand above all of them.
#pragma once

#include "runtime/errors.h"

// The exit status of a program that a run-time error ended, however the prompt
// of its report was ended: a failure, not a normal end.
inline constexpr int RUNTIME_ERROR_STATUS = 1;

// The end sequence of a ProgramEnd: files closed, music stopped, the display
// restored; a break first writes BREAK_MARK and waits at the prompt, as a
// run-time error does. Returns the exit status.
int finishProgram(const ProgramEnd& end);
// The stop sequence of a run-time error: the report on standard output, files
// closed, music stopped, the RETURN_PROMPT unless the console is
// redirected, the display restored. Returns the exit status,
// RUNTIME_ERROR_STATUS.
int reportRuntimeError(const RuntimeError& error);
