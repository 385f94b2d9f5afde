#include "translator_fixture.h"

#include "norv/test_support.h"
#include "picture_pixels.h"
#include "server_registration.h"
#include "win/com.h"

namespace pixvert::test {

void TranslatorFixture::SetUp() {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  ASSERT_EQ(register_library("pixvert2.so"), S_OK);
  format_ = make_format();
  ASSERT_TRUE(format_);
  folder_ = norv::test::fresh_dir(folderName_).string();
  ppm_ = write_file(folder_, "source.ppm", pattern_ppm(kPatternWidth, kPatternHeight));
  pbm_ = write_file(folder_, "source.pbm", pattern_pbm(10, kPatternHeight));
}

void TranslatorFixture::TearDown() {
  format_.reset();
  CoUninitialize();
}

ComPtr<IPixvertFormat4> TranslatorFixture::make_format() const {
  ComPtr<IPixvertFormat4> format;
  CoCreateInstance(translator_, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormat4, format.put_void());
  return format;
}

ComPtr<IPixvertImage> TranslatorFixture::load(const std::string& file, DWORD pixelFormat, HRESULT expected) {
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(format_->Load4(file.c_str(), pixelFormat, image.put(), nullptr), expected) << file;
  return image;
}

SNorvBitMap& TranslatorFixture::bitmap(const ComPtr<IPixvertImage>& image) {
  SNorvBitMap* b = nullptr;
  image->GetSNorvBitMap(&b);
  return *b;
}

}  // namespace pixvert::test
