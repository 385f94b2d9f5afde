// Whole picture loads onto 640x480 system surfaces at 8, 15 and 16 bits: through the picture
// library, and through the built-in JPEG decoder when the library cannot be created; the border
// in the background colour; pictures entirely off the frame; and the picture icon of the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/colour_kernels.h"
#include "display/pixels.h"
#include "display/surface_calls.h"
#include "norv/test_support.h"
#include "pictures/bmp_writer.h"
#include "pictures/border_plot.h"
#include "pictures/jpeg_decoder.h"
#include "pictures/picture_library.h"
#include "pictures/placement.h"
#include "pictures/scaler.h"
#include "pixvert/ids.h"
#include "pixvert/pixel_format.h"
#include "pixvert/row_load.h"
#include "support/full_screen.h"
#include "support/picture_library.h"
#include "support/rjv_writer.h"
#include "vireo/rjv_container.h"
#include "win/com.h"
#include "win/file.h"
#include "win/module.h"

namespace vireo {
namespace {

namespace fs = std::filesystem;

struct SurfaceRows {
  std::vector<std::vector<std::uint32_t>> rows;  // top-down pixel values
};

SurfaceRows ReadSurface(IDirectDrawSurface* surface, int depth) {
  SurfaceRows out;
  SurfaceMemory memory;
  EXPECT_EQ(LockSurface(surface, memory), DD_OK);
  const int bytes = (depth + 7) / 8;
  for (int y = 0; y < memory.height; ++y) {
    std::vector<std::uint32_t> row(std::size_t(memory.width));
    for (int x = 0; x < memory.width; ++x) {
      const std::uint8_t* p = memory.memory + y * memory.pitch + x * bytes;
      row[std::size_t(x)] = bytes == 1 ? p[0] : std::uint32_t(p[0] | p[1] << 8);
    }
    out.rows.push_back(std::move(row));
  }
  SafeUnlock(surface, nullptr);
  return out;
}

class PictureLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed to make the pictures";
    folder_ = norv::test::fresh_dir("load");
    // The library file is looked for in the current folder: none here, and nothing registered.
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.string().c_str()));
    ResetPictureLibraryForTesting();
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  }
  void TearDown() override {
    ResetPictureLibraryForTesting();
    CoUninitialize();
  }
  std::string Make(const std::string& name, const std::string& size, const std::string& colour) {
    const std::string path = (folder_ / name).string();
    EXPECT_EQ(norv::test::run_tool({"convert", "-size", size, "xc:" + colour, "-quality", "95", path}), 0);
    return path;
  }
  fs::path folder_;
};

constexpr std::uint32_t kRedRef = 0x000000FF;  // red in the low byte

// A placement on an 8-bit display from a table case's factor, side and position: at 8 bits two
// loads of one picture give the same frame, where 15 and 16 bits carry their dither on.
template <typename Case>
PicturePlacementRequest EightBitPlacement(const Case& c) {
  PicturePlacementRequest request;
  request.scaleFactor = c.factor;
  request.offScreen = c.offScreen;
  request.horizontal = c.horizontal;
  request.vertical = c.vertical;
  request.displayBitsPerPixel = 8;
  return request;
}


TEST_F(PictureLoadTest, FittedPictureGetsBorderRowsAtEveryDepth) {
  const std::string jpeg = Make("wide.jpg", "800x400", "#2060C0");
  for (int depth : {8, 15, 16}) {
    SCOPED_TRACE(depth);
    test::FullScreen screen(depth);
    ASSERT_TRUE(screen.ok());
    PicturePlacementRequest request;
    request.scaleFactor = 0;
    request.backgroundColour = kRedRef;
    request.displayBitsPerPixel = depth;
    IDirectDrawSurface* surface = nullptr;
    ASSERT_TRUE(SimpleLoadPicFileSurface(screen.Environment().directDraw, nullptr, jpeg.c_str(), request, &surface));
    const SurfaceRows s = ReadSurface(surface, depth);
    surface->Release();
    ASSERT_EQ(s.rows.size(), 480u);
    const std::uint32_t border = ColourToPixelBgr(kRedRef, depth);
    for (int y : {0, 79, 400, 479})
      for (std::uint32_t v : s.rows[std::size_t(y)]) ASSERT_EQ(v, border) << "row " << y;
    // Inside, the picture's colour (dithered at 15 and 16 bits, diffused at 8).
    std::size_t borderPixels = 0;
    for (int y = 80; y < 400; ++y)
      for (std::uint32_t v : s.rows[std::size_t(y)]) borderPixels += v == border;
    EXPECT_EQ(borderPixels, 0u);
    if (depth == 16) {
      const std::uint32_t v = s.rows[240][320];
      EXPECT_NEAR(int((v >> 11) << 3), 0x20, 8);
      EXPECT_NEAR(int(((v >> 5) & 63) << 2), 0x60, 8);
      EXPECT_NEAR(int((v & 31) << 3), 0xC0, 8);
    }
  }
}

