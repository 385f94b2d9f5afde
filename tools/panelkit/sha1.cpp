// SHA-1 (FIPS 180-4): 512-bit blocks, five 32-bit words of state, 80 rounds per block.
#include "sha1.h"

#include <array>
#include <bit>
#include <cstdio>
#include <vector>

namespace panelkit {
namespace {

// Computes SHA-1 over bytes held whole in memory. Sha1Hex feeds Compress the full 64-byte blocks
// straight from the input, then one or two more from a padded copy of the rest, and prints the
// five state words. Blocks must go in order, since each starts from the state the last one left.
void Compress(std::array<std::uint32_t, 5>& state, const std::uint8_t* block) {
  std::array<std::uint32_t, 80> w{};
  for (int i = 0; i < 16; ++i)
    w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
           std::uint32_t(block[4 * i + 2]) << 8 | block[4 * i + 3];
  for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  // The rounds work on copies, because the old state is added to their result at the end.
  auto [a, b, c, d, e] = state;
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d), k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d, k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d, k = 0xCA62C1D6;
    }
    const std::uint32_t next = std::rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

std::string Sha1Hex(std::span<const std::uint8_t> bytes) {
  std::array<std::uint32_t, 5> state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  // Rounds down to whole blocks: 150 bytes give 128, leaving 22 for the tail.
  std::size_t whole = bytes.size() / 64 * 64;
  for (std::size_t at = 0; at < whole; at += 64) Compress(state, bytes.data() + at);
  // The rest, a 1 bit, zeros, and the length in bits as a big-endian 64-bit number.
  std::vector<std::uint8_t> tail(bytes.begin() + std::ptrdiff_t(whole), bytes.end());
  // A rest of 22 bytes grows to 23, then to 56 with zeros, and the length fills the block to 64. A
  // rest of 60 has no room for the length, so the zeros run on to 120 and two blocks follow.
  tail.push_back(0x80);
  while (tail.size() % 64 != 56) tail.push_back(0);
  const std::uint64_t bits = std::uint64_t(bytes.size()) * 8;
  for (int shift = 56; shift >= 0; shift -= 8) tail.push_back(std::uint8_t(bits >> shift));
  for (std::size_t at = 0; at < tail.size(); at += 64) Compress(state, tail.data() + at);
  std::string hex;
  for (std::uint32_t word : state) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", word);
    hex += digits;
  }
  return hex;
}

}  // namespace panelkit
