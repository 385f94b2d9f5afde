// The PNG translator against ImageMagick and netpbm: files of every colour type and bit depth
// load as ImageMagick decodes them; saves pass pngcheck and decode identically.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pixvert/formats/png/png_format.h"
#include "norv/test_support.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "win/com.h"

namespace {

using pixvert::ComPtr;
using pixvert::test::Raster;
namespace t = pixvert::test;

// Gives each test an initialised COM library, a registered translator library and an empty folder.
// The helpers reach the translator through CoCreateInstance alone, so both SetUp steps must
// succeed before any of them is called.
class PngFormatTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"convert", "pnmtopng"})
      if (!norv::test::have_tool(tool)) GTEST_SKIP() << tool << " is needed";
    // SUCCEEDED also accepts S_FALSE, which CoInitialize returns when the thread was already
    // initialised.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(t::register_library("pixvert2.so"), S_OK);
    folder_ = norv::test::fresh_dir("png").string();
  }
  void TearDown() override { CoUninitialize(); }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  ComPtr<IPixvertFormat4> translator() {
    // The ASSERT macros return without a value, so they cannot be used in a helper that returns a
    // pointer. A failed creation is recorded here and the test runs on.
    ComPtr<IPixvertFormat4> format;
    EXPECT_EQ(CoCreateInstance(pixvert::CLSID_PngFormat, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormat4,
                               format.put_void()),
              S_OK);
    return format;
  }

  // ImageMagick's decode of `file` as 8-bit RGBA.
  Raster decode(const std::string& file, int width, int height) {
    // The RGBA: prefix writes bare samples with no header, so the size has to come from the
    // caller. A 37 x 23 picture must give exactly 37 * 23 * 4 = 3404 bytes.
    const std::string raw = file + ".rgba";
    EXPECT_EQ(norv::test::run_tool({"convert", file, "-depth", "8", "RGBA:" + raw}), 0) << file;
    Raster r{width, height, 4, {}};
    const std::string bytes = t::read_bytes(raw);
    r.samples.assign(bytes.begin(), bytes.end());
    EXPECT_EQ(r.samples.size(), static_cast<std::size_t>(width) * height * 4) << file;
    // The size check above does not stop the test, so a short or failed decode is filled up with
    // zeros. The raster then always holds as many samples as its width and height promise.
    r.samples.resize(static_cast<std::size_t>(width) * height * 4);
    return r;
  }

  HRESULT load(IPixvertFormat4* format, const std::string& file, DWORD pixelFormat, ComPtr<IPixvertImage2>* image,
               IFotrixProgress* progress = nullptr) {
    return format->Load4(file.c_str(), pixelFormat, image->put(), progress);
  }

  std::string folder_;
};

// The samples of `r` reduced to `levels` evenly spaced values, so that a file of fewer bits
// holds them exactly.
Raster quantised(Raster r, int levels) {
  // Levels must lie between 2 and 256: 1 would divide by zero. With 4 levels the step is 85, and a
  // sample of 200 becomes 200 * 3 / 255 = 2, then 170. With 256 levels the step is 1 and every
  // sample stays as it was.
  const int step = 255 / (levels - 1);
  for (std::uint8_t& s : r.samples) s = static_cast<std::uint8_t>((s * (levels - 1) / 255) * step);
  return r;
}

// The loaded picture as RGBA (opaque when it has no alpha).
Raster with_alpha(const Raster& r) {
  if (r.channels == 4) return r;
  Raster out{r.width, r.height, 4, {}};
  // Anything that is not four channels is read as three, so a grey or grey-alpha raster must not
  // be passed in.
  for (std::size_t i = 0; i < r.samples.size(); i += 3)
    out.samples.insert(out.samples.end(), {r.samples[i], r.samples[i + 1], r.samples[i + 2], 255});
  return out;
}