TEST_F(PictureLoadTest, PictureOffTheFrameGivesTheBackgroundAndSucceeds) {
  const std::string jpeg = Make("small.jpg", "320x240", "white");
  test::FullScreen screen(16);
  ASSERT_TRUE(screen.ok());
  PicturePlacementRequest request;
  request.offScreen = true;
  request.horizontal = 0;
  request.backgroundColour = kRedRef;
  IDirectDrawSurface* surface = nullptr;
  ASSERT_TRUE(SimpleLoadPicFileSurface(screen.Environment().directDraw, nullptr, jpeg.c_str(), request, &surface));
  const SurfaceRows s = ReadSurface(surface, 16);
  surface->Release();
  for (const auto& row : s.rows)
    for (std::uint32_t v : row) ASSERT_EQ(v, 0xF800u);
}

TEST_F(PictureLoadTest, WithoutTheLibraryOnlyJpegLoadsAndTheLibraryIsNotTriedAgain) {
  const std::string jpeg = Make("a.jpg", "640x480", "gray");
  const std::string png = Make("a.png", "640x480", "gray");
  // The library's file lies in the current folder but cannot be loaded.
  std::ofstream(folder_ / "pixvert2.so") << "not a library";
  test::FullScreen screen(16);
  ASSERT_TRUE(screen.ok());
  IDirectDraw* directDraw = screen.Environment().directDraw;
  PicturePlacementRequest request;
  IDirectDrawSurface* surface = nullptr;
  ASSERT_TRUE(SimpleLoadPicFileSurface(directDraw, nullptr, jpeg.c_str(), request, &surface));
  surface->Release();
  EXPECT_FALSE(SimpleLoadPicFileSurface(directDraw, nullptr, png.c_str(), request, &surface));
  EXPECT_EQ(surface, nullptr);
  // Even with the library available now, this process keeps to the built-in decoder.
  fs::remove(folder_ / "pixvert2.so");
  test::RegisterPictureLibrary();
  EXPECT_FALSE(SimpleLoadPicFileSurface(directDraw, nullptr, png.c_str(), request, &surface));
  // A new process (here: the flags forgotten) reads other formats through the library.
  ResetPictureLibraryForTesting();
  ASSERT_TRUE(SimpleLoadPicFileSurface(directDraw, nullptr, png.c_str(), request, &surface));
  const SurfaceRows s = ReadSurface(surface, 16);
  surface->Release();
  EXPECT_NEAR(int((s.rows[100][100] >> 11) << 3), 0x80, 8);  // ImageMagick's gray is 128
}

TEST_F(PictureLoadTest, ContainerStreamsLoadThroughTheLibraryAndTheDecoder) {
  const std::string jpeg = Make("gfx.jpg", "640x480", "#40A040");
  std::ifstream in(jpeg, std::ios::binary);
  test::WriterStorage root;
  root.streams.push_back({"Gfx1.jpg", {std::istreambuf_iterator<char>(in), {}}, {}});
  const test::RjvImage image = test::RjvWriter::Write(root, nullptr);
  std::unique_ptr<RjvContainer> container;
  ASSERT_GE(RjvContainer::Open(RjvMemorySource(image.bytes), container), 0);
  test::FullScreen screen(16);
  ASSERT_TRUE(screen.ok());
  PicturePlacementRequest request;
  for (bool library : {false, true}) {
    SCOPED_TRACE(library);
    if (library) {
      test::RegisterPictureLibrary();
      ResetPictureLibraryForTesting();
    }
    IDirectDrawSurface* surface = nullptr;
    ASSERT_TRUE(SimpleLoadPicFileSurface(screen.Environment().directDraw, container.get(), "Gfx1.jpg", request,
                                         &surface));
    const SurfaceRows s = ReadSurface(surface, 16);
    surface->Release();
    EXPECT_NEAR(int(((s.rows[240][320] >> 5) & 63) << 2), 0xA0, 8);
    EXPECT_FALSE(SimpleLoadPicFileSurface(screen.Environment().directDraw, container.get(), "Gfx2.jpg", request,
                                          &surface));
  }
  EXPECT_GE(container->Close(), 0);
}

