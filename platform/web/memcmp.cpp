// This C library compares memory a byte at a time, and the hosts compare the
// 64 000 bytes of the frame at every poll: eight bytes at a time instead,
// bytes only where two words differ.
#include <cstddef>
#include <cstdint>

extern "C" __attribute__((no_builtin)) int memcmp(const void* left, const void* right,
                                                  std::size_t count) {
  const auto* a = static_cast<const unsigned char*>(left);
  const auto* b = static_cast<const unsigned char*>(right);
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= count; i += sizeof(std::uint64_t)) {
    std::uint64_t wordA, wordB;
    __builtin_memcpy(&wordA, a + i, sizeof wordA);
    __builtin_memcpy(&wordB, b + i, sizeof wordB);
    if (wordA != wordB) break;
  }
  for (; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}