Raster without_alpha(const Raster& r) {
  // The colour samples are copied as they stand and the fourth is dropped, with no blending. The
  // source must have four channels.
  Raster out{r.width, r.height, 3, {}};
  for (std::size_t i = 0; i < r.samples.size(); i += 4)
    out.samples.insert(out.samples.end(), {r.samples[i], r.samples[i + 1], r.samples[i + 2]});
  return out;
}

TEST_F(PngFormatTest, EveryColourTypeAndDepthLoadsAsImageMagickDecodes) {
  constexpr int kWidth = 37, kHeight = 23;
  // The levels also bound the number of colours. Six levels in three channels give at most 216
  // colours and three levels at most 27, so those pictures fit a palette of 256 without loss. In
  // the pnmtopng cases, -force keeps the tool from choosing a palette by itself.
  struct Case {
    const char* name;
    int sourceChannels;
    int levels;  // of the source samples, so that low depths hold them
    std::vector<std::string> tool;  // "convert" options, or a pnmtopng command line
    bool pnmtopng;
    DWORD produced;
    bool alphaCompared;  // false where the file's transparency colour is not expanded
  } cases[] = {
      {"grey1.png", 1, 2, {"-define", "png:color-type=0", "-define", "png:bit-depth=1"}, false, pixvert::PF_RGB24, true},
      {"grey2.png", 1, 4, {"-define", "png:color-type=0", "-define", "png:bit-depth=2"}, false, pixvert::PF_RGB24, true},
      {"grey4.png", 1, 16, {"-define", "png:color-type=0", "-define", "png:bit-depth=4"}, false, pixvert::PF_RGB24, true},
      {"grey8.png", 1, 256, {"-define", "png:color-type=0", "-define", "png:bit-depth=8"}, false, pixvert::PF_RGB24, true},
      {"grey16.png", 1, 256, {"-define", "png:color-type=0", "-define", "png:bit-depth=16"}, false, pixvert::PF_RGB24, true},
      {"rgb8.png", 3, 256, {"-define", "png:color-type=2", "-define", "png:bit-depth=8"}, false, pixvert::PF_RGB24, true},
      {"rgb16.png", 3, 256, {"-define", "png:color-type=2", "-define", "png:bit-depth=16"}, false, pixvert::PF_RGB24, true},
      {"palette1.png", 3, 256, {"-colors", "2", "-define", "png:bit-depth=1", "PNG8:"}, false, pixvert::PF_RGB24, true},
      {"palette2.png", 3, 256, {"-colors", "4", "-define", "png:bit-depth=2", "PNG8:"}, false, pixvert::PF_RGB24, true},
      {"palette4.png", 3, 256, {"-colors", "16", "-define", "png:bit-depth=4", "PNG8:"}, false, pixvert::PF_RGB24, true},
      {"palette8.png", 3, 6, {"-define", "png:color-type=3", "-define", "png:bit-depth=8"}, false, pixvert::PF_RGB24, true},
      {"greyalpha8.png", 2, 256, {"-define", "png:color-type=4", "-define", "png:bit-depth=8"}, false, pixvert::PF_RGBA32, true},
      {"greyalpha16.png", 2, 256, {"-define", "png:color-type=4", "-define", "png:bit-depth=16"}, false, pixvert::PF_RGBA32, true},
      {"rgba8.png", 4, 256, {"-define", "png:color-type=6", "-define", "png:bit-depth=8"}, false, pixvert::PF_RGBA32, true},
      {"rgba16.png", 4, 256, {"-define", "png:color-type=6", "-define", "png:bit-depth=16"}, false, pixvert::PF_RGBA32, true},
      {"rgb8_interlaced.png", 3, 256, {"-interlace", "PNG", "-define", "png:color-type=2"}, false, pixvert::PF_RGB24, true},
      {"rgba8_interlaced.png", 4, 256, {"-interlace", "PNG", "-define", "png:color-type=6"}, false, pixvert::PF_RGBA32, true},
      {"pnm_rgb.png", 3, 256, {"-force"}, true, pixvert::PF_RGB24, true},
      {"pnm_grey.png", 1, 256, {}, true, pixvert::PF_RGB24, true},
      {"pnm_grey_levels.png", 1, 4, {}, true, pixvert::PF_RGB24, true},
      {"pnm_palette.png", 3, 3, {}, true, pixvert::PF_RGB24, true},
      {"pnm_interlaced.png", 3, 256, {"-interlace"}, true, pixvert::PF_RGB24, true},
      {"pnm_palette_transparent.png", 3, 3, {"-transparent={corner}"}, true, pixvert::PF_RGBA32, true},
      {"pnm_rgb_transparent.png", 3, 256, {"-force", "-transparent={corner}"}, true, pixvert::PF_RGB24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Raster source = quantised(t::pattern_raster(kWidth, kHeight, c.sourceChannels), c.levels);
    // The PNM formats have no room for alpha, so sources of two or four channels are written as
    // PAM.
    const std::string input = path(std::string(c.name) + (c.sourceChannels == 2 || c.sourceChannels == 4 ? ".pam" : ".pnm"));
    t::write_netpbm(input, source);
    const std::string file = path(c.name);
    if (c.pnmtopng) {
      std::vector<std::string> argv{"pnmtopng"};
      for (std::string option : c.tool) {
        // The top-left colour is made transparent, so the file surely has some.
        if (const std::size_t at = option.find("{corner}"); at != std::string::npos) {
          char colour[16];
          // This reads samples 0, 1 and 2 of the corner pixel, so an option with the mark needs a
          // source of three channels. The text is 12 characters long, such as rgb:00/80/ff, and
          // fits the buffer with its end mark.
          std::snprintf(colour, sizeof colour, "rgb:%02x/%02x/%02x", source.at(0, 0, 0), source.at(0, 0, 1),
                        source.at(0, 0, 2));
          // 8 is the length of the mark itself. The option is a copy, so the table entry keeps its
          // mark.
          option.replace(at, 8, colour);
        }
        argv.push_back(option);
      }
      argv.push_back(input);
      // pnmtopng writes the picture to its standard output, so the bytes are collected here and
      // stored by the test.
      std::string bytes;
      ASSERT_EQ(norv::test::run_tool(argv, &bytes), 0);
      t::write_bytes(file, bytes);
    } else {
      // An option "PNG8:" is the output's format prefix (palette files of few bits).
      std::vector<std::string> argv{"convert", input};
      std::string prefix;
      for (const std::string& option : c.tool) {
        if (option == "PNG8:") prefix = option;
        else argv.push_back(option);
      }
      // The prefix belongs to the output name, so it is held back and joined to the last argument.
      // Left among the options it would be taken as a separate file name.
      argv.push_back(prefix + file);
      ASSERT_EQ(norv::test::run_tool(argv), 0);
    }
    // The reference is decoded from the PNG and not taken from the source raster, because steps
    // such as -colors 2 change the picture before it is stored.
    const Raster expected = decode(file, kWidth, kHeight);
    ComPtr<IPixvertImage2> image;
    ASSERT_EQ(load(translator().get(), file, c.produced, &image), S_OK);
    std::optional<Raster> actual = t::raster_of(image.get());
    ASSERT_TRUE(actual.has_value());
    EXPECT_EQ(actual->channels, c.produced == pixvert::PF_RGBA32 ? 4 : 3);
    // For an RGB file with a transparent colour, ImageMagick gives the matching pixels alpha 0
    // while the translator returns plain RGB. Alpha would differ there, so that case compares the
    // colours alone.
    if (c.alphaCompared) EXPECT_TRUE(t::rasters_match(expected, with_alpha(*actual)));
    else EXPECT_TRUE(t::rasters_match(without_alpha(expected), *actual));
  }
}

// GetInfo reports the file's own bits per pixel, which is samples times depth: 3 * 16 = 48 for
// rgb16. The pixel format and image size go with it but are not always of that depth, as 48 bits
// are described as RGB24.
TEST_F(PngFormatTest, InfoDescribesTheFile) {
  // The sizes are row bytes times 6 rows. Eight PAL4 pixels take 4 bytes, giving 24, so this
  // figure lacks the rounding to 16 that GetBitsSizeForFormat applies. In the palette case, two
  // levels in three channels allow at most 8 colours, which fit 4 bits.
  struct Case {
    const char* name;
    int sourceChannels, levels;
    std::vector<std::string> options;
    WORD bitCount;
    DWORD pixelFormat;
    DWORD imageSize;  // for 8 x 6 pixels
  } cases[] = {
      {"grey1.png", 1, 2, {"-define", "png:color-type=0", "-define", "png:bit-depth=1"}, 1, pixvert::PF_PAL4, 24},
      {"palette4.png", 3, 2, {"-colors", "8", "-define", "png:color-type=3", "-define", "png:bit-depth=4"}, 4, pixvert::PF_RGB24, 144},
      {"grey8.png", 1, 256, {"-define", "png:color-type=0", "-define", "png:bit-depth=8"}, 8, pixvert::PF_PAL8, 48},
      {"greyalpha8.png", 2, 256, {"-define", "png:color-type=4", "-define", "png:bit-depth=8"}, 16, pixvert::PF_RGB555, 96},
      {"rgb8.png", 3, 256, {"-define", "png:color-type=2", "-define", "png:bit-depth=8"}, 24, pixvert::PF_RGB24, 144},
      {"rgba8.png", 4, 256, {"-define", "png:color-type=6", "-define", "png:bit-depth=8"}, 32, pixvert::PF_RGBA32, 192},
      {"rgb16.png", 3, 256, {"-define", "png:color-type=2", "-define", "png:bit-depth=16"}, 48, pixvert::PF_RGB24, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = path(std::string(c.name) + (c.sourceChannels % 2 == 0 ? ".pam" : ".pnm"));
    t::write_netpbm(input, quantised(t::pattern_raster(8, 6, c.sourceChannels), c.levels));
    std::vector<std::string> argv{"convert", input};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(path(c.name));
    ASSERT_EQ(norv::test::run_tool(argv), 0);
    BITMAPINFOHEADER header{};
    DWORD pixelFormat = 0;
    ASSERT_EQ(translator()->GetInfo(path(c.name).c_str(), &header, &pixelFormat), S_OK);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 8);
    EXPECT_EQ(header.biHeight, 6);
    EXPECT_EQ(header.biBitCount, c.bitCount);
    EXPECT_EQ(pixelFormat, c.pixelFormat);
    EXPECT_EQ(header.biSizeImage, c.imageSize);
  }
}

// A new picture holding `r` (RGB or RGBA samples from the top).
ComPtr<IPixvertImage2> picture_of(const Raster& r) {
  // The picture comes from the registered library too, so this works only after SetUp has run.
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void()),
            S_OK);
  const DWORD format = r.channels == 4 ? pixvert::PF_RGBA32 : pixvert::PF_RGB24;
  EXPECT_EQ(image->Create(r.width, r.height, format), S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  // Rows are padded, so the pitch may exceed width times channels: 45 RGB pixels take 135 bytes in
  // a row of 136. Stepping by the plain width would shear the picture.
  const std::size_t pitch = pixvert::GetImageBytesForFormat(format, r.width);
  auto* bits = static_cast<std::uint8_t*>(bitmap->bits);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      // Rows are stored from the bottom up, so in a picture of 31 rows the top one goes to stored
      // row 30. Within a pixel the order is blue, green, red, the reverse of the raster's.
      std::uint8_t* px = bits + pitch * static_cast<std::size_t>(r.height - 1 - y) + static_cast<std::size_t>(x) * r.channels;
      px[0] = r.at(x, y, 2);
      px[1] = r.at(x, y, 1);
      px[2] = r.at(x, y, 0);
      if (r.channels == 4) px[3] = r.at(x, y, 3);
    }
  return image;
}