// The frame the load makes the way it always did: the whole picture decoded, placed, cropped,
// scaled and plotted.
// `throughLibrary` reads it with the library's whole load, else with the built-in decoder.
IDirectDrawSurface* FrameFromTheWholePicture(IDirectDraw* directDraw, const std::string& jpeg,
                                             const PicturePlacementRequest& request, bool throughLibrary = false) {
  Picture24 picture;
  if (throughLibrary ? LoadPicFile(jpeg.c_str(), picture) < 0 : !LoadJPEG(nullptr, jpeg.c_str(), picture))
    return nullptr;
  const double factor = ResolveScaleFactor(request.scaleFactor, picture.width, picture.height);
  const PlacementRect destination = PlacePicture(picture.width, picture.height, factor, request.offScreen,
                                                 request.horizontal, request.vertical);
  const PlacementRect source{0, double(picture.width), 0, double(picture.height)};
  const PlacementRect screen{0, kFrameWidth, 0, kFrameHeight};
  PicturePlacement placement;
  PlacementRect clippedDestination, clippedSource;
  IntRect destinationPixels, sourcePixels;
  IDirectDrawSurface* surface = nullptr;
  if (placement.MapAndClipRects(clippedDestination, clippedSource, destination, source, nullptr, &screen) &&
      placement.RoundRects(destinationPixels, sourcePixels, clippedDestination, clippedSource) &&
      CropAndScale24(picture, &sourcePixels, double(destinationPixels.width()) / sourcePixels.width(),
                     double(destinationPixels.height()) / sourcePixels.height()))
    BorderPlotSurface(directDraw, picture, destinationPixels.left, destinationPixels.top, request.backgroundColour,
                      request.displayBitsPerPixel, &surface);
  FreePicture(picture);
  return surface;
}

// A picture size with its placement on the frame, and how many blocks of picture memory loading
// it for play takes.
struct SizedPlacement {
  const char* size;
  double factor;
  bool offScreen;
  double horizontal, vertical;
  std::uint64_t blocks;
};

// Large pictures reduced onto the frame by the built-in decoder, which halves them while it
// decodes and makes the final pass as the halved rows come: the frame is the one the whole
// picture makes, byte for byte, whatever the sizes, crops and positions, the picture never takes
// its whole size in memory, and a halved load takes one block, the picture at its size on the
// frame (the halved picture is never made whole).
TEST_F(PictureLoadTest, DecoderHalvingWhileDecodingMakesTheFrameOfTheWholePicture) {
  const SizedPlacement cases[] = {
      {"3000x2000", 0, false, 0.5, 0.5, 1},    // fitted: two halving passes
      {"1601x1203", 0, false, 0.5, 0.5, 1},    // odd sizes, one pass
      {"2001x999", -1, false, 0.3, 0.5, 1},    // filled: the sides cropped away
      {"1333x2667", 0, false, 0.1, 0.5, 1},    // tall and odd
      {"2500x1701", 0.45, true, 0.3, 0.6, 1},  // partly outside the frame
      {"1500x1001", 0.3, false, 0.9, 0.2, 1},  // scaled down off the centre
      {"900x700", 0, false, 0.5, 0.5, 2},      // no halving: decoded whole, then scaled
  };
  // At 8 bits the colours are diffused within each picture; the dither of 15 and 16 bits goes on
  // from one picture to the next, so two loads never make the same bytes there.
  test::FullScreen screen(8);
  ASSERT_TRUE(screen.ok());
  IDirectDraw* directDraw = screen.Environment().directDraw;
  // No library here: the first load tells the engine so, and every load after it decodes itself.
  ResetPictureLibraryForTesting();
  for (const SizedPlacement& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string jpeg = (folder_ / (std::string(c.size) + ".jpg")).string();
    // A gradient with noise: every pixel differs from its neighbours.
    ASSERT_EQ(norv::test::run_tool({"convert", "-size", c.size, "gradient:#204080-#F0C020", "-seed", "3", "-attenuate",
                                    "0.4", "+noise", "Gaussian", "-quality", "90", jpeg}),
              0);
    const PicturePlacementRequest request = EightBitPlacement(c);
    IDirectDrawSurface* loaded = nullptr;
    const DibBlockCount before = DibBlocksAllocated();
    ASSERT_TRUE(SimpleLoadPicFileSurface(directDraw, nullptr, jpeg.c_str(), request, &loaded));
    const DibBlockCount after = DibBlocksAllocated();
    const SurfaceRows streamed = ReadSurface(loaded, 8);
    loaded->Release();
    IDirectDrawSurface* whole = FrameFromTheWholePicture(directDraw, jpeg, request);
    ASSERT_NE(whole, nullptr);
    const SurfaceRows expected = ReadSurface(whole, 8);
    whole->Release();
    ASSERT_EQ(streamed.rows.size(), expected.rows.size());
    for (std::size_t y = 0; y < expected.rows.size(); ++y) ASSERT_EQ(streamed.rows[y], expected.rows[y]) << "row " << y;
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(c.size, "%dx%d", &width, &height), 2);
    const std::uint64_t wholeBytes = std::uint64_t(DibStride(width, 24)) * std::uint64_t(height);
    if (width > 1280) {
      EXPECT_LT(after.bytes - before.bytes, wholeBytes / 2);
    }
    EXPECT_EQ(after.blocks - before.blocks, c.blocks);
  }
}

