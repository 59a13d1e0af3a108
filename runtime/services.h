// Keyboard, clock, random numbers, texts, program end and run-time errors.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

#include "runtime/text.h"

inline constexpr const char* MODULE_NAME = "KELMORAN";

// The exit status of a program that a run-time error ended, however the prompt
// of its report was ended: a failure, not a normal end.
inline constexpr int RUNTIME_ERROR_STATUS = 1;

// Thrown by raiseRuntimeError; only main catches it, and runs the stop sequence.
struct RuntimeError {
  std::string message;
  std::uint16_t segment = 0;  // the "at address" place, XXXX:XXXX
  std::uint16_t offset = 0;
};

// Thrown once the program's end sequence has run; only main catches it and
// returns the status to the system.
struct ProgramEnd {
  int status = 0;
};

Text pollKey();
float clockSeconds();
void seedRandom(double value);
float randomUnit();

Text numberText(std::int16_t n);
double numberValue(const Text& t);
std::int16_t textLength(const Text& t);
Text subText(const Text& t, std::int16_t start, std::int16_t count);
Text leftText(const Text& t, std::int16_t count);
Text trimLeadingBlanks(const Text& t);
Text charText(std::int16_t code);
Text joinText(const Text& a, const Text& b);
bool sameText(const Text& a, const Text& b);

// The data file a file service is reading or writing; after a run-time error,
// main names it next to the report. Empty between files.
extern Text FileInUse;

// Closes files, stops the music, restores the display, throws ProgramEnd{0}.
[[noreturn]] void endProgram();
// Throws RuntimeError with the message and the place of the call.
[[noreturn]] void raiseRuntimeError(const char* message,
                                    std::source_location where = std::source_location::current());
// The stop sequence of a run-time error, run by main: the report on standard
// output, files closed, music stopped, the "Hit any key" prompt unless the
// console is redirected, the display restored. Returns the exit status,
// RUNTIME_ERROR_STATUS.
int reportRuntimeError(const RuntimeError& error);
// Ctrl-C or Ctrl-Break during line entry: writes "*Break*", runs the stop
// sequence of a run-time error from its second step on, throws ProgramEnd{0}.
[[noreturn]] void breakProgram();

// Program start of the services: the random seed, the keyboard, the music
// player's ring. Called by main after the host is set, and by test fixtures.
void startServices();

// The random generator's state, for tests.
extern std::uint32_t randomSeed;
