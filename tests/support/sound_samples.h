// Speaker samples for the tests that listen to them: read back from the file
// of SDL's disk audio driver, and the pitch of a stretch of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

// The samples of a file of native 32-bit floats, as the disk driver writes them.
inline std::vector<float> readSamples(const std::filesystem::path& file) {
  const std::string bytes = readFile(file);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// The pitch over samples [from, to) from the spacing of its rising zero crossings.
inline double pitch(const std::vector<float>& s, std::size_t from, std::size_t to,
                    double sampleRate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = from + 1; i < std::min(to, s.size()); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double at = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}
