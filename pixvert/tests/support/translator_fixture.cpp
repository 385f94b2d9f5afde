/*
 * Prepares a registered library, a translator object and a folder of pattern pictures for each
 * test, and wraps the loading, saving and outside-tool steps that translator tests share. Loads go
 * through the one object in format_, while each save makes its own. The decoder helpers turn a
 * file into RGBA by way of an outside program, so that a test can compare it with what the library
 * loaded.
 */
#include "translator_fixture.h"

#include <filesystem>

#include "norv/test_support.h"
#include "picture_pixels.h"
#include "server_registration.h"
#include "win/com.h"

namespace pixvert::test {

void TranslatorFixture::SetUp() {
  // CoInitialize returns S_FALSE when COM is already initialised on this thread, so success is
  // tested rather than S_OK.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  ASSERT_EQ(register_library("pixvert2.so"), S_OK);
  format_ = make_format();
  ASSERT_TRUE(format_);
  folder_ = norv::test::fresh_dir(folderName_).string();
  ppm_ = write_file(folder_, "source.ppm", pattern_ppm(kPatternWidth, kPatternHeight));
  pbm_ = write_file(folder_, "source.pbm", pattern_pbm(10, kPatternHeight));
}

void TranslatorFixture::TearDown() {
  // The object must be released before COM shuts down, because its code lives in a library that
  // COM may unload.
  format_.reset();
  CoUninitialize();
}

ComPtr<IPixvertFormat4> TranslatorFixture::make_format() const {
  ComPtr<IPixvertFormat4> format;
  CoCreateInstance(translator_, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormat4, format.put_void());
  return format;
}

// A wrong result is recorded but does not stop the test, so callers have to check the pointer
// before using it.
ComPtr<IPixvertImage> TranslatorFixture::load(const std::string& file, DWORD pixelFormat, HRESULT expected) {
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(format_->Load4(file.c_str(), pixelFormat, image.put(), nullptr), expected) << file;
  return image;
}

// The reference belongs to the image and is valid only while that image is alive; the image must
// not be null.
SNorvBitMap& TranslatorFixture::bitmap(const ComPtr<IPixvertImage>& image) {
  SNorvBitMap* b = nullptr;
  image->GetSNorvBitMap(&b);
  return *b;
}

std::vector<std::uint8_t> TranslatorFixture::rgba_of(const std::string& file, DWORD pixelFormat) {
  ComPtr<IPixvertImage> image = load(file, pixelFormat);
  if (!image) return {};
  return picture_rgba(bitmap(image));
}

HRESULT TranslatorFixture::save_picture(const std::string& file, IPixvertImage* image, LONG depth,
                                        std::optional<WORD> compression, DWORD_PTR progress) {
  // A fresh object keeps the depth and compression chosen here from leaking into format_ or a
  // later save.
  ComPtr<IPixvertFormat4> format = make_format();
  ComPtr<IPixvertFormatInfo> info;
  EXPECT_EQ(format->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  if (depth != 0) {
    EXPECT_EQ(info->SetDepth(depth), S_OK);
  }
  // Zero is a compression value that can be set, so "not given" needs the optional; for the depth,
  // zero itself means that.
  if (compression) {
    EXPECT_EQ(info->SetCompressionValue(*compression), S_OK);
  }
  ComPtr<IPixvertImage2> image2;
  EXPECT_EQ(image->QueryInterface(IID_IPixvertImage2, image2.put_void()), S_OK);
  return format->Save4(file.c_str(), image2.get(), progress);
}

std::string TranslatorFixture::make(const std::string& out, std::vector<std::string> argv, bool toStdout) {
  // "@source.ppm" becomes the full path of source.ppm in the test folder. The list is a copy, so
  // the caller's arguments stay as written.
  for (std::string& a : argv)
    if (a.starts_with("@")) a = path(a.substr(1));
  if (!toStdout) argv.push_back(path(out));
  std::string output;
  EXPECT_EQ(norv::test::run_tool(argv, toStdout ? &output : nullptr), 0) << argv[0] << " making " << out;
  if (toStdout) write_file(folder_, out, output);
  return path(out);
}

std::vector<std::uint8_t> TranslatorFixture::netpbm_rgba(const std::string& decoder, const std::string& file) {
  // File and decoder names both go into the output name, as in "ours24.tga.tgatoppm.pnm", so
  // results do not overwrite each other. The file is passed without "@" and so must be a full
  // path.
  return magick_rgba(make(std::filesystem::path(file).filename().string() + "." + decoder + ".pnm", {decoder, file}, true));
}

std::vector<std::uint8_t> TranslatorFixture::pil_rgba(const std::string& file) {
  const std::string png = path(std::filesystem::path(file).filename().string() + ".pil.png");
  // Converting to RGBA first gives palette and grey pictures the same four channels as the others,
  // and PNG carries them on without loss.
  EXPECT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c",
                                  "import sys\nfrom PIL import Image\n"
                                  "Image.open(sys.argv[1]).convert('RGBA').save(sys.argv[2])",
                                  file, png}),
            0);
  return magick_rgba(png);
}

}  // namespace pixvert::test
