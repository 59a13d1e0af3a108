// The outcome of a fallible call of the Linux side: its value, or the Failure
// that stopped it. The caller says what a failure means: a line on standard
// error in app/, the exact run-time error in runtime/.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace platform {

// What went wrong.
struct Failure {
  // The errno of the system call that failed, for a caller that tells errors
  // apart; 0 when the fault is not the system's (a bad text, a library's).
  int errorNumber = 0;
  // The reason in words, for a line on standard error: strerror(errorNumber)
  // for a system call, else the fault itself.
  std::string message;
  // The line of an input text at fault (a script), from 1; 0 for none.
  int line = 0;
};

// The failure of a system call with this errno.
inline Failure systemFailure(int errorNumber) {
  return {errorNumber, std::strerror(errorNumber)};
}

// A fault that is not the system's: a text that says what is wrong.
inline Failure failureOf(std::string message, int line = 0) {
  return {0, std::move(message), line};
}

// The same failure, its message led by what the caller was doing, as in
// "cannot write 'x.png': No space left on device".
inline Failure during(const std::string& what, Failure failure) {
  failure.message = what + ": " + failure.message;
  return failure;
}

// The longest piece of outside input (a script, a setting, an option's value)
// that a message quotes.
inline constexpr std::size_t SHOWN_BYTES = 40;

// A piece of outside input as a message quotes it: cut after SHOWN_BYTES,
// never inside a UTF-8 character, so that a line stays one line.
inline std::string shown(std::string_view text) {
  if (text.size() <= SHOWN_BYTES) return std::string(text);
  std::size_t cut = SHOWN_BYTES;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

// The value of a call, or its failure. It converts to true when it holds the
// value; `*` and `->` reach the value, failure() the failure.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : outcome_(std::in_place_index<1>, std::move(failure)) {}

  explicit operator bool() const { return outcome_.index() == 0; }
  T& operator*() & { return std::get<0>(outcome_); }
  const T& operator*() const& { return std::get<0>(outcome_); }
  T&& operator*() && { return std::get<0>(std::move(outcome_)); }
  T* operator->() { return &std::get<0>(outcome_); }
  const T* operator->() const { return &std::get<0>(outcome_); }
  const Failure& failure() const { return std::get<1>(outcome_); }

 private:
  std::variant<T, Failure> outcome_;
};

// A call that gives nothing but its success: a default Result<void> is one.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  explicit operator bool() const { return !failure_; }
  const Failure& failure() const { return *failure_; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace platform
