// The JPEG translator against libjpeg-turbo's own tools: files made by cjpeg load as djpeg
// decodes them, saves decode in djpeg, and cut or foreign files fail or load as they should.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pixvert/error_text.h"
#include "pixvert/formats/jpeg/jpeg_format.h"
#include "pixvert/manager.h"
#include "pixvert/row_load.h"
#include "norv/test_support.h"
#include "support/memory_source.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "win/com.h"

namespace {

using pixvert::ComPtr;
using pixvert::test::Raster;
namespace t = pixvert::test;

// Each test gets COM, a registered pixvert2.so and a fresh folder. Most follow one pattern: encode
// a synthetic raster with cjpeg, run the translator, and compare its pixels with what djpeg makes
// of the same file.
class JpegFormatTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!norv::test::have_tool("cjpeg") || !norv::test::have_tool("djpeg"))
      GTEST_SKIP() << "cjpeg and djpeg (libjpeg-turbo-progs) are needed";
    // COM has to be up before the library is registered and before translator() creates an object;
    // the ASSERTs end the set-up if either step fails, and the test body is then not run.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(t::register_library("pixvert2.so"), S_OK);
    folder_ = norv::test::fresh_dir("jpeg").string();
  }
  void TearDown() override { CoUninitialize(); }

  // Checks with EXPECT because ASSERT returns without a value and so does not compile in a
  // function that returns one. The same holds for encode and decode.
  ComPtr<IPixvertFormat4> translator() {
    ComPtr<IPixvertFormat4> format;
    EXPECT_EQ(CoCreateInstance(pixvert::CLSID_JpegFormat, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IPixvertFormat4, format.put_void()),
              S_OK);
    return format;
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  // A JPEG made by cjpeg from `source` with `options`.
  std::string encode(const std::string& name, const Raster& source, std::vector<std::string> options) {
    const std::string input = path(name + ".pnm");
    t::write_netpbm(input, source);
    std::vector<std::string> argv{"cjpeg"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-outfile", path(name), input});
    EXPECT_EQ(norv::test::run_tool(argv), 0) << name;
    return path(name);
  }

  // What djpeg decodes from `file` with `options`.
  Raster decode(const std::string& file, std::vector<std::string> options = {}) {
    const std::string output = file + ".djpeg.pnm";
    std::vector<std::string> argv{"djpeg", "-pnm"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-outfile", output, file});
    EXPECT_EQ(norv::test::run_tool(argv), 0) << file;
    std::optional<Raster> r = t::read_netpbm(output);
    EXPECT_TRUE(r.has_value()) << file;
    return r.value_or(Raster{});
  }

  // Returns the result unchecked, since several tests expect the load to fail.
  HRESULT load(IPixvertFormat4* format, const std::string& file, DWORD pixelFormat,
               ComPtr<IPixvertImage2>* image, IFotrixProgress* progress = nullptr) {
    return format->Load4(file.c_str(), pixelFormat, image->put(), progress);
  }

  std::string folder_;
};

// Covers sampling, progressive and restart files, and scaled loads, each against djpeg run at the
// same scale.
TEST_F(JpegFormatTest, LoadsWhatDjpegDecodes) {
  struct Case {
    const char* name;
    int channels;
    std::vector<std::string> cjpeg;
    int scale;  // load scale denominator, also given to djpeg
    // The size before scaling. For the widest case a row is 22,000 x 3 = 66,000 bytes, more than
    // 16 bits can count.
    int width, height;
  } cases[] = {
      {"grey.jpg", 1, {"-grayscale"}, 1, 97, 61},
      {"s420.jpg", 3, {"-sample", "2x2"}, 1, 97, 61},
      {"s444.jpg", 3, {"-sample", "1x1", "-quality", "95"}, 1, 97, 61},
      {"s422.jpg", 3, {"-sample", "2x1"}, 1, 97, 61},
      {"progressive.jpg", 3, {"-progressive"}, 1, 97, 61},
      {"restart.jpg", 3, {"-restart", "1B"}, 1, 97, 61},
      {"grey_progressive.jpg", 1, {"-grayscale", "-progressive"}, 1, 40, 33},
      {"half.jpg", 3, {}, 2, 1001, 601},
      {"quarter.jpg", 3, {}, 4, 1001, 601},
      {"eighth.jpg", 3, {}, 8, 1001, 601},
      {"grey_quarter.jpg", 1, {"-grayscale"}, 4, 1001, 601},
      // Rows longer than 65,535 bytes.
      {"wide.jpg", 3, {}, 1, 22000, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raster source = t::pattern_raster(c.width, c.height, c.channels);
    const std::string file = encode(c.name, source, c.cjpeg);
    const Raster expected = decode(file, {"-scale", "1/" + std::to_string(c.scale)});
    ComPtr<IPixvertFormat4> format = translator();
    // The scale is a setting of the translator and must be set before the load that is to use it.
    ASSERT_EQ(format->SetLoadScale(1, c.scale), S_OK);
    // One-component files are asked for as palette pictures, where the pixel value is the grey
    // level; colour files as 24-bit.
    const DWORD produced = c.channels == 1 ? pixvert::PF_PAL8 : pixvert::PF_RGB24;
    ComPtr<IPixvertImage2> image;
    ASSERT_EQ(load(format.get(), file, produced, &image), S_OK);
    // The codec rounds scaled sizes up.
    EXPECT_EQ(expected.width, (c.width + c.scale - 1) / c.scale);
    // 601 rows become 151 at a quarter and 76 at an eighth; plain division would give 150 and 75.
    EXPECT_EQ(expected.height, (c.height + c.scale - 1) / c.scale);
    std::optional<Raster> actual = t::raster_of(image.get());
    ASSERT_TRUE(actual.has_value()) << "not a 24-bit picture or grey-ramp palette";
    EXPECT_TRUE(t::rasters_match(expected, *actual));

    BITMAPINFOHEADER header{};
    DWORD pixelFormat = 0;
    // Asked of the same translator while its load scale is still set, which is what makes the
    // full-size expectation below worth checking.
    ASSERT_EQ(format->GetInfo(file.c_str(), &header, &pixelFormat), S_OK);
    EXPECT_EQ(pixelFormat, produced);
    EXPECT_EQ(header.biWidth, c.width);  // the load scale does not apply
    EXPECT_EQ(header.biHeight, c.height);
    EXPECT_EQ(header.biBitCount, c.channels == 1 ? 8 : 24);
  }
}

TEST_F(JpegFormatTest, GreyPicturesCarryTheFullRampPalette) {
  const std::string file = encode("grey.jpg", t::pattern_raster(16, 16, 1), {"-grayscale"});
  ComPtr<IPixvertImage2> image;
  // The temporary translator lives until the end of this statement. The picture is used after
  // that, so it may not depend on the translator that made it.
  ASSERT_EQ(load(translator().get(), file, pixvert::PF_PAL8, &image), S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  ASSERT_EQ(bitmap->pixelFormat, pixvert::PF_PAL8);
  // The palette follows the header directly: adding one to the header pointer moves past exactly
  // one BITMAPINFOHEADER.
  const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap->header + 1);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(palette[i].rgbBlue, i);
    EXPECT_EQ(palette[i].rgbGreen, i);
    EXPECT_EQ(palette[i].rgbRed, i);
    // The fourth byte is expected to be 255, not the zero often found in palettes.
    EXPECT_EQ(palette[i].rgbReserved, 255);
  }
}

// The compression value steers loading as well as saving: below 50 the decoder uses the fast
// transform, from 50 on the accurate integer one. The file's own quality of 60 plays no part in
// the choice.
TEST_F(JpegFormatTest, FastDctBelowCompressionFifty) {
  const std::string file = encode("dct.jpg", t::pattern_raster(64, 48, 3), {"-quality", "60"});
  // The values on either side of the switch, each paired with the djpeg method that must give the
  // same pixels. The two methods round differently, so a wrong choice shows up in the comparison.
  for (const auto& [value, dct] : {std::pair{49, "fast"}, std::pair{50, "int"}}) {
    SCOPED_TRACE(value);
    ComPtr<IPixvertFormat4> format = translator();
    ComPtr<IPixvertFormatInfo> info;
    ASSERT_EQ(format->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
    ASSERT_EQ(info->SetCompressionValue(static_cast<WORD>(value)), S_OK);
    ComPtr<IPixvertImage2> image;
    ASSERT_EQ(load(format.get(), file, pixvert::PF_RGB24, &image), S_OK);
    EXPECT_TRUE(t::rasters_match(decode(file, {"-dct", dct}), *t::raster_of(image.get())));
  }
}

TEST_F(JpegFormatTest, SavesDecodeAsCjpegAtTheSameQuality) {
  const Raster source = t::pattern_raster(83, 45, 3);
  // Top quality without chroma subsampling keeps plenty of detail in the picture. What it loses
  // does not matter, since the reference below is made from the loaded pixels and not from the
  // raster.
  const std::string original = encode("original.jpg", source, {"-quality", "100", "-sample", "1x1"});
  // At very low quality the scaled quantiser steps pass 255: at 5 they are ten times the standard
  // table, so 99 would become 990. This is why the reference is written with -baseline, which
  // limits them to eight bits.
  for (int quality : {5, 40, 75, 100}) {
    SCOPED_TRACE(quality);
    ComPtr<IPixvertFormat4> format = translator();
    ComPtr<IPixvertImage2> image;
    ASSERT_EQ(load(format.get(), original, pixvert::PF_RGB24, &image), S_OK);
    ComPtr<IPixvertFormatInfo> info;
    ASSERT_EQ(format->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
    // Set after the load on purpose: the same value picks the transform for loading, so setting 5
    // or 40 first would change the pixels that are saved.
    ASSERT_EQ(info->SetCompressionValue(static_cast<WORD>(quality)), S_OK);
    const std::string saved = path("saved" + std::to_string(quality) + ".jpg");
    ASSERT_EQ(format->Save4(saved.c_str(), image.get(), 0), S_OK);
    // The same pixels through cjpeg at that quality decode identically.
    const std::string reference =
        encode("reference" + std::to_string(quality) + ".jpg", *t::raster_of(image.get()),
               {"-quality", std::to_string(quality), "-baseline"});
    // Decoded pixels are compared, not file bytes, so the two files may differ in their headers as
    // long as they decode alike.
    const Raster ours = decode(saved);
    EXPECT_EQ(ours.channels, 3);
    EXPECT_TRUE(t::rasters_match(decode(reference), ours));
  }
}

// A palette picture is written with three components even when its colours are all grey, so the
// reference cannot be a greyscale file.
TEST_F(JpegFormatTest, GreyAndPalettePicturesSaveAsThreeComponentColour) {
  const Raster grey = t::pattern_raster(30, 20, 1);
  const std::string file = encode("grey.jpg", grey, {"-grayscale"});
  ComPtr<IPixvertFormat4> format = translator();
  ComPtr<IPixvertImage2> image;
  ASSERT_EQ(load(format.get(), file, pixvert::PF_PAL8, &image), S_OK);
  const std::string saved = path("saved.jpg");
  ASSERT_EQ(format->Save4(saved.c_str(), image.get(), 0), S_OK);
  // As cjpeg writes the same grey levels given as colour.
  const Raster levels = *t::raster_of(image.get());
  Raster colour{levels.width, levels.height, 3, {}};
  // Repeats each level for red, green and blue: 600 grey pixels become 1,800 samples, the same
  // colours that the palette stands for.
  for (std::uint8_t level : levels.samples) colour.samples.insert(colour.samples.end(), {level, level, level});
  const std::string reference = encode("reference.jpg", colour, {"-quality", "75", "-baseline"});
  const Raster ours = decode(saved);
  EXPECT_EQ(ours.channels, 3);
  EXPECT_TRUE(t::rasters_match(decode(reference), ours));
}

// One translator reads a quality-10 file and then a greyscale one before it saves. Neither the
// coarse tables of the first nor the single component of the second may carry over into the saved
// file.
TEST_F(JpegFormatTest, ASaveUsesTheQualitySetNotTheLastFileRead) {
  const std::string rough = encode("rough.jpg", t::pattern_raster(40, 30, 3), {"-quality", "10"});
  const std::string grey = encode("grey.jpg", t::pattern_raster(40, 30, 1), {"-grayscale"});
  ComPtr<IPixvertFormat4> format = translator();
  ComPtr<IPixvertImage2> colour, ignored;
  ASSERT_EQ(load(format.get(), rough, pixvert::PF_RGB24, &colour), S_OK);
  // Loaded just to make a greyscale file the last one read; the picture itself is not used.
  ASSERT_EQ(load(format.get(), grey, pixvert::PF_PAL8, &ignored), S_OK);
  const std::string saved = path("saved.jpg");
  // Saves the colour picture from the first load, with no compression value ever set on this
  // translator.
  ASSERT_EQ(format->Save4(saved.c_str(), colour.get(), 0), S_OK);
  // The default quality, three components: nothing of the grey file or the rough one.
  const std::string reference = encode("reference.jpg", *t::raster_of(colour.get()), {"-quality", "75", "-baseline"});
  const Raster ours = decode(saved);
  EXPECT_EQ(ours.channels, 3);
  EXPECT_TRUE(t::rasters_match(decode(reference), ours));
}

// Files cut inside the header are refused by probe and load alike. Once the scan has begun a cut
// file still loads, at full size, and the damage is reported separately.
TEST_F(JpegFormatTest, CutAndForeignFiles) {
  const std::string whole = t::read_bytes(encode("whole.jpg", t::pattern_raster(120, 90, 3), {}));
  const std::string grey = t::read_bytes(encode("grey.jpg", t::pattern_raster(120, 90, 1), {"-grayscale"}));
  // Makes sure that the cuts land where the case names say: 100 bytes are still inside the header,
  // and half the file is well into the scan.
  ASSERT_GT(whole.size(), 1000u);
  // A file that loads as far as it goes is reported to the caller as damaged, in the codec's words.
  constexpr const char* kCut = "JPEG Premature end of JPEG file";
  struct Case {
    const char* name;
    std::string bytes;
    bool probes, loads;
    // Empty means no damage is to be reported: GetDamageText then answers S_FALSE and gives an
    // empty text.
    const char* damage = "";
  } cases[] = {
      {"empty.jpg", "", false, false},
      {"signature_only.jpg", whole.substr(0, 2), false, false},
      {"cut_in_header.jpg", whole.substr(0, 100), false, false},
      {"cut_in_scan.jpg", whole.substr(0, whole.size() / 2), true, true, kCut},
      {"grey_cut_in_scan.jpg", grey.substr(0, grey.size() - 200), true, true, kCut},
      {"no_end_marker.jpg", whole.substr(0, whole.size() - 2), true, true, kCut},
      {"not_jpeg.jpg", "BM" + whole.substr(2), false, false},
      {"whole.jpg", whole, true, true},
  };
  // The manager is released at the end of the block below, and the interface keeps working on its
  // own reference. The damage it reports comes from loads made through separate translators, so
  // the text is not tied to one manager or translator.
  ComPtr<IPixvertDamageText> damage;
  {
    ComPtr<IPixvertManager4> manager;
    ASSERT_EQ(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager4,
                               manager.put_void()),
              S_OK);
    ASSERT_EQ(manager->QueryInterface(IID_IPixvertDamageText, damage.put_void()), S_OK);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    t::write_bytes(file, c.bytes);
    ComPtr<IPixvertFormat4> format = translator();
    // Open answers a file it does not recognise with S_FALSE, which is not a failure code.
    EXPECT_EQ(format->Open(file.c_str()), c.probes ? S_OK : S_FALSE);
    ComPtr<IPixvertImage2> image;
    // The expected format hangs on the first letter of the case name: names with a leading g must
    // be greyscale files, and the others colour.
    const DWORD produced = c.name[0] == 'g' ? pixvert::PF_PAL8 : pixvert::PF_RGB24;
    EXPECT_EQ(load(format.get(), file, produced, &image), c.loads ? S_OK : E_FAIL);
    EXPECT_EQ(static_cast<bool>(image), c.loads);
    // Filled beforehand so that the empty text has to be written by the call. The last two cases
    // follow a damaged file, so they also show that a later load, failed or good, clears the
    // earlier text.
    char said[256] = "unchanged";
    EXPECT_EQ(damage->GetDamageText(sizeof said, said), c.damage[0] != '\0' ? S_OK : S_FALSE);
    EXPECT_STREQ(said, c.damage);
    if (image) {
      SNorvBitMap* bitmap = nullptr;
      image->GetSNorvBitMap(&bitmap);
      // A cut picture keeps the size given in its header; it is not shortened to the rows that
      // could be read.
      EXPECT_EQ(bitmap->header->biWidth, 120);
      EXPECT_EQ(bitmap->header->biHeight, 90);
    }
  }
}

TEST_F(JpegFormatTest, CmykFilesAreNotThisFormat) {
  // A further tool for this test alone, since cjpeg is not used to write four-component files
  // here.
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  const std::string rgb = encode("rgb.jpg", t::pattern_raster(32, 24, 3), {});
  const std::string cmyk = path("cmyk.jpg");
  ASSERT_EQ(norv::test::run_tool({"convert", rgb, "-colorspace", "CMYK", cmyk}), 0);
  ComPtr<IPixvertFormat4> format = translator();
  EXPECT_EQ(format->Open(cmyk.c_str()), S_FALSE);
  BITMAPINFOHEADER header{};
  // Starts at 1 so that the zero expected below has to be written by the failing GetInfo call.
  DWORD pixelFormat = 1;
  EXPECT_EQ(format->GetInfo(cmyk.c_str(), &header, &pixelFormat), E_FAIL);
  EXPECT_EQ(pixelFormat, 0u);
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(load(format.get(), cmyk, pixvert::PF_RGB24, &image), E_FAIL);
  EXPECT_FALSE(image);
}

// Goes through the settings and descriptions that a caller can ask for without opening a file.
TEST_F(JpegFormatTest, SettingsAndIdentity) {
  ComPtr<IPixvertFormat4> format = translator();
  struct Scale {
    LONG numerator, denominator;
    HRESULT result;
  } scales[] = {{1, 1, S_OK}, {1, 2, S_OK}, {1, 4, S_OK}, {1, 8, S_OK},
                {2, 8, E_INVALIDARG}, {1, 3, E_INVALIDARG}, {1, 16, E_INVALIDARG}, {0, 0, E_INVALIDARG}};
  // The numerator has to be 1: 2/8 is refused although it equals 1/4. The denominators 1, 2, 4 and
  // 8 are accepted.
  for (const Scale& s : scales)
    EXPECT_EQ(format->SetLoadScale(s.numerator, s.denominator), s.result) << s.numerator << "/" << s.denominator;

  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format->QueryInterface(IID_IPixvertFormatInfo2, info.put_void()), S_OK);
  WORD value = 0;
  EXPECT_EQ(info->SetCompressionValue(100), S_OK);
  // A value above the maximum is answered with S_FALSE and changes nothing: the 100 set just
  // before is what the next call reads back.
  EXPECT_EQ(info->SetCompressionValue(101), S_FALSE);
  info->GetCompressionValue(&value);
  EXPECT_EQ(value, 100);
  info->GetCompressionMax(&value);
  EXPECT_EQ(value, 100);
  LONG mask = 0;
  info->GetDepthMask(&mask);
  EXPECT_EQ(mask, 0x20);

  DWORD key = 0;
  // A missing output pointer is reported as a failure instead of being written through.
  EXPECT_EQ(format->GetFormatKey(nullptr), E_FAIL);
  EXPECT_EQ(format->GetFormatKey(&key), S_OK);
  EXPECT_EQ(key, 0xF1D46947u);
  char extension[8] = {};
  format->GetExtensionText(sizeof extension, extension);
  EXPECT_STREQ(extension, "JPG");

  ComPtr<IPixvertOptionList> options;
  ASSERT_EQ(format->GetOptionList(options.put()), S_OK);
  char name[kOptionNameSize] = {}, description[kOptionDescriptionSize] = {};
  LONG a = 0, b = 0, c = 0;
  ASSERT_EQ(options->Next(name, description, &a, &b, &c), S_OK);
  EXPECT_STREQ(name, "JPEG");
  EXPECT_STREQ(description, "JPEG Compression");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0x20);
  EXPECT_EQ(c, 0);
  // The list holds a single entry; S_FALSE marks its end.
  EXPECT_EQ(options->Next(name, description, &a, &b, &c), S_FALSE);
}

// The stored size is what follows the header the codec read, however far the buffered reads
// carried the stream.
TEST_F(JpegFormatTest, StoredSizeCountsWhatTheCodecConsumed) {
  // One small and one large file, because reading ahead affects them differently: a short file may
  // be taken in by the first reads, while a long one still has much left when the header is done.
  for (const auto& [name, width] : {std::pair{"small.jpg", 16}, std::pair{"large.jpg", 400}}) {
    SCOPED_TRACE(name);
    const std::string file = encode(name, t::pattern_raster(width, width, 3), {});
    const std::string bytes = t::read_bytes(file);
    // 0xFF 0xDA opens the scan header, the last piece of the header before the compressed data.
    const std::size_t sos = bytes.find("\xFF\xDA");
    ASSERT_NE(sos, std::string::npos);
    // The two bytes after the marker hold the segment's length, high byte first; it counts those
    // two bytes but not the marker. A scan of three components has length 12, so the data starts
    // 14 bytes after the marker. The casts keep bytes from 0x80 up from turning negative.
    const std::size_t headerEnd = sos + 2 + (static_cast<std::uint8_t>(bytes[sos + 2]) << 8) +
                                  static_cast<std::uint8_t>(bytes[sos + 3]);
    DWORD stored = 0;
    ASSERT_EQ(translator()->GetStoredSize(file.c_str(), &stored), S_OK);
    // The expected size runs to the end of the file, so it includes the end marker.
    EXPECT_EQ(stored, bytes.size() - headerEnd);
  }
}

// The picture is built in memory the caller supplies. A buffer that is too small is refused with
// the size needed, and a second call with that size succeeds.
TEST_F(JpegFormatTest, CallerBuffer) {
  const std::string file = encode("photo.jpg", t::pattern_raster(33, 17, 3), {});
  const DWORD needed = pixvert::GetBitsSizeForFormat(pixvert::PF_RGB24, 33, 17);
  ComPtr<IPixvertFormat4> format = translator();
  BITMAPINFOHEADER header{};
  // Declared before the picture and therefore destroyed after it: the picture points into this
  // buffer, which has to outlive it.
  std::vector<BYTE> bits(needed);
  // One byte short. The failing call replaces it with the size needed, and the second call passes
  // that value on unchanged.
  DWORD size = needed - 1;
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(format->LoadEx(file.c_str(), pixvert::PF_RGB24, image.put(), nullptr, &header, bits.data(), &size),
            PIXVERT_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, needed);
  ASSERT_EQ(format->LoadEx(file.c_str(), pixvert::PF_RGB24, image.put(), nullptr, &header, bits.data(), &size),
            S_OK);
  EXPECT_EQ(header.biWidth, 33);
  EXPECT_EQ(header.biHeight, 17);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  // The same address, not merely equal contents: the pixels were decoded straight into the
  // caller's buffer or put there, and the picture refers to it.
  EXPECT_EQ(bitmap->bits, bits.data());
  EXPECT_TRUE(t::rasters_match(decode(file), *t::raster_of(image.get())));
}

// Asks for a stop by answering S_FALSE once the given number of rows is done, and remembers what
// it was told last.
class StopAfter final : public IFotrixProgress {
 public:
  explicit StopAfter(int rows) : rows_(rows) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The object lives on the test's stack, so references are not counted and Release does not
  // delete it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT BeginProgress() override { return S_OK; }
  HRESULT EndProgress() override { ++ended; return S_OK; }
  HRESULT SetProgressState(LONG) override { return S_OK; }
  HRESULT UpdateProgress(ProgressInfo* info) override {
    // Copies the values, so the test can look at them after the load has returned.
    last = *info;
    return info->rowsDone >= rows_ ? S_FALSE : S_OK;
  }
  ProgressInfo last{};
  int ended = 0;

 private:
  int rows_;
};

// A stopped load is a failed load, and no part of the picture is handed out.
TEST_F(JpegFormatTest, ProgressStopEndsTheLoadWithoutAPicture) {
  const std::string file = encode("photo.jpg", t::pattern_raster(20, 30, 3), {});
  StopAfter stop(3);
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(load(translator().get(), file, pixvert::PF_RGB24, &image, &stop), E_FAIL);
  EXPECT_FALSE(image);
  // Exactly 3 shows two things: the progress does not skip over that row count, and nothing more
  // is reported after the stop.
  EXPECT_EQ(stop.last.rowsDone, 3);
  EXPECT_EQ(stop.last.rowsTotal, 30);
  // The end of progress is announced once, on the stopped path too.
  EXPECT_EQ(stop.ended, 1);
}

// Pictures inside containers are read from memory streams, which answer a short read with the
// bytes they had and a failure: a JPEG shorter than one 4,096-byte block, and the last block of
// a longer one, decode from memory exactly as from the file.
TEST_F(JpegFormatTest, MemoryStreamsDecodeLikeFiles) {
  const std::string small = encode("small.jpg", t::pattern_raster(24, 16, 3), {"-quality", "60"});
  const std::string large = encode("large.jpg", t::pattern_raster(160, 120, 3), {"-quality", "95"});
  // These two checks guard the premise of the test: if the encoder's output changed size, the
  // short block cases might no longer occur and the comparison would still pass.
  ASSERT_LT(t::read_bytes(small).size(), 4096u);
  ASSERT_GT(t::read_bytes(large).size() % 4096, 0u);
  for (const std::string& file : {small, large}) {
    SCOPED_TRACE(file);
    std::string bytes = t::read_bytes(file);
    ComPtr<IPixvertFormat4> fromMemory = translator();
    // The temporary pointer to the stream is gone after this statement, so the translator has to
    // hold a reference of its own until the load.
    fromMemory->SetStream(t::memory_source(bytes).get());
    ComPtr<IPixvertImage2> image;
    // The name stands for no file; the load can succeed just because the bytes come from the
    // stream.
    ASSERT_EQ(load(fromMemory.get(), "memory", pixvert::PF_RGB24, &image), S_OK);
    EXPECT_TRUE(t::rasters_match(decode(file), *t::raster_of(image.get())));
  }
}

// Rows kept whole, top row first, as a row load hands them over.
class KeptRows final : public IPixvertRowSink {
 public:
  // Allocates unpadded rows of three bytes a pixel before any are asked for. A refusal is counted
  // too, so a test can tell a sink that refused from one that was not called.
  HRESULT Begin(LONG width, LONG height) override {
    ++begins;
    if (refuse) return E_OUTOFMEMORY;
    width_ = width;
    rows.assign(static_cast<std::size_t>(height), std::vector<BYTE>(static_cast<std::size_t>(width) * 3));
    return S_OK;
  }
  // Gives out pointers to its own rows, and the loader writes the pixels there directly; no copy
  // is made afterwards.
  void Rows(LONG first, LONG count, BYTE** out) override {
    for (LONG i = 0; i < count; ++i) out[i] = rows[static_cast<std::size_t>(first + i)].data();
  }
  // Each batch must start where the one before it ended, so rows arrive from the top down with no
  // gaps or repeats. After a complete load, done equals the height.
  void RowsDone(LONG first, LONG count) override {
    EXPECT_EQ(first, done);
    done += count;
  }
  bool refuse = false;
  int begins = 0;
  LONG done = 0;
  std::vector<std::vector<BYTE>> rows;

 private:
  LONG width_ = 0;
};

// The rows of a 24-bit picture, top row first, without their padding.
std::vector<std::vector<BYTE>> rows_of(IPixvertImage* image) {
  SNorvBitMap* bitmap = nullptr;
  // Anything but a 24-bit picture gives an empty list, which the caller notices by comparing the
  // number of rows with the height.
  if (image == nullptr || FAILED(image->GetSNorvBitMap(&bitmap)) || bitmap == nullptr ||
      bitmap->header->biBitCount != 24)
    return {};
  const LONG width = bitmap->header->biWidth, height = bitmap->header->biHeight;
  // Stored rows are padded to a multiple of four bytes: 97 pixels take 291 bytes and are stored in
  // 292.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  std::vector<std::vector<BYTE>> rows;
  // The bitmap is stored bottom row first, so walking the stored rows backwards gives the top row
  // first, the order in which KeptRows holds them.
  for (LONG y = height - 1; y >= 0; --y) {
    const BYTE* row = static_cast<const BYTE*>(bitmap->bits) + static_cast<std::size_t>(y) * stride;
    rows.emplace_back(row, row + static_cast<std::size_t>(width) * 3);
  }
  return rows;
}

// The manager's row load finds the translator and gives it the manager's stream as its whole
// load does, and hands over the very rows of the whole 24-bit load, colour or greyscale.
TEST_F(JpegFormatTest, RowLoadGivesTheRowsOfTheWholeLoad) {
  struct Case {
    const char* name;
    int channels;
    std::vector<std::string> cjpeg;
    int width, height;
  } cases[] = {
      {"grey.jpg", 1, {"-grayscale"}, 97, 61},
      {"s420.jpg", 3, {"-sample", "2x2"}, 97, 61},
      {"progressive.jpg", 3, {"-progressive"}, 301, 45},
      {"restart.jpg", 3, {"-restart", "1B"}, 40, 33},
  };
  ComPtr<IPixvertManager4> manager;
  ASSERT_EQ(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager4,
                             manager.put_void()),
            S_OK);
  // Taken from the same manager object, so that a stream set on the manager applies to the row
  // load as well.
  ComPtr<IPixvertRowLoad> rowLoad;
  ASSERT_EQ(manager->QueryInterface(IID_IPixvertRowLoad, rowLoad.put_void()), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = encode(c.name, t::pattern_raster(c.width, c.height, c.channels), c.cjpeg);
    ComPtr<IPixvertImage> whole;
    // The whole load is asked for 24-bit colour even for the greyscale file, because the row load
    // is compared with it byte for byte.
    ASSERT_EQ(manager->LoadFile(file.c_str(), pixvert::PF_RGB24, whole.put(), nullptr, nullptr), S_OK);
    const std::vector<std::vector<BYTE>> expected = rows_of(whole.get());
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.height));
    KeptRows rows;
    ASSERT_EQ(rowLoad->LoadFileRows(file.c_str(), pixvert::PF_RGB24, &rows), S_OK);
    EXPECT_EQ(rows.done, c.height);
    EXPECT_TRUE(rows.rows == expected);
    // The manager's stream is the translator's: a name the file system does not know reads the
    // same bytes from memory.
    std::string bytes = t::read_bytes(file);
    ASSERT_EQ(manager->SetStream(t::memory_source(bytes).get()), S_OK);
    KeptRows fromMemory;
    EXPECT_EQ(rowLoad->LoadFileRows("memory.jpg", pixvert::PF_RGB24, &fromMemory), S_OK);
    EXPECT_TRUE(fromMemory.rows == expected);
    ComPtr<IPixvertStream> files;
    // Gives the manager a file stream again. Without this, the next case's LoadFile would still
    // read the memory stream of this one.
    ASSERT_EQ(CoCreateInstance(CLSID_FileStream, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertStream,
                               files.put_void()),
              S_OK);
    ASSERT_EQ(manager->SetStream(files.get()), S_OK);
  }
}