// A noisy gradient: every pixel differs from its neighbours. `extra` goes before the file name;
// `format` before the file name says which format to write.
void MakeNoisyPicture(const std::string& path, const std::string& size, const std::vector<std::string>& extra = {},
                      const std::string& format = "") {
  std::vector<std::string> command{"convert", "-size", size, "gradient:#204080-#F0C020", "-seed", "3",
                                   "-attenuate", "0.4", "+noise", "Gaussian", "-quality", "90"};
  command.insert(command.end(), extra.begin(), extra.end());
  command.push_back(format + path);
  ASSERT_EQ(norv::test::run_tool(command), 0);
}

std::vector<std::vector<std::uint32_t>> FrameRows(IDirectDrawSurface* surface) {
  if (!surface) return {};
  SurfaceRows rows = ReadSurface(surface, 8);
  surface->Release();
  return std::move(rows.rows);
}

// The frame a play load makes and the one the library's whole picture makes.
struct TwoFrames {
  bool loaded = false;
  std::vector<std::vector<std::uint32_t>> played, whole;
};

TwoFrames PlayAndWhole(IDirectDraw* directDraw, const std::string& file, const PicturePlacementRequest& request) {
  TwoFrames frames;
  IDirectDrawSurface* played = nullptr;
  frames.loaded = SimpleLoadPicFileSurface(directDraw, nullptr, file.c_str(), request, &played);
  frames.played = FrameRows(played);
  frames.whole = FrameRows(FrameFromTheWholePicture(directDraw, file, request, true));
  return frames;
}

// What the library's row load handed over.
class CountingRows final : public IPixvertRowSink {
 public:
  HRESULT Begin(LONG width, LONG height) override {
    width_ = width;
    row_.assign(std::size_t(width) * 3 * IPixvertRowSink::kMostRows, 0);
    begun = true;
    expected = height;
    return S_OK;
  }
  void Rows(LONG, LONG count, BYTE** rows) override {
    for (LONG i = 0; i < count; ++i) rows[i] = row_.data() + std::size_t(i) * std::size_t(width_) * 3;
  }
  void RowsDone(LONG first, LONG count) override {
    if (first == done) done += count;
  }
  bool begun = false;
  LONG expected = 0, done = 0;

 private:
  LONG width_ = 0;
  std::vector<BYTE> row_;
};

HRESULT LoadRowsThroughTheManager(const std::string& file, CountingRows& rows) {
  IPixvertRowLoad* rowLoad = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertRowLoad,
                                reinterpret_cast<void**>(&rowLoad));
  if (hr < 0) return hr;
  hr = rowLoad->LoadFileRows(file.c_str(), pixvert::PF_RGB24, &rows);
  rowLoad->Release();
  return hr;
}

