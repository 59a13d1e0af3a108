/*
 * Repeats are counted from the time of the press, not from one another, so a late call to due()
 * loses none and adds no drift.
 */
#include "platform/typematic.h"

namespace platform {

void Typematic::press(int key, std::uint64_t now) {
  key_ = key;
  delivered_ = false;
  pressedAt_ = now;
  repeats_ = 0;
}

void Typematic::deliver(Keystroke stroke) {
  if (!key_ || delivered_) return;
  stroke_ = stroke;
  delivered_ = true;
}

void Typematic::release(int key) {
  if (key_ == key) key_.reset();
}

std::uint64_t Typematic::due(std::uint64_t now) {
  const auto next = deadline();
  if (!next || now < *next) return 0;
  // At 1000 counts a second (delay 500, period 91), 700 after the press gives 200 / 91 + 1 = 3.
  const std::uint64_t total = (now - pressedAt_ - delay_) / period_ + 1;
  const std::uint64_t fresh = total - repeats_;
  repeats_ = total;
  return fresh;
}

std::optional<std::uint64_t> Typematic::deadline() const {
  if (!key_ || !delivered_) return std::nullopt;
  return pressedAt_ + delay_ + repeats_ * period_;
}

}  // namespace platform
