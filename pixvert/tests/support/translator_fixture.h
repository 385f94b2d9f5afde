// The fixture of the tests of one translator over files: the library registered, a translator
// object, and a fresh folder that holds the pattern pictures "source.ppm" (colour, kPatternWidth
// x kPatternHeight) and "source.pbm" (black and white, 10 pixels wide) for outside tools.
#pragma once

#include <gtest/gtest.h>

#include <string>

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

  ComPtr<IPixvertFormat4> format_;
  std::string folder_;
  std::string ppm_, pbm_;  // the two pattern files

 private:
  CLSID translator_;
  std::string folderName_;
};

}  // namespace pixvert::test