// JPEG files loaded for play through the library come by rows, halved as they come: the frame is
// the one the library's whole picture makes, byte for byte, for colour and greyscale files,
// reduced, cropped, partly outside the frame or not scaled at all.
TEST_F(PictureLoadTest, LibraryRowsMakeTheFrameOfTheLibrarysWholePicture) {
  struct Case {
    const char* size;
    double factor;
    bool offScreen;
    double horizontal, vertical;
    bool grey;
  };
  const Case cases[] = {
      {"2400x1600", 0, false, 0.5, 0.5, false},    // fitted: two halving passes
      {"1601x1203", 0, false, 0.5, 0.5, false},    // odd sizes, one pass
      {"2001x999", -1, false, 0.3, 0.5, false},    // filled: the sides cropped away
      {"2500x1701", 0.45, true, 0.3, 0.6, false},  // partly outside the frame
      {"640x480", 0, false, 0.5, 0.5, false},      // no scaling at all
      {"1333x2667", 0, false, 0.1, 0.5, true},     // greyscale, tall and odd
      {"900x700", 0, false, 0.5, 0.5, true},       // greyscale, no halving
  };
  test::FullScreen screen(8);
  ASSERT_TRUE(screen.ok());
  test::RegisterPictureLibrary();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size) + (c.grey ? " grey" : ""));
    const std::string jpeg = (folder_ / (std::string(c.size) + (c.grey ? "g" : "") + ".jpg")).string();
    const std::vector<std::string> grey{"-colorspace", "Gray"};
    MakeNoisyPicture(jpeg, c.size, c.grey ? grey : std::vector<std::string>{});
    if (c.grey) {
      std::string mode;
      ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c",
                                      "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).mode)", jpeg},
                                     &mode),
                0);
      ASSERT_EQ(mode, "L\n");
    }
    CountingRows rows;
    ASSERT_EQ(LoadRowsThroughTheManager(jpeg, rows), S_OK);
    EXPECT_EQ(rows.done, rows.expected);
    const PicturePlacementRequest request = EightBitPlacement(c);
    const TwoFrames frames = PlayAndWhole(screen.Environment().directDraw, jpeg, request);
    ASSERT_TRUE(frames.loaded);
    ASSERT_EQ(frames.played.size(), 480u);
    ASSERT_EQ(frames.whole.size(), frames.played.size());
    for (std::size_t y = 0; y < frames.whole.size(); ++y) ASSERT_EQ(frames.played[y], frames.whole[y]) << "row " << y;
  }
}

// Where the library's dither stands, as a run of pixels near a step of the 15- and 16-bit levels
// shows it (each pixel's noise decides its level); the run is converted, so the dither moves on.
std::vector<std::uint8_t> DitherFingerprint() {
  std::vector<std::uint8_t> run(3 * 64, 0x7C);
  EXPECT_TRUE(Convert24To16Dithered(run, 64, 3 * 64, 1));
  return run;
}

// At 15 and 16 bits a picture scaled while it decodes has its rows dithered straight onto the
// frame, through the built-in decoder and the library's rows alike: the frame is the one the
// whole picture makes from the same point of the dither, byte for byte, no block of picture
// memory is taken, and the dither goes on from where converting the whole picture leaves it. A
// picture that needs no halving is still made whole and then scaled.
TEST_F(PictureLoadTest, HighColourLoadsDitherTheScaledRowsOntoTheFrameAsTheyCome) {
  const SizedPlacement cases[] = {
      {"3000x2000", 0, false, 0.5, 0.5, 0},    // fitted: two halving passes
      {"2001x999", -1, false, 0.3, 0.5, 0},    // filled: the sides cropped away
      {"2500x1701", 0.45, true, 0.3, 0.6, 0},  // partly outside the frame
      {"900x700", 0, false, 0.5, 0.5, 2},      // no halving: decoded whole, then scaled
  };
  for (const SizedPlacement& c : cases) MakeNoisyPicture((folder_ / (std::string(c.size) + ".jpg")).string(), c.size);
  for (bool throughLibrary : {false, true}) {
    // No library at first: the built-in decoder loads; then the library's rows do.
    if (throughLibrary) {
      test::RegisterPictureLibrary();
      ResetPictureLibraryForTesting();
    }
    for (int depth : {15, 16}) {
      test::FullScreen screen(depth);
      ASSERT_TRUE(screen.ok());
      IDirectDraw* directDraw = screen.Environment().directDraw;
      for (const SizedPlacement& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at " << depth << (throughLibrary ? " bits, library" : " bits"));
        const std::string jpeg = (folder_ / (std::string(c.size) + ".jpg")).string();
        PicturePlacementRequest request = EightBitPlacement(c);
        request.displayBitsPerPixel = depth;
        ResetDitherGeneratorForTesting();
        IDirectDrawSurface* loaded = nullptr;
        const DibBlockCount before = DibBlocksAllocated();
        ASSERT_TRUE(SimpleLoadPicFileSurface(directDraw, nullptr, jpeg.c_str(), request, &loaded));
        const DibBlockCount after = DibBlocksAllocated();
        const SurfaceRows streamed = ReadSurface(loaded, depth);
        loaded->Release();
        const std::vector<std::uint8_t> ditherAfterStreamed = DitherFingerprint();
        ResetDitherGeneratorForTesting();
        IDirectDrawSurface* whole = FrameFromTheWholePicture(directDraw, jpeg, request, throughLibrary);
        ASSERT_NE(whole, nullptr);
        const SurfaceRows expected = ReadSurface(whole, depth);
        whole->Release();
        ASSERT_EQ(streamed.rows.size(), expected.rows.size());
        for (std::size_t y = 0; y < expected.rows.size(); ++y)
          ASSERT_EQ(streamed.rows[y], expected.rows[y]) << "row " << y;
        EXPECT_EQ(ditherAfterStreamed, DitherFingerprint());
        EXPECT_EQ(after.blocks - before.blocks, c.blocks);
      }
    }
  }
}