TEST_F(PngFormatTest, SavesPassPngcheckAndDecodeIdentically) {
  if (!norv::test::have_tool("pngcheck")) GTEST_SKIP() << "pngcheck is needed";
  // The translator first reads files of other kinds: nothing of them reaches the saves.
  const std::string grey = path("grey1.pnm");
  t::write_netpbm(grey, quantised(t::pattern_raster(9, 9, 1), 2));
  ASSERT_EQ(norv::test::run_tool({"convert", grey, "-define", "png:bit-depth=1", path("grey1.png")}), 0);
  // One translator serves every case, so whatever it keeps from a load is still there at the next
  // save.
  ComPtr<IPixvertFormat4> format = translator();
  // The order of the cases matters. The third loads rgba.png, which the second saved, and the last
  // loads rgb.png from the first. Each pairs a save with an earlier file of another colour type,
  // so a type or depth carried over would show in the header bytes.
  struct Case {
    const char* name;
    int channels;
    const char* before;  // loaded by the same translator just before the save
    std::uint8_t colourType;
  } cases[] = {
      {"rgb.png", 3, "grey1.png", 2},
      {"rgba.png", 4, "grey1.png", 6},
      {"rgb_after_rgba.png", 3, "rgba.png", 2},
      {"one_pixel.png", 4, "rgb.png", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IPixvertImage2> earlier;
    const DWORD earlierFormat = std::string(c.before) == "rgba.png" ? pixvert::PF_RGBA32 : pixvert::PF_RGB24;
    ASSERT_EQ(load(format.get(), path(c.before), earlierFormat, &earlier), S_OK);
    const bool tiny = std::string(c.name) == "one_pixel.png";
    const Raster source = t::pattern_raster(tiny ? 1 : 45, tiny ? 1 : 31, c.channels);
    const std::string file = path(c.name);
    ASSERT_EQ(format->Save4(file.c_str(), picture_of(source).get(), 0), S_OK);
    std::string report;
    EXPECT_EQ(norv::test::run_tool({"pngcheck", file}, &report), 0) << report;
    const std::string bytes = t::read_bytes(file);
    // The header fields start at offset 16, after 8 bytes of signature and 8 of chunk length and
    // type. Width and height take 8 more, which puts the depth at 24, the colour type at 25 and
    // the interlace method at 28.
    ASSERT_GT(bytes.size(), 29u);
    EXPECT_EQ(bytes[24], 8);                          // bit depth
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[25]), c.colourType);
    EXPECT_EQ(bytes[28], 1);                          // Adam7
    // ImageMagick judges the saved file first, then the translator reads it back. A mistake made
    // alike in saving and loading would pass the second check but not this one.
    const Raster decoded = decode(file, source.width, source.height);
    EXPECT_TRUE(t::rasters_match(with_alpha(source), decoded));
    ComPtr<IPixvertImage2> reloaded;
    ASSERT_EQ(load(format.get(), file, c.channels == 4 ? pixvert::PF_RGBA32 : pixvert::PF_RGB24, &reloaded), S_OK);
    EXPECT_TRUE(t::rasters_match(source, *t::raster_of(reloaded.get())));
  }
}

