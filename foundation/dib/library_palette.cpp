// The library palette's entries and dither tables. Both are computed once, on first use, and
// never change afterwards, so every thread may read them.
#include "foundation/library_palette.h"

#include <algorithm>
#include <cstring>

namespace norv::foundation {
namespace {

// Lays out a palette of 14 brightness levels at each of 16 colour points, and the tables that take
// a pixel to its entry. An index is 10 + level + 14 * a + 56 * b, and both the palette builder and
// the dither tables depend on that layout, so they must change together. White shows the match:
// the tables give 23 + 28 + 56 = 107, and the builder puts 255, 255, 255 at 10 + 14 * 6 + 13 =
// 107.
constexpr int kFirstComputedEntry = 10;
constexpr int kLevels = 14;

// Cutting towards zero turns the callers' added 0.5 into rounding for positive values.
int clamp_byte(double value) {
  int truncated = static_cast<int>(value);  // towards zero
  return std::clamp(truncated, 0, 255);
}

// The limits also bound the table index: two errors add -128 to 126, so sums of 0 to 765 stay
// within 0 to 1019 after the offset of 128, and differences within 0 to 1274 after 638.
std::int8_t clamp_error(int error) { return static_cast<std::int8_t>(std::clamp(error, -64, 63)); }

DitherTables build_dither_tables() {
  DitherTables tables{};
  for (int entry = 0; entry < 1024; ++entry) {
    int s = entry - 128;
    // Adding 382, half of 765, rounds to the nearest level. For s = 100 that is 1682 / 765 = 2,
    // and the halved error below is (1300 - 1530) / 13 / 2 = -8.
    int level = std::clamp((13 * s + 382) / 765, 0, 13);
    int error = ((13 * s - 765 * level) / 13) / 2;
    tables.luminance[entry] = {static_cast<std::uint8_t>(level + kFirstComputedEntry), clamp_error(error)};
  }
  for (int entry = 0; entry < 2048; ++entry) {
    int u = entry - 638;
    int code = 0;
    int centre = 0;
    // Picks the nearest of four centres, with the limits about midway between them: u = 100 takes
    // code 42 and centre 146, leaving an error of -23. The centres are about four times the kA
    // values of the palette builder.
    if (u < -256) {
      code = 0, centre = -364;
    } else if (u < -72) {
      code = 14, centre = -146;
    } else if (u <= 72) {
      code = 28, centre = 0;
    } else {
      code = 42, centre = 146;
    }
    tables.first_difference[entry] = {static_cast<std::uint8_t>(code), clamp_error((u - centre) / 2)};
    int v = u;
    // The same steps mirrored, with one centre below zero and two above, as in kB. The codes move
    // by 56, one full set of first codes.
    if (v < -72) {
      code = 0, centre = -146;
    } else if (v <= 72) {
      code = 56, centre = 0;
    } else if (v <= 256) {
      code = 112, centre = 146;
    } else {
      code = 168, centre = 364;
    }
    tables.second_difference[entry] = {static_cast<std::uint8_t>(code), clamp_error((v - centre) / 2)};
  }
  return tables;
}

std::array<PALETTEENTRY, 256> build_library_entries() {
  std::array<PALETTEENTRY, 256> entries{};
  BuildLibraryPaletteEntries(entries);
  return entries;
}

std::array<PALETTEENTRY, 256> build_identity_entries() {
  std::array<PALETTEENTRY, 256> entries{};
  // With PC_EXPLICIT the entry's low word is a hardware palette slot, not a colour, so entry i
  // names slot i.
  for (int i = 0; i < 256; ++i) entries[i] = {static_cast<BYTE>(i), 0, 0, PC_EXPLICIT};
  return entries;
}

}  // namespace

const DitherTables& GetDitherTables() {
  static const DitherTables tables = build_dither_tables();
  return tables;
}

}  // namespace norv::foundation

void BuildLibraryPaletteEntries(std::span<PALETTEENTRY, 256> entries) {
  // The chroma grid's values are single-precision constants; the colour arithmetic is double.
  static constexpr float kA[4] = {-91.0714f, -36.4285f, 0.0f, 36.4285f};
  static constexpr float kB[4] = {-36.4285f, 0.0f, 36.4285f, 91.0714f};
  // The grid fills entries 10 to 233; the ones on either side stay black.
  std::fill(entries.begin(), entries.end(), PALETTEENTRY{0, 0, 0, 0});
  for (int b_index = 0; b_index < 4; ++b_index) {
    for (int a_index = 0; a_index < 4; ++a_index) {
      int point = a_index + 4 * b_index;
      double a = 2.0 * static_cast<double>(kA[a_index]) * 14.0;
      double b = 2.0 * static_cast<double>(kB[b_index]) * 14.0;
      for (int level = 0; level < norv::foundation::kLevels; ++level) {
        double l = 255.0 * level;
        PALETTEENTRY& e = entries[norv::foundation::kFirstComputedEntry + norv::foundation::kLevels * point + level];
        e.peRed = static_cast<BYTE>(norv::foundation::clamp_byte(0.5 + (l + 0.666 * b) / 13.0));
        e.peGreen = static_cast<BYTE>(norv::foundation::clamp_byte(0.5 + (l - 0.333 * a - 0.333 * b) / 13.0));
        e.peBlue = static_cast<BYTE>(norv::foundation::clamp_byte(0.5 + (l + 0.666 * a) / 13.0));
        // Asks Windows to give the colour an unused system palette slot instead of matching it to
        // an existing one.
        e.peFlags = PC_NOCOLLAPSE;
      }
    }
  }
}

const std::array<PALETTEENTRY, 256>& GetLibraryPaletteEntries() {
  static const std::array<PALETTEENTRY, 256> entries = norv::foundation::build_library_entries();
  return entries;
}

const std::array<PALETTEENTRY, 256>& GetIdentityPaletteEntries() {
  static const std::array<PALETTEENTRY, 256> entries = norv::foundation::build_identity_entries();
  return entries;
}

// Other depths are left alone. The caller's record must have room for 2, 16 or 256 colours after
// the header.
void CopyLibraryPaletteToInfo(BITMAPINFO* info) {
  if (info == nullptr) return;
  int bits = info->bmiHeader.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8) return;
  const auto& entries = GetLibraryPaletteEntries();
  for (int k = 0; k < (1 << bits); ++k) {
    // The table extends past the one entry the record declares.
    RGBQUAD* slot = &info->bmiColors[0] + k;
    *slot = {entries[k].peBlue, entries[k].peGreen, entries[k].peRed, 0};
  }
}

// Converts between PALETTEENTRY and RGBQUAD order in place. The fourth byte is cleared, so a
// second call restores the colours but not the flags.
void SwapRedBlue(void* entries, int count) {
  auto* bytes = static_cast<std::uint8_t*>(entries);
  for (int i = 0; i < count; ++i, bytes += 4) {
    std::swap(bytes[0], bytes[2]);
    bytes[3] = 0;
  }
}