// Files the library does not load by rows are refused before anything reaches the rows, and the
// play load reads them whole as it always did.
TEST_F(PictureLoadTest, LibraryFilesWithoutRowsPlayFromTheWholePicture) {
  test::FullScreen screen(8);
  ASSERT_TRUE(screen.ok());
  test::RegisterPictureLibrary();
  for (const char* name : {"noisy.bmp", "noisy.png"}) {
    SCOPED_TRACE(name);
    const std::string file = (folder_ / name).string();
    // A plain 24-bit BMP, as the library reads it.
    MakeNoisyPicture(file, "1601x1203", {"-type", "TrueColor"}, file.ends_with(".bmp") ? "BMP3:" : "");
    CountingRows rows;
    EXPECT_EQ(LoadRowsThroughTheManager(file, rows), PIXVERT_E_ROWS_NOT_OFFERED);
    EXPECT_FALSE(rows.begun);
    PicturePlacementRequest request;
    request.displayBitsPerPixel = 8;
    const TwoFrames frames = PlayAndWhole(screen.Environment().directDraw, file, request);
    ASSERT_TRUE(frames.loaded);
    ASSERT_EQ(frames.played.size(), 480u);
    EXPECT_EQ(frames.played, frames.whole);
  }
}

// A JPEG file the decoder gives up on: cut inside its header, nothing reaches the rows; with a
// second frame header after its data, every row has come before the decoder fails. Either way
// the row load fails and the play load shows no frame, as the whole load does. A file cut inside
// its data decodes as far as it goes, in both loads alike.
TEST_F(PictureLoadTest, BrokenJpegThroughTheLibrarysRowsFailsWithoutAFrame) {
  const std::string good = (folder_ / "good.jpg").string();
  MakeNoisyPicture(good, "1601x1203");
  std::ifstream in(good, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(bytes.size(), 4000u);
  ASSERT_EQ(std::uint8_t(bytes[bytes.size() - 2]), 0xFF);
  ASSERT_EQ(std::uint8_t(bytes[bytes.size() - 1]), 0xD9);
  std::vector<char> secondHeader(bytes.begin(), bytes.end() - 2);
  const char sof[] = {char(0xFF), char(0xC0), 0, 11, 8, 0, 16, 0, 16, 1, 1, 0x11, 0, char(0xFF), char(0xD9)};
  secondHeader.insert(secondHeader.end(), std::begin(sof), std::end(sof));
  struct Case {
    const char* name;
    std::vector<char> bytes;
    bool rowsBegin, allRows, loads;
  };
  const Case cases[] = {
      {"header-cut.jpg", {bytes.begin(), bytes.begin() + 100}, false, false, false},
      {"second-header.jpg", secondHeader, true, true, false},
      {"data-cut.jpg", {bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2)}, true, true, true},
  };
  test::FullScreen screen(8);
  ASSERT_TRUE(screen.ok());
  test::RegisterPictureLibrary();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (folder_ / c.name).string();
    std::ofstream(file, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
    CountingRows rows;
    const HRESULT hr = LoadRowsThroughTheManager(file, rows);
    EXPECT_EQ(hr >= 0, c.loads) << std::hex << hr;
    EXPECT_NE(hr, PIXVERT_E_ROWS_NOT_OFFERED);
    EXPECT_EQ(rows.begun, c.rowsBegin);
    EXPECT_EQ(rows.done == rows.expected && rows.begun, c.allRows);
    PicturePlacementRequest request;
    request.displayBitsPerPixel = 8;
    const TwoFrames frames = PlayAndWhole(screen.Environment().directDraw, file, request);
    EXPECT_EQ(frames.loaded, c.loads);
    EXPECT_EQ(frames.played.empty(), !c.loads);
    EXPECT_EQ(frames.played, frames.whole);
  }
}