TEST_F(PngFormatTest, LoadsConvertOnceToTheRequestedFormat) {
  const Raster source = t::pattern_raster(21, 13, 4);
  t::write_netpbm(path("photo.pam"), source);
  ASSERT_EQ(norv::test::run_tool({"convert", path("photo.pam"), "-define", "png:color-type=6", path("photo.png")}), 0);
  ComPtr<IPixvertImage2> image;
  // The file has alpha but RGB24 is asked for, so the translator has to convert. The expected
  // samples are the bare colours: alpha is dropped and must not darken or blend them.
  ASSERT_EQ(load(translator().get(), path("photo.png"), pixvert::PF_RGB24, &image), S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  EXPECT_EQ(bitmap->pixelFormat, pixvert::PF_RGB24);
  EXPECT_TRUE(t::rasters_match(without_alpha(source), *t::raster_of(image.get())));
}

TEST_F(PngFormatTest, PalettePicturesSaveAsRgb) {
  if (!norv::test::have_tool("pngcheck")) GTEST_SKIP() << "pngcheck is needed";
  ComPtr<IPixvertImage2> image;
  ASSERT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void()),
            S_OK);
  ASSERT_EQ(image->Create(6, 4, pixvert::PF_PAL8), S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  // The colour table starts right behind the header, so one whole header is stepped over. Only
  // entries 0 and 1 are filled, as the pixels below use no other index.
  auto* palette = reinterpret_cast<RGBQUAD*>(bitmap->header + 1);
  palette[0] = RGBQUAD{200, 100, 10, 255};  // blue, green, red
  palette[1] = RGBQUAD{5, 250, 60, 255};
  auto* bits = static_cast<std::uint8_t*>(bitmap->bits);
  const std::size_t pitch = pixvert::GetImageBytesForFormat(pixvert::PF_PAL8, 6);
  Raster expected{6, 4, 4, {}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const int index = (x + y) % 2;
      // The indexes form a chequerboard, so a row or column out of place changes the colours. Row
      // y is stored at 3 - y because the picture is kept bottom up.
      bits[pitch * static_cast<std::size_t>(3 - y) + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index);
      const RGBQUAD& entry = palette[index];
      // The entry's order is turned round for the raster: entry 0, stored as 200, 100, 10, is
      // expected as 10, 100, 200 with full alpha.
      expected.samples.insert(expected.samples.end(), {entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 255});
    }
  const std::string file = path("palette.png");
  ASSERT_EQ(translator()->Save4(file.c_str(), image.get(), 0), S_OK);
  std::string report;
  EXPECT_EQ(norv::test::run_tool({"pngcheck", file}, &report), 0) << report;
  EXPECT_EQ(t::read_bytes(file)[25], 2);  // RGB
  EXPECT_TRUE(t::rasters_match(expected, decode(file, 6, 4)));
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                          void (*onFree)(const volatile void*));
// The hooks run on whichever thread allocates, so the maximum is atomic.
std::atomic<std::size_t> largestAllocation{0};
// This runs inside the allocator, so it must not allocate memory itself or it would call itself
// again.
void note_allocation(const volatile void*, std::size_t size) {
  std::size_t seen = largestAllocation.load();
  // A failed exchange loads the current maximum into seen. The loop therefore ends as soon as
  // another thread has stored a value at least as large, and the maximum never goes down here.
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
  }
}
void note_free(const volatile void*) {}
#endif

