#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillora::backend {

// Word-at-a-time tests over eight bytes: picture data is megabytes of plain ASCII, and both the
// reader and the writer look for the rare byte that is not.
namespace word_bytes {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Nonzero when a byte of `word` is below `limit` (1..128), or from 0x80 on.
constexpr std::uint64_t belowOrHigh(std::uint64_t word, unsigned limit) {
  return ((word - kOnes * limit) & ~word & kHighs) | (word & kHighs);
}

// Nonzero when a byte of `word` equals `c`.
constexpr std::uint64_t equals(std::uint64_t word, unsigned char c) {
  const std::uint64_t x = word ^ (kOnes * c);
  return (x - kOnes) & ~x & kHighs;
}

}  // namespace word_bytes

// The end of the run of bytes, from `from`, for which `plain(byte)` holds. `wordMayStop(word)`
// must be true for every eight bytes that hold a byte that is not plain (it may also be true
// for some that do not).
template <typename WordMayStop, typename Plain>
std::size_t plainRunEnd(std::string_view text, std::size_t from, WordMayStop wordMayStop,
                        Plain plain) {
  std::size_t end = from;
  for (;;) {
    std::uint64_t word;
    while (end + 8 <= text.size() &&
           (std::memcpy(&word, text.data() + end, sizeof word), !wordMayStop(word))) {
      end += 8;
    }
    // Byte by byte through the word that may hold one, or through the tail.
    const std::size_t stop = std::min(end + 8, text.size());
    while (end < stop && plain(static_cast<unsigned char>(text[end]))) ++end;
    if (end < stop || end == text.size()) return end;
  }
}

}  // namespace quillora::backend
