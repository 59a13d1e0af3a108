// What a call raises through the run-time error path.
#pragma once

#include <functional>
#include <string>

#include "runtime/services.h"

// The message of the run-time error that the call raises, or "" when it raises none.
inline std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RuntimeError& error) {
    return error.message;
  }
  return "";
}
