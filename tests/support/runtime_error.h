// What a call raises through the run-time error path.
#pragma once

#include <functional>
#include <string>

#include "runtime/errors.h"
#include "runtime/programend.h"

// The message of the run-time error that the call raises, or "" when it raises none.
inline std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RuntimeError& error) {
    return error.message;
  }
  return "";
}

// Whether the call ends the program; if so, the end sequence runs after it, as
// main runs it.
inline bool endsProgram(const std::function<void()>& call) {
  try {
    call();
  } catch (const ProgramEnd& end) {
    finishProgram(end);
    return true;
  }
  return false;
}
