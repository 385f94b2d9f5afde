// The colour tables' output curves against a reference that halves the table breadth first from
// a work list: every gain, exponent and negative gives the same 1024 bytes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "process/colour_tables.h"

namespace fotrixp::test {
namespace {

std::array<BYTE, 1024> ReferenceTable(double gain, double exponent, bool negative) {
  auto curve = [&](int j) {
    const double k = negative ? 1023 - j : j;
    const double value = 255.0 * std::pow(gain * k / 1023.0, exponent);
    return value >= 255.0 ? 255 : value > 0.0 ? int(value) : 0;
  };
  std::array<BYTE, 1024> table{};
  table[0] = negative ? 255 : 0;
  table[1023] = negative ? 0 : 255;
  // Segments [low, high] whose ends are set, each drawn straight or split at its middle.
  std::vector<std::pair<int, int>> work{{0, 1023}};
  for (std::size_t next = 0; next < work.size(); ++next) {
    const auto [low, high] = work[next];
    const int n = high - low + 1;
    if (n <= 2) continue;
    const int middle = (low + high) / 2;
    const int start = table[std::size_t(low)], end = table[std::size_t(high)];
    if (n < 128 && curve(middle) == (start + end) / 2) {
      for (int i = 1; i < n - 1; ++i) table[std::size_t(low + i)] = BYTE((start * (n - 1 - i) + end * i) / (n - 1));
    } else {
      table[std::size_t(middle)] = BYTE(curve(middle));
      work.emplace_back(low, middle);
      work.emplace_back(middle, high);
    }
  }
  return table;
}

TEST(ColourTables, OutputTablesEqualTheHalvingReference) {
  for (const double gain : {0.0, 0.02, 0.5, 1.0, 1.26, 2.0})
    for (const double exponent : {0.1, 0.55, 1.0, 1.0 / 0.55, 10.0})
      for (const bool negative : {false, true}) {
        std::array<BYTE, FotrixColorTables::kOutputEntries> table{};
        FotrixColorTables::BuildOutputTable(table, gain, exponent, negative);
        EXPECT_EQ(table, ReferenceTable(gain, exponent, negative)) << gain << " " << exponent << " " << negative;
      }
}

// Building again with other gains rebuilds only those tables; a new exponent rebuilds all three.
TEST(ColourTables, OnlyChangedTablesAreRebuilt) {
  FotrixColorTables tables;
  tables.Build(221, 64, 1.0, false, 1.0, 0.5, 1.5);
  std::array<BYTE, 1024> want{};
  FotrixColorTables::BuildOutputTable(want, 0.5, 1.0, false);
  EXPECT_EQ(tables.green(), want);
  tables.Build(221, 64, 1.0, false, 1.0, 0.8, 1.5);
  FotrixColorTables::BuildOutputTable(want, 0.8, 1.0, false);
  EXPECT_EQ(tables.green(), want);
  tables.Build(240, 64, 0.1, true, 1.0, 0.8, 1.5);
  FotrixColorTables::BuildOutputTable(want, 1.5, 0.1, true);
  EXPECT_EQ(tables.blue(), want);
  EXPECT_EQ(tables.Y(240), 16320);
}

}  // namespace
}  // namespace fotrixp::test
