// The fixture of the tests of one translator over files: the library registered, a translator
// object, and a fresh folder that holds the pattern pictures "source.ppm" (colour, kPatternWidth
// x kPatternHeight) and "source.pbm" (black and white, 10 pixels wide) for outside tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pixvert/core/com_support.h"
#include "pixvert/format.h"
#include "pixvert/image.h"

namespace pixvert::test {

inline constexpr int kPatternWidth = 13, kPatternHeight = 7;

class TranslatorFixture : public testing::Test {
 protected:
  TranslatorFixture(const CLSID& translator, std::string folderName)
      : translator_(translator), folderName_(std::move(folderName)) {}
  void SetUp() override;
  void TearDown() override;

  // Another object of the translator under test; null when it cannot be made.
  ComPtr<IPixvertFormat4> make_format() const;
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  // Loads through `format_`, expecting `expected`.
  ComPtr<IPixvertImage> load(const std::string& file, DWORD pixelFormat, HRESULT expected = S_OK);
  static SNorvBitMap& bitmap(const ComPtr<IPixvertImage>& image);
  // `file` loaded through `format_` as `pixelFormat`, as RGBA from the top row down; empty
  // when the load fails.
  std::vector<std::uint8_t> rgba_of(const std::string& file, DWORD pixelFormat);
  // Saves through another translator object, after SetDepth (unless `depth` is 0) and
  // SetCompressionValue (when a compression is given).
  HRESULT save_picture(const std::string& file, IPixvertImage* image, LONG depth,
                       std::optional<WORD> compression = std::nullopt, DWORD_PTR progress = 0);

  // Runs a tool whose arguments name test-folder files ("@name"); `out` receives what it
  // writes to standard output, or is given as its last argument when `toStdout` is false.
  std::string make(const std::string& out, std::vector<std::string> argv, bool toStdout);
  // What `decoder`, a netpbm tool that writes to standard output, makes of `file`, as RGBA
  // from the top row down.
  std::vector<std::uint8_t> netpbm_rgba(const std::string& decoder, const std::string& file);
  // PIL's decode of `file`, as RGBA from the top row down.
  std::vector<std::uint8_t> pil_rgba(const std::string& file);

  ComPtr<IPixvertFormat4> format_;
  std::string folder_;
  std::string ppm_, pbm_;  // the two pattern files

 private:
  CLSID translator_;
  std::string folderName_;
};

}  // namespace pixvert::test