// The process's peak of resident memory since `Reset`, from the system's own count.
class PeakMemory {
 public:
  bool Reset() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    if (!clear) return false;
    start_ = Resident("VmRSS:");
    return start_ > 0;
  }
  std::uint64_t GrowthBytes() const { return (Resident("VmHWM:") - start_) * 1024; }

 private:
  static std::uint64_t Resident(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size()));
    return 0;
  }
  std::uint64_t start_ = 0;
};

// A large JPEG loaded for play through the library never lies whole in memory: the process's
// resident memory grows by the whole picture when the library hands it over whole, and by less
// than half of it when it is played.
TEST_F(PictureLoadTest, PlayLoadThroughTheLibraryNeverHoldsTheWholePicture) {
  const std::string jpeg = (folder_ / "large.jpg").string();
  MakeNoisyPicture(jpeg, "3000x2000");
  test::FullScreen screen(16);
  ASSERT_TRUE(screen.ok());
  test::RegisterPictureLibrary();
  PicturePlacementRequest request;
  request.scaleFactor = 0;  // fitted, as a show plays a photograph
  IDirectDrawSurface* surface = nullptr;
  // Once first, so that the library, its tables and the frame's surfaces are in place.
  ASSERT_TRUE(SimpleLoadPicFileSurface(screen.Environment().directDraw, nullptr, jpeg.c_str(), request, &surface));
  surface->Release();
  const std::uint64_t wholeBytes = std::uint64_t(DibStride(3000, 24)) * 2000;
  PeakMemory peak;
  if (!peak.Reset()) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
  Picture24 whole;
  ASSERT_EQ(LoadPicFile(jpeg.c_str(), whole), S_OK);
  FreePicture(whole);
  EXPECT_GE(peak.GrowthBytes(), wholeBytes * 9 / 10);
  ASSERT_TRUE(peak.Reset());
  ASSERT_TRUE(SimpleLoadPicFileSurface(screen.Environment().directDraw, nullptr, jpeg.c_str(), request, &surface));
  const std::uint64_t played = peak.GrowthBytes();
  surface->Release();
  EXPECT_LT(played, wholeBytes / 2);
}

TEST_F(PictureLoadTest, IconOfTheScreenAtSixteenBitsOnly) {
  {
    test::FullScreen fifteen(15);
    ASSERT_TRUE(fifteen.ok());
    const fs::path none = folder_ / "none.bmp";
    EXPECT_FALSE(MakeIcon(fifteen.Environment().directDraw, fifteen.Environment().primary, 15,
                          none.string().c_str(), 80, 60));
    EXPECT_FALSE(fs::exists(none));
  }
  test::FullScreen screen(16);
  ASSERT_TRUE(screen.ok());
  const test::FullScreen& s = screen;
  // Show a frame of one 5-6-5 colour.
  IDirectDrawSurface* back = screen.Environment().backBuffer;
  ASSERT_EQ(SafeColourFill(back, RECT{0, 0, 640, 480}, 0x8410 | 0x001F), DD_OK);
  ASSERT_EQ(screen.Environment().primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  const fs::path icon = folder_ / "_picon.bmp";
  ASSERT_TRUE(MakeIcon(s.Environment().directDraw, s.Environment().primary, 16, icon.string().c_str(), 80, 60));
  std::string out;
  ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c",
                                  "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                                  "print(im.size[0], im.size[1], im.mode, *im.getpixel((40, 30)))",
                                  icon.string()},
                                 &out),
            0);
  // 0x841F: red 0x80, green 0x80, blue 0xF8.
  EXPECT_EQ(out, "80 60 RGB 128 128 248\n");
}

}  // namespace
}  // namespace vireo