// A 44-byte file declaring a text chunk of about 2 GB before its picture data: refused, and
// no single allocation of the load reaches 64 MB (the library's chunk limit is in force).
TEST_F(PngFormatTest, HugeDeclaredChunkIsRefusedWithoutItsMemory) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocations are watched through the address sanitizer's hooks";
#else
  // The explicit length is needed because the text contains zero bytes: without it the string
  // would end after the 8-byte signature. The second chunk declares 0x7ffffffe bytes, of which the
  // file holds 3.
  const std::string bomb("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\0\0\0\0\x3a\x7e\x9b"
                         "\x55\x7f\xff\xff\xfetEXtk\0v",
                         44);
  t::write_bytes(path("bomb.png"), bomb);
  ComPtr<IPixvertFormat4> format = translator();
  ComPtr<IPixvertImage2> image;
  // Reset after the translator exists, so that loading the library and creating the object do not
  // count.
  largestAllocation = 0;
  __sanitizer_install_malloc_and_free_hooks(note_allocation, note_free);
  const HRESULT loaded = load(format.get(), path("bomb.png"), pixvert::PF_RGB24, &image);
  BITMAPINFOHEADER header{};
  // Reading the description alone must refuse the file as well, so the limit has to hold on both
  // paths.
  const HRESULT described = format->GetInfo(path("bomb.png").c_str(), &header, nullptr);
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
  EXPECT_EQ(loaded, E_FAIL);
  EXPECT_FALSE(image);
  EXPECT_EQ(described, E_FAIL);
  EXPECT_LT(largestAllocation.load(), std::size_t{64} << 20);
