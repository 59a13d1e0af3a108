// The PC keyboard buffer: 15 keystrokes, oldest first; a full buffer drops the key.
#pragma once

#include <array>
#include <cstdint>

#include "platform/scancodes.h"

namespace platform {

// A keystroke as the BIOS stores it: a code page 437 character code (0 for keys
// without one) and the PC scan code. Ctrl-Break is the empty keystroke {0, 0}.
struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

inline constexpr Keystroke CTRL_BREAK{0, 0};
inline constexpr Keystroke ESCAPE_KEY{27, scan::ESCAPE};

class KeyBuffer {
 public:
  static constexpr int CAPACITY = 15;

  // False (and the key is lost) when the buffer is full.
  bool push(Keystroke key) {
    if (count_ == CAPACITY) return false;
    slots_[static_cast<std::size_t>((head_ + count_) % CAPACITY)] = key;
    ++count_;
    ++changes_;
    return true;
  }
  // False when the buffer is empty.
  bool pop(Keystroke& key) {
    if (count_ == 0) return false;
    key = slots_[static_cast<std::size_t>(head_)];
    head_ = (head_ + 1) % CAPACITY;
    --count_;
    ++changes_;
    return true;
  }
  bool empty() const { return count_ == 0; }
  int size() const { return count_; }
  void clear() {
    if (count_ > 0) ++changes_;
    head_ = count_ = 0;
  }
  // Counts every key put in, taken out or cleared away, so that a poll can tell
  // whether the buffer changed since the last one.
  std::uint32_t changes() const { return changes_; }

 private:
  std::array<Keystroke, CAPACITY> slots_{};
  int head_ = 0;
  int count_ = 0;
  std::uint32_t changes_ = 0;
};

}  // namespace platform
