/*
 * Turns a text of symbol frequencies into prefix-code tables, and fixed formulas into colour and
 * clamp tables, all held in one static object. Each set of 256 counts builds a tree from which
 * only the number of codes per length is kept. The codes are then dealt out along the frequency
 * order, so any change to the sorting, the ties or the length repair changes the codes themselves.
 * The decode slots are filled while codes are dealt, and the multi-symbol runs are read back from
 * those slots, so they must come last.
 */
#include "picon/picon_tables.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "picon/picon_frequencies.h"

namespace binsrv {

namespace {

constexpr int kSymbols = 257;
constexpr std::int64_t kCodeSpace = std::int64_t{1} << kPiconCodeBits;

// Numbers fill the three tables in reading order, whatever the line breaks: number 300, counted
// from 0, lands in table 1 at index 44. On a data line anything but digits and spaces throws, as
// does a total other than 768.
std::array<std::array<std::uint32_t, 256>, 3> parse_frequencies(std::string_view text) {
  std::array<std::array<std::uint32_t, 256>, 3> tables{};
  std::size_t filled = 0;
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    const std::string_view line = text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    if (line.empty() || line.front() == '#' || line.find("FREQUENCIES") != std::string_view::npos) continue;
    const char* at = line.data();
    const char* end = line.data() + line.size();
    while (at < end) {
      while (at < end && *at == ' ') ++at;
      if (at == end) break;
      std::uint32_t value = 0;
      const auto [next, error] = std::from_chars(at, end, value);
      if (error != std::errc() || filled >= 3 * 256) throw std::logic_error("picon frequency text is malformed");
      tables[filled / 256][filled % 256] = value;
      ++filled;
      at = next;
    }
  }
  if (filled != 3 * 256) throw std::logic_error("picon frequency text is incomplete");
  return tables;
}

// The leaves in their order (the end symbol, then the bytes by ascending frequency, equal ones
// by value) and how many take each code length once the longest are held to 12 bits.
struct CodeLengths {
  std::array<int, kSymbols> order{};
  std::array<std::int64_t, kPiconCodeBits + 1> count{};
};

CodeLengths code_lengths(const std::array<std::uint32_t, 256>& frequencies) {
  CodeLengths result;
  result.order[0] = kPiconEndSymbol;
  std::iota(result.order.begin() + 1, result.order.end(), 0);
  std::stable_sort(result.order.begin() + 1, result.order.end(),
                   [&](int a, int b) { return frequencies[std::size_t(a)] < frequencies[std::size_t(b)]; });

  // The tree: the two lowest entries of the list join, and the node goes back after every
  // entry whose frequency is not above its own.
  struct Node {
    // 64 bits wide, because 256 counts of 32 bits can add up to more than 32 bits hold.
    std::uint64_t frequency;
    int left, right;  // -1 for a leaf
    int symbol;
  };
  std::vector<Node> nodes;
  nodes.reserve(2 * kSymbols);
  std::vector<int> list;
  for (int symbol : result.order) {
    // The end symbol is 256, one past the last frequency, so its weight of 0 is supplied here;
    // that also keeps the list ascending.
    const std::uint64_t frequency = symbol == kPiconEndSymbol ? 0 : frequencies[std::size_t(symbol)];
    list.push_back(int(nodes.size()));
    nodes.push_back({frequency, -1, -1, symbol});
  }
  while (list.size() > 1) {
    const int a = list[0], b = list[1];
    list.erase(list.begin(), list.begin() + 2);
    const std::uint64_t sum = nodes[std::size_t(a)].frequency + nodes[std::size_t(b)].frequency;
    // Ties matter: from 0, 1, 1, 2 the first join makes a node of 1, which goes behind the
    // remaining leaf of 1. Another place could change the depths and so the codes.
    const auto place = std::find_if(list.begin(), list.end(), [&](int i) { return nodes[std::size_t(i)].frequency > sum; });
    list.insert(place, int(nodes.size()));
    nodes.push_back({sum, a, b, -1});
  }
  std::vector<std::pair<int, int>> stack{{list.front(), 0}};
  while (!stack.empty()) {
    const auto [index, depth] = stack.back();
    stack.pop_back();
    const Node& node = nodes[std::size_t(index)];
    if (node.left < 0) {
      // Deeper leaves are counted as 12 bits, which can make the lengths claim more than the code
      // space holds.
      ++result.count[std::size_t(std::min(depth, kPiconCodeBits))];
    } else {
      stack.push_back({node.left, depth + 1});
      stack.push_back({node.right, depth + 1});
    }
  }

  auto& count = result.count;
  // How many of the 4096 patterns of 12 bits a code uses up: 2048 for 1 bit, 512 for 3 bits. A
  // complete code adds up to exactly 4096.
  const auto space = [](int length) { return std::int64_t{1} << (kPiconCodeBits - length); };
  std::int64_t k = 0;
  for (int length = 1; length <= kPiconCodeBits; ++length) k += count[std::size_t(length)] * space(length);
  // Too long a code moved to 12 bits frees space; the fewest leaves that bring the sum back.
  while (k > kCodeSpace) {
    for (int length = kPiconCodeBits - 1; length >= 1 && k > kCodeSpace; --length) {
      const std::int64_t gain = space(length) - 1;
      // Rounded up to cover the excess: with k 5 too high, each 10-bit code moved frees 4 - 1 = 3,
      // so (5 + 2) / 3 = 2 of them move and 1 unit is left over.
      const std::int64_t moves = std::min((k - kCodeSpace + gain - 1) / gain, count[std::size_t(length)]);
      count[std::size_t(length)] -= moves;
      count[kPiconCodeBits] += moves;
      k -= moves * gain;
    }
  }
  // Space left over goes back to shorter codes.
  while (k < kCodeSpace) {
    bool moved = false;
    for (int length = 0; length < kPiconCodeBits; ++length) {
      for (int longer = length + 1; longer <= kPiconCodeBits; ++longer) {
        const std::int64_t gain = space(length) - space(longer);
        // Rounded down so that k cannot pass 4096. With 1 unit free, only a move from 12 to 11
        // bits fits, as its gain is 2 - 1.
        const std::int64_t moves = std::min((kCodeSpace - k) / gain, count[std::size_t(longer)]);
        if (moves <= 0) continue;
        count[std::size_t(longer)] -= moves;
        count[std::size_t(length)] += moves;
        k += moves * gain;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return result;
}

// The next code of `length` bits when bit length-1 is the least significant; 0 after the last.
std::uint16_t reversed_increment(std::uint16_t code, int length) {
  // The carry runs from the high bit down: for length 3 the codes go 0, 4, 2, 6, 1, 5, 3, 7 and
  // back to 0.
  for (int bit = length - 1; bit >= 0; --bit) {
    code = std::uint16_t(code ^ (1u << bit));
    if (code & (1u << bit)) return code;
  }
  return 0;
}

PiconColourTables colour_tables() {
  PiconColourTables t{};
  for (int i = 0; i < 256; ++i) {
    const auto at = std::size_t(i);
    // 393216 is 6 and 8388608 is 128 in 16.16; each offset sits in one table of its sum, so that
    // it is added once.
    t.yr[at] = std::int32_t(393216 + 0.2849294117647059 * 65536 * i);
    t.yg[at] = std::int32_t(0.5593764705882353 * 65536 * i);
    t.yb[at] = std::int32_t(0.10863529411764707 * 65536 * i);
    t.cbr[at] = std::int32_t(8388608 - 0.168736 * 65536 * i);
    t.cbg[at] = std::int32_t(-0.331264 * 65536 * i);
    t.crg[at] = std::int32_t(8388608 - 0.418688 * 65536 * i);
    t.crb[at] = std::int32_t(-0.081312 * 65536 * i);
    const int d = i - 128;
    // The cast cuts towards zero: d = 1 gives 1.902, stored as 1, but d = -1 gives -0.902, stored
    // as 0.
    t.rcr[at] = std::int32_t(0.5 + 1.402 * d);
    t.gcb[at] = std::int32_t(-(0.5 + 0.344136 * d));
    t.gcr[at] = std::int32_t(-(0.5 + 0.714136 * d));
    t.bcb[at] = std::int32_t(0.5 + 1.772 * d);
  }
  return t;
}

PiconTables build_tables() {
  PiconTables tables{colour_tables(), {}, {}};
  // Index 0 stands for the sum -256, so 300 holds 44, while everything from 511 up holds 255.
  for (int i = 0; i < int(tables.clamp.size()); ++i)
    tables.clamp[std::size_t(i)] = std::uint8_t(std::clamp(i - kPiconClampBelow, 0, 255));
  const auto frequencies = parse_frequencies(PiconFrequencyText());
  for (std::size_t i = 0; i < tables.codes.size(); ++i) tables.codes[i] = BuildPiconCodeTable(frequencies[i]);
  return tables;
}

}  // namespace

PiconCodeTable BuildPiconCodeTable(const std::array<std::uint32_t, 256>& frequencies) {
  const CodeLengths lengths = code_lengths(frequencies);
  PiconCodeTable table;
  // Codes go out from the most frequent end of the order, shortest first.
  std::uint16_t code = 0;
  int next = kSymbols - 1;
  bool complete = false;
  // The code carries over to the next length unshifted: the extra bit is added at the top, where
  // it is still 0.
  for (int length = 1; length <= kPiconCodeBits && !complete; ++length) {
    for (std::int64_t n = 0; n < lengths.count[std::size_t(length)] && next >= 0; ++n) {
      const auto symbol = std::size_t(lengths.order[std::size_t(next--)]);
      table.length[symbol] = std::uint8_t(length);
      table.code[symbol] = code;
      // Symbol 3 with 5 bits gives 773. The end entry, 255, cannot clash with symbol 0, whose low
      // byte is at most 12.
      const std::uint16_t entry =
          symbol == kPiconEndSymbol ? kPiconEndEntry : std::uint16_t(symbol * 256 + std::size_t(length));
      if (length == 1 && code == 0 && symbol != kPiconEndSymbol) table.zeroBitSymbol = int(symbol);
      // The code fixes only the low bits of the index, so every combination of the higher bits
      // gets the entry: code 2 of 3 bits fills 2, 10, 18 and so on.
      for (std::uint32_t slot = code; slot < table.decode.size(); slot += 1u << length) table.decode[slot] = entry;
      code = reversed_increment(code, length);
      if (code == 0) {
        complete = true;
        break;
      }
    }
  }
  // Several short codes read at once.
  for (std::uint32_t index = 0; index < table.decode.size(); ++index) {
    int used = 0, count = 0;
    std::uint64_t symbols = 0;
    while (count < 8) {
      const std::uint16_t entry = table.decode[index >> used];
      const int length = entry & 0xFF;
      // The shift brings in zeros at the top, so a code reaching past bit 12 would rest on bits
      // not yet read and is refused.
      if (entry == kPiconEndEntry || length == 0 || used + length > kPiconCodeBits) break;
      symbols |= std::uint64_t(entry >> 8) << (8 * count);
      used += length;
      ++count;
    }
    if (count == 0) continue;
    table.runCount[index] = std::uint8_t(count);
    table.runBits[index] = std::uint8_t(used);
    table.runSymbols[index] = symbols;
  }
  return table;
}

const PiconTables& GetPiconTables() {
  static const PiconTables tables = build_tables();
  return tables;
}

}  // namespace binsrv
