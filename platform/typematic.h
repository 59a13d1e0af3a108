// Key repeat as the PC keyboard makes it: the most recently pressed key, while
// it stays down, repeats its keystroke 500 ms after the press and then 10.9
// times a second. Times are in counts of a clock of the given frequency.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keybuffer.h"

namespace platform {

class Typematic {
 public:
  explicit Typematic(std::uint64_t countsPerSecond)
      : delay_(countsPerSecond / 2), period_(countsPerSecond * 10 / 109) {}

  // A key went down: it replaces the held key, and repeats nothing until its
  // keystroke is delivered.
  void press(int key, std::uint64_t now);
  // The keystroke the held key gave; only the first after its press counts.
  void deliver(Keystroke stroke);
  // A key went up; only the held key's release stops the repeat.
  void release(int key);
  // The held key repeats no more, until a key is pressed again.
  void stop() { key_.reset(); }

  // The number of repeats that fell due by now since the last call.
  std::uint64_t due(std::uint64_t now);
  // When the next repeat falls due, if one will.
  std::optional<std::uint64_t> deadline() const;
  Keystroke stroke() const { return stroke_; }

 private:
  std::uint64_t delay_, period_;
  std::optional<int> key_;
  bool delivered_ = false;
  Keystroke stroke_;
  std::uint64_t pressedAt_ = 0;
  std::uint64_t repeats_ = 0;  // repeats counted since the press
};

}  // namespace platform