// What the row load does not take, and a consumer that refuses the picture: nothing is decoded
// into rows and the answer says why.
TEST_F(JpegFormatTest, RowLoadRefusals) {
  const std::string file = encode("plain.jpg", t::pattern_raster(33, 21, 3), {});
  ComPtr<IPixvertRowLoad> rowLoad;
  ASSERT_EQ(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertRowLoad,
                             rowLoad.put_void()),
            S_OK);
  // A palette format is turned down before the sink hears of the picture, so Begin is not called.
  KeptRows paletted;
  EXPECT_EQ(rowLoad->LoadFileRows(file.c_str(), pixvert::PF_PAL8, &paletted), PIXVERT_E_ROWS_NOT_OFFERED);
  EXPECT_EQ(paletted.begins, 0);
  KeptRows refusing;
  refusing.refuse = true;
  // The sink's own error code comes back unchanged to the caller, and no rows are delivered after
  // it.
  EXPECT_EQ(rowLoad->LoadFileRows(file.c_str(), pixvert::PF_RGB24, &refusing), E_OUTOFMEMORY);
  EXPECT_EQ(refusing.begins, 1);
  EXPECT_EQ(refusing.done, 0);
  EXPECT_EQ(rowLoad->LoadFileRows(file.c_str(), pixvert::PF_RGB24, nullptr), E_INVALIDARG);
  KeptRows missing;
  // Failure codes are negative, so this accepts whichever one is given for a missing file, and the
  // sink must not have been started.
  EXPECT_LT(rowLoad->LoadFileRows(path("missing.jpg").c_str(), pixvert::PF_RGB24, &missing), 0);
  EXPECT_EQ(missing.begins, 0);
}

}  // namespace
