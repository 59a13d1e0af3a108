// The run-time errors and the end of the program as the services raise them,
// with the exact message of every error. Only runOn (app/run.cpp) catches them; the end
// sequence that follows is in runtime/programend.h.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

#include "runtime/text.h"

inline constexpr const char* ILLEGAL_FUNCTION_CALL = "Illegal function call";
inline constexpr const char* OUT_OF_MEMORY = "Out of memory";
inline constexpr const char* BAD_FILE_MODE = "Bad file mode";
inline constexpr const char* INPUT_PAST_END = "Input past end of file";
inline constexpr const char* FILE_NOT_FOUND = "File not found";
inline constexpr const char* PATH_NOT_FOUND = "Path not found";
inline constexpr const char* PERMISSION_DENIED = "Permission denied";
inline constexpr const char* TOO_MANY_FILES = "Too many files";
inline constexpr const char* DISK_FULL = "Disk full";
// Also the refusal of a name that leads to something other than a regular file
// (a directory, a FIFO, a socket, a device), as the name of a directory always was.
inline constexpr const char* PATH_FILE_ACCESS_ERROR = "Path/File access error";

// The other texts of the run-time system: the place of an error in its report
// ("<message> in module KELMORAN at address 0F3A:0716"), the prompt at the end
// of a report or a break, the mark of a break, and line entry's answer to a
// line that does not read as one item.
inline constexpr const char* IN_MODULE = " in module ";
inline constexpr const char* MODULE_NAME = "KELMORAN";
inline constexpr const char* AT_ADDRESS = " at address ";
inline constexpr const char* RETURN_PROMPT = "Hit any key to return to system";
inline constexpr const char* BREAK_MARK = "*Break*";
inline constexpr const char* REDO_FROM_START = "Redo from start";

// Thrown by raiseRuntimeError.
struct RuntimeError {
  std::string message;
  std::uint16_t segment = 0;  // the "at address" place, XXXX:XXXX
  std::uint16_t offset = 0;
};

// Thrown by endProgram, by a closed window and by a break in line entry.
struct ProgramEnd {
  int status = 0;
  // Ctrl-C or Ctrl-Break during line entry: the end sequence writes BREAK_MARK
  // and ends as a run-time error does, prompt included.
  bool byBreak = false;
};

// The data file a file service is reading or writing; after a run-time error,
// main names it next to the report. Empty between files.
extern Text FileInUse;

// Throws RuntimeError with the message and the place of the call.
[[noreturn]] void raiseRuntimeError(const char* message,
                                    std::source_location where = std::source_location::current());
// Throws ProgramEnd{0}.
[[noreturn]] void endProgram();
// Throws the ProgramEnd of a break.
[[noreturn]] void breakProgram();
