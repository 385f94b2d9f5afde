// The font files that text compared with golden pictures is drawn from. The layer reads the
// Liberation families from these files by name; a different version draws different pixels, so
// the files are checked by size and checksum before any such test trusts a picture.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "norv/test_support.h"

namespace norv::test {
namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/liberation2";
constexpr const char* kFontPackage = "fonts-liberation2";

struct PinnedFont {
  const char* file;
  std::uintmax_t size;
  std::uint64_t checksum;  // FNV-1a, 64 bits, of the whole file
};

// Debian 12's fonts-liberation2 2.1.5-1.
constexpr PinnedFont kPinnedFonts[] = {
    {"LiberationMono-Bold.ttf", 307996, 0xE568497C77DCFFD3ULL},
    {"LiberationMono-BoldItalic.ttf", 284068, 0xBFD98B5E6A208C94ULL},
    {"LiberationMono-Italic.ttf", 281536, 0x49127ABD159C6A2AULL},
    {"LiberationMono-Regular.ttf", 319508, 0x492B53CD3048915CULL},
    {"LiberationSans-Bold.ttf", 414456, 0x3B9759E73F381627ULL},
    {"LiberationSans-BoldItalic.ttf", 408996, 0xCE4AF7B1D5C243DBULL},
    {"LiberationSans-Italic.ttf", 415816, 0x9DFBF119AAF17C94ULL},
    {"LiberationSans-Regular.ttf", 410712, 0xE306DAAACFACE6D4ULL},
    {"LiberationSerif-Bold.ttf", 370096, 0xCAC2A0ADDEFD3071ULL},
    {"LiberationSerif-BoldItalic.ttf", 376772, 0xDC3240D5BF55F9A4ULL},
    {"LiberationSerif-Italic.ttf", 375632, 0xD119E62A140433CCULL},
    {"LiberationSerif-Regular.ttf", 393576, 0xCF69CCCB776913D4ULL},
};

std::uint64_t fnv1a(const std::vector<char>& bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
  return hash;
}

// The first font file that is missing or another version, described in one line; empty when
// all are as expected.
std::string check_pinned_fonts() {
  for (const PinnedFont& font : kPinnedFonts) {
    std::string path = std::string(kFontFolder) + "/" + font.file;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const char* fault = !in ? "is missing"
                        : bytes.size() != font.size || fnv1a(bytes) != font.checksum ? "is not the expected version"
                                                                                     : nullptr;
    if (fault) return "font file " + path + " " + fault + ": install the Debian package " + kFontPackage;
  }
  return {};
}

}  // namespace

::testing::AssertionResult pinned_fonts_installed() {
  static const std::string fault = check_pinned_fonts();
  if (fault.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fault;
}

}  // namespace norv::test