#endif
}

TEST_F(PngFormatTest, CutAndDamagedFilesFail) {
  const std::string input = path("photo.pnm");
  t::write_netpbm(input, t::pattern_raster(64, 48, 3));
  ASSERT_EQ(norv::test::run_tool({"convert", input, path("photo.png")}), 0);
  const std::string whole = t::read_bytes(path("photo.png"));
  const std::size_t idat = whole.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  std::string badCrc = whole;
  // Chunk data starts 4 bytes after the type's first letter, so this changes the seventh data
  // byte. The stored checksum is left alone and no longer fits.
  badCrc[idat + 10] = static_cast<char>(badCrc[idat + 10] ^ 0x55);
  std::string hugeHeader = whole;  // 65,000 x 65,000 pixels claimed by a small file
  // Width is at offset 16 and height at 20, both big-endian, and 0xFDE8 is 65,000. The length 4
  // keeps the leading zero bytes in the string.
  for (int i : {16, 20}) hugeHeader.replace(static_cast<std::size_t>(i), 4, std::string("\x00\x00\xFD\xE8", 4));
  // probes tells whether Open accepts the file. The full 8-byte signature is enough for that, even
  // with nothing after it, so most damage shows only in the load. The last 12 bytes removed for
  // no_end.png are the whole end chunk: length, type and checksum with no data.
  struct Case {
    const char* name;
    std::string bytes;
    bool probes;
  } cases[] = {
      {"empty.png", "", false},
      {"short.png", whole.substr(0, 7), false},
      {"signature_only.png", whole.substr(0, 8), true},
      {"cut_in_header.png", whole.substr(0, 20), true},
      {"cut_in_data.png", whole.substr(0, idat + 200), true},
      {"no_end.png", whole.substr(0, whole.size() - 12), true},
      {"bad_crc.png", badCrc, true},
      {"huge_header.png", hugeHeader, true},
      {"not_png.png", "GIF89a" + whole.substr(6), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t::write_bytes(path(c.name), c.bytes);
    // A new translator for each case keeps a failed load from influencing the next one.
    ComPtr<IPixvertFormat4> format = translator();
    // A file of another kind is answered with S_FALSE, which is a success code, so a caller
    // testing with SUCCEEDED would take it for a match.
    EXPECT_EQ(format->Open(path(c.name).c_str()), c.probes ? S_OK : S_FALSE);
    ComPtr<IPixvertImage2> image;
    // A missing end chunk is not read: the rows are all there.
    const HRESULT expected = std::string(c.name) == "no_end.png" ? S_OK : E_FAIL;
    EXPECT_EQ(load(format.get(), path(c.name), pixvert::PF_RGB24, &image), expected);
    // A failed load must leave no picture behind, not even a partly filled one.
    EXPECT_EQ(static_cast<bool>(image), expected == S_OK);
  }
}

// A progress sink that notes each pass as it starts and can ask for a stop. It lives on the test's
// stack and its reference counts are fixed, so Release never deletes it and it must outlive the
// load it is passed to.
class Progress final : public IFotrixProgress {
 public:
  explicit Progress(int stopAtPass) : stopAtPass_(stopAtPass) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT BeginProgress() override { return S_OK; }
  HRESULT EndProgress() override { ++ended; return S_OK; }
  HRESULT SetProgressState(LONG state) override { stages = state; return S_OK; }
  HRESULT UpdateProgress(ProgressInfo* info) override {
    // A pass is noted when its report has no rows done yet, so later reports of the same pass add
    // nothing.
    if (info->rowsDone == 0) passesSeen.push_back(info->pass);
    // S_FALSE is the request to stop. Passes count from 0, so a stop value of -1 matches none and
    // the load runs through.
    return info->pass == stopAtPass_ ? S_FALSE : S_OK;
  }
  std::vector<int> passesSeen;
  LONG stages = 0;
  int ended = 0;

 private:
  int stopAtPass_;
};

TEST_F(PngFormatTest, InterlacedProgressRunsSevenPassesAndStops) {
  const std::string input = path("photo.pnm");
  // At 20 x 12 all seven Adam7 passes hold pixels. A picture under five pixels wide or high would
  // leave some of them empty.
  t::write_netpbm(input, t::pattern_raster(20, 12, 3));
  ASSERT_EQ(norv::test::run_tool({"convert", input, "-interlace", "PNG", path("photo.png")}), 0);
  Progress whole(-1);
  ComPtr<IPixvertImage2> image;
  ASSERT_EQ(load(translator().get(), path("photo.png"), pixvert::PF_RGB24, &image, &whole), S_OK);
  EXPECT_EQ(whole.passesSeen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(whole.stages, 8);
  EXPECT_EQ(whole.ended, 1);
  Progress stop(3);
  // Cleared so that the check below cannot mistake the first picture for a result of the stopped
  // load.
  image.reset();
  EXPECT_EQ(load(translator().get(), path("photo.png"), pixvert::PF_RGB24, &image, &stop), E_ABORT);
  EXPECT_FALSE(image);
  // EndProgress must come exactly once after a stop as well, or a caller's display would stay
  // open.
  EXPECT_EQ(stop.ended, 1);
}

TEST_F(PngFormatTest, CallerBuffer) {
  const std::string input = path("photo.pam");
  const Raster source = t::pattern_raster(13, 7, 4);
  t::write_netpbm(input, source);
  ASSERT_EQ(norv::test::run_tool({"convert", input, path("photo.png")}), 0);
  // 13 RGBA pixels make a row of 52 bytes and 7 rows make 364, which rounds up to 368.
  const DWORD needed = pixvert::GetBitsSizeForFormat(pixvert::PF_RGBA32, 13, 7);
  ComPtr<IPixvertFormat4> format = translator();
  BITMAPINFOHEADER header{};
  // The loaded bitmap points into this buffer. It is declared before image, so it is destroyed
  // after it and the pointer stays valid for as long as the picture lives.
  std::vector<BYTE> bits(needed);
  // One byte short of the rounded size is refused, although 367 bytes would hold the 364 of the
  // rows. The failed call writes the needed size back here, and the second call passes that value
  // on.
  DWORD size = needed - 1;
  ComPtr<IPixvertImage2> image;
  const std::string file = path("photo.png");
  EXPECT_EQ(format->LoadEx(file.c_str(), pixvert::PF_RGBA32, image.put(), nullptr, &header, bits.data(), &size),
            PIXVERT_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, needed);
  ASSERT_EQ(format->LoadEx(file.c_str(), pixvert::PF_RGBA32, image.put(), nullptr, &header, bits.data(), &size),
            S_OK);
  EXPECT_EQ(header.biWidth, 13);
  EXPECT_EQ(header.biHeight, 7);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  // The same address shows that the pixels were decoded into the caller's memory and the picture
  // holds no copy of its own.
  EXPECT_EQ(bitmap->bits, bits.data());
  EXPECT_TRUE(t::rasters_match(source, *t::raster_of(image.get())));
}

TEST_F(PngFormatTest, Identity) {
  ComPtr<IPixvertFormat4> format = translator();
  DWORD key = 0;
  EXPECT_EQ(format->GetFormatKey(nullptr), E_FAIL);
  EXPECT_EQ(format->GetFormatKey(&key), S_OK);
  EXPECT_EQ(key, 0x5FBCF8D6u);
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format->QueryInterface(IID_IPixvertFormatInfo2, info.put_void()), S_OK);
  LONG mask = 0;
  info->GetDepthMask(&mask);
  EXPECT_EQ(mask, 0x24);
  // The start value 9 differs from both the value offered and the one expected, so reading 0 shows
  // that the getter wrote it. Setting 5 returns S_FALSE and is not kept.
  WORD value = 9;
  EXPECT_EQ(info->SetCompressionValue(5), S_FALSE);
  info->GetCompressionValue(&value);
  EXPECT_EQ(value, 0);
  char extension[8] = {};
  format->GetExtensionText(sizeof extension, extension);
  EXPECT_STREQ(extension, "PNG");
}

}  // namespace
