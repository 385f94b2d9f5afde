// Recording metafiles of both kinds: what the recording DCs store, the files they write, and
// the calls they refuse.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "gdi_test_util.h"
#include "kernel/files/path_map.h"
#include "norv/test_support.h"

using gdi_test::Canvas;

namespace {

// The colour a canvas pixel is expected to have where nothing was drawn.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A 4x2 24-bit bottom-up picture: bottom row red, green, blue, black; top row four greys.
struct Picture {
  // At 24 bits a row of four pixels is 12 bytes, already a multiple of four, so the rows have no
  // padding and the top row starts at byte 12.
  gdi_test::Info info = gdi_test::info(4, 2, 24);
  // Each pixel is stored blue, green, red, so 0, 0, 255 is red.
  std::vector<std::uint8_t> bits = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,
                                    32, 32, 32, 96, 96, 96, 160, 160, 160, 224, 224, 224};
  // Pixels as a top-down DIB section shows them.
  static std::uint32_t expected(int x, int y) {
    // Row 0 is the top of the picture, which is the second half of the stored bytes.
    static const std::uint32_t top[4] = {0x202020, 0x606060, 0xA0A0A0, 0xE0E0E0};
    static const std::uint32_t bottom[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000};
    return y == 0 ? top[x] : bottom[x];
  }
};

enum class Kind { wmf, emf };

// Without a file name the recording stays in memory. The enhanced kind gets no frame here, so its
// frame comes from the bounds of what is drawn.
HDC create(Kind kind, const char* file = nullptr) {
  return kind == Kind::wmf ? CreateMetaFileA(file) : CreateEnhMetaFileA(nullptr, file, nullptr, nullptr);
}

// Closes the recording and plays it into the whole canvas.
void close_and_play(Kind kind, HDC dc, Canvas& canvas) {
  // Only the enhanced kind takes a destination rectangle when it is played; the other kind is
  // fitted through the canvas mapping instead.
  RECT whole{0, 0, canvas.width, canvas.height};
  if (kind == Kind::wmf) {
    HMETAFILE mf = CloseMetaFile(dc);
    // A failed assertion leaves only this helper, so the calling test goes on to compare the
    // pixels of an unpainted canvas.
    ASSERT_NE(mf, nullptr);
    // The mapping mode has to come first, because viewport extents are ignored in the default
    // MM_TEXT mode. The recordings set only window extents, so this viewport decides the final
    // size: a 108x54 window lands on 16x8 pixels.
    SetMapMode(canvas.dc, MM_ANISOTROPIC);
    SetViewportExtEx(canvas.dc, canvas.width, canvas.height, nullptr);
    EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
    DeleteMetaFile(mf);
  } else {
    HENHMETAFILE mf = CloseEnhMetaFile(dc);
    ASSERT_NE(mf, nullptr);
    EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &whole));
    DeleteEnhMetaFile(mf);
  }
}

struct DrawCase {
  const char* name;
  std::function<bool(HDC, Picture&)> draw;  // answers whether the calls succeeded
  // Copies to the device keep their size in device pixels where the metafile's own mapping
  // applies; enhanced metafiles scale everything with their frame.
  bool metafile_scales = true;
};

const DrawCase kDrawCases[] = {
    {"stretched into an anisotropic window",
     [](HDC dc, Picture& p) {
       // The window is 27 times the picture in both directions, so a playback that ignored the
       // recorded extents would not give four pixels for each source pixel. The result of
       // StretchDIBits is the number of source lines, here 2.
       return SetMapMode(dc, MM_ANISOTROPIC) && SetWindowOrgEx(dc, 0, 0, nullptr) &&
              SetWindowExtEx(dc, 108, 54, nullptr) &&
              StretchDIBits(dc, 0, 0, 108, 54, 0, 0, 4, 2, p.bits.data(), p.info.get(), DIB_RGB_COLORS, SRCCOPY) == 2;
     }},
    {"copied to the device, all lines",
     [](HDC dc, Picture& p) {
       // The 4x2 window would be scaled by four on a 16x8 canvas, but SetDIBitsToDevice does not
       // scale, so an ordinary metafile still shows the picture 4x2 pixels large.
       return SetMapMode(dc, MM_ANISOTROPIC) && SetWindowExtEx(dc, 4, 2, nullptr) &&
              SetDIBitsToDevice(dc, 0, 0, 4, 2, 0, 0, 0, 2, p.bits.data(), p.info.get(), DIB_RGB_COLORS) == 2;
     },
     false},
    {"copied to the device a band at a time",
     [](HDC dc, Picture& p) {
       return SetMapMode(dc, MM_ANISOTROPIC) && SetWindowExtEx(dc, 4, 2, nullptr) &&
              SetDIBitsToDevice(dc, 0, 0, 4, 2, 0, 0, 0, 1, p.bits.data(), p.info.get(), DIB_RGB_COLORS) == 1 &&
              SetDIBitsToDevice(dc, 0, 0, 4, 2, 0, 0, 1, 1, p.bits.data() + 12, p.info.get(), DIB_RGB_COLORS) == 1;
     },
     false},
};

TEST(GdiMetafileRecorder, RecordedPicturesPlayBackTheirPixels) {
  for (Kind kind : {Kind::wmf, Kind::emf}) {
    for (const auto& c : kDrawCases) {
      SCOPED_TRACE(std::string(kind == Kind::wmf ? "metafile: " : "enhanced metafile: ") + c.name);
      // Played four times the picture's size: the metafile's window, or the enhanced
      // metafile's frame (the bounds of what was drawn), fills the canvas.
      HDC dc = create(kind);
      ASSERT_NE(dc, nullptr);
      EXPECT_EQ(GetObjectType(dc), kind == Kind::wmf ? OBJ_METADC : OBJ_ENHMETADC);
      Picture picture;
      EXPECT_TRUE(c.draw(dc, picture));
      Canvas canvas(16, 8);
      // This uses up the recording DC, so it must come after all the recorded calls.
      close_and_play(kind, dc, canvas);
      // Four for each case but the device copies in an ordinary metafile, which stay at one canvas
      // pixel for each picture pixel.
      const int scale = kind == Kind::emf || c.metafile_scales ? 4 : 1;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
          // At scale 4 the picture fills the canvas, and pixel (5, 6) comes from picture pixel (1,
          // 1), green. At scale 1 only the upper left 4x2 pixels are inside and the rest must
          // still be white.
          bool inside = x < 4 * scale && y < 2 * scale;
          EXPECT_EQ(canvas.at(x, y), inside ? Picture::expected(x / scale, y / scale) : kWhite) << "at " << x << "," << y;
        }
      }
    }
  }
}

TEST(GdiMetafileRecorder, EnhancedHeaderKeepsBoundsFrameAndDescription) {
  Picture p;
  // The frame is in hundredths of a millimetre, so this one is 10 by 5 mm and has nothing to do
  // with the size of the drawing.
  RECT frame{0, 0, 1000, 500};
  // The literal adds its own final zero to the one written, which gives the double zero that ends
  // the description.
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &frame, "maker\0picture\0");
  ASSERT_NE(dc, nullptr);
  // Read while the recording DC is still open; closing it ends the handle's use.
  const int screen_pixels = GetDeviceCaps(dc, HORZRES), screen_mm = GetDeviceCaps(dc, HORZSIZE);
  SetDIBitsToDevice(dc, 10, 20, 4, 2, 0, 0, 0, 2, p.bits.data(), p.info.get(), DIB_RGB_COLORS);
  HENHMETAFILE mf = CloseEnhMetaFile(dc);
  ASSERT_NE(mf, nullptr);
  ENHMETAHEADER h{};
  ASSERT_EQ(GetEnhMetaFileHeader(mf, sizeof h, &h), sizeof h);
  EXPECT_EQ(h.rclBounds.left, 10);
  EXPECT_EQ(h.rclBounds.top, 20);
  // The bounds include their last pixel: 10 + 4 - 1 = 13 across and 20 + 2 - 1 = 21 down.
  EXPECT_EQ(h.rclBounds.right, 13);
  EXPECT_EQ(h.rclBounds.bottom, 21);
  EXPECT_EQ(h.rclFrame.right, 1000);
  EXPECT_EQ(h.rclFrame.bottom, 500);
  EXPECT_EQ(h.szlDevice.cx, screen_pixels);
  EXPECT_EQ(h.szlMillimeters.cx, screen_mm);
  // Counted in characters with all zeros: 5 + 1 for the first name, 7 + 1 for the second, and 1
  // for the closing zero.
  EXPECT_EQ(h.nDescription, 15u);
  // A call without a buffer only answers the size; the second call fills the bytes.
  std::vector<BYTE> bytes(GetEnhMetaFileBits(mf, 0, nullptr));
  GetEnhMetaFileBits(mf, static_cast<UINT>(bytes.size()), bytes.data());
  EXPECT_EQ(bytes.size(), h.nBytes);
  // The offset is in bytes from the start of the header, and the text is stored as UTF-16 although
  // it was passed to the A function.
  std::u16string description(reinterpret_cast<const char16_t*>(bytes.data() + h.offDescription), 15);
  EXPECT_EQ(description, std::u16string(u"maker\0picture\0\0", 15));
  DeleteEnhMetaFile(mf);

  // Without a frame, the frame covers what was drawn, in hundredths of a millimetre.
  dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  SetDIBitsToDevice(dc, 0, 0, 4, 2, 0, 0, 0, 2, p.bits.data(), p.info.get(), DIB_RGB_COLORS);
  mf = CloseEnhMetaFile(dc);
  ASSERT_NE(mf, nullptr);
  GetEnhMetaFileHeader(mf, sizeof h, &h);
  EXPECT_EQ(h.rclFrame.left, 0);
  // The right edge is taken after the fourth pixel, not at the inclusive bound 3. On a screen of
  // 1280 pixels and 320 mm that would be 4 * 320 * 100 / 1280 = 100.
  EXPECT_EQ(h.rclFrame.right, static_cast<LONG>(std::lround(4.0 * screen_mm * 100 / screen_pixels)));
  DeleteEnhMetaFile(mf);
}

TEST(GdiMetafileRecorder, FilesAreWrittenWhenClosedAndReadBack) {
  // The listing at the end compares the complete contents of this folder, so nothing else may be
  // written into it.
  auto folder = norv::test::fresh_dir("recorded");
  Picture p;
  for (Kind kind : {Kind::wmf, Kind::emf}) {
    SCOPED_TRACE(kind == Kind::wmf ? "metafile" : "enhanced metafile");
    auto path = folder / (kind == Kind::wmf ? "picture.wmf" : "picture.emf");
    // The GDI calls take the Windows form of the path, while the streams below open the same file
    // by its host path.
    std::string name = norv::platform::to_windows_path(path);
    // The temporary stream is closed at the end of this statement, before the recording starts.
    std::ofstream(path) << "an older file is replaced";
    HDC dc = create(kind, name.c_str());
    ASSERT_NE(dc, nullptr);
    StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, p.bits.data(), p.info.get(), DIB_RGB_COLORS, SRCCOPY);
    std::ifstream in;
    std::string written;
    if (kind == Kind::wmf) {
      HMETAFILE mf = CloseMetaFile(dc);
      ASSERT_NE(mf, nullptr);
      std::string bytes(GetMetaFileBitsEx(mf, 0, nullptr), '\0');
      GetMetaFileBitsEx(mf, static_cast<UINT>(bytes.size()), bytes.data());
      in.open(path, std::ios::binary);
      written.assign(std::istreambuf_iterator<char>(in), {});
      // The file must hold the same bytes as the metafile in memory, with nothing in front or
      // behind.
      EXPECT_EQ(written, bytes);
      DeleteMetaFile(mf);
      // The first handle is already deleted, so this one has to be loaded by name.
      HMETAFILE again = GetMetaFileA(name.c_str());
      EXPECT_NE(again, nullptr);
      DeleteMetaFile(again);
    } else {
      HENHMETAFILE mf = CloseEnhMetaFile(dc);
      ASSERT_NE(mf, nullptr);
      std::string bytes(GetEnhMetaFileBits(mf, 0, nullptr), '\0');
      GetEnhMetaFileBits(mf, static_cast<UINT>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data()));
      in.open(path, std::ios::binary);
      written.assign(std::istreambuf_iterator<char>(in), {});
      EXPECT_EQ(written, bytes);
      DeleteEnhMetaFile(mf);
      HENHMETAFILE again = GetEnhMetaFileA(name.c_str());
      EXPECT_NE(again, nullptr);
      DeleteEnhMetaFile(again);
    }
    // Two empty strings would also have compared equal above.
    EXPECT_FALSE(written.empty());
  }
  // No temporary file is left beside them, also from a recording that is dropped unclosed.
  std::string dropped = norv::platform::to_windows_path(folder / "dropped.wmf");
  HDC dc = CreateMetaFileA(dropped.c_str());
  ASSERT_NE(dc, nullptr);
  // Deleting the DC instead of closing it abandons the recording, so dropped.wmf must not appear
  // in the listing.
  EXPECT_TRUE(DeleteDC(dc));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"picture.emf", "picture.wmf"}));

  std::string missing = norv::platform::to_windows_path(folder / "no such folder" / "picture.wmf");
  // A path that cannot be written is reported when the recording is created, not first when it is
  // closed.
  EXPECT_EQ(CreateMetaFileA(missing.c_str()), nullptr);
  EXPECT_EQ(CreateEnhMetaFileA(nullptr, missing.c_str(), nullptr, nullptr), nullptr);
}

TEST(GdiMetafileRecorder, CallsTheFormatCannotHoldAreRefused) {
  Picture p;
  HDC wmf = CreateMetaFileA(nullptr);
  ASSERT_NE(wmf, nullptr);
  // 16-bit coordinates: a value beyond them would be stored as a different one.
  EXPECT_FALSE(SetWindowExtEx(wmf, 40000, 100, nullptr));
  EXPECT_FALSE(SetViewportOrgEx(wmf, -40000, 0, nullptr));
  EXPECT_EQ(StretchDIBits(wmf, 0, 0, 54202, 100, 0, 0, 4, 2, p.bits.data(), p.info.get(), DIB_RGB_COLORS, SRCCOPY), 0);
  // The two ends of the signed 16-bit range are still accepted.
  EXPECT_TRUE(SetWindowExtEx(wmf, 32767, -32768, nullptr));
  // Only DIBs with their own colours are stored.
  EXPECT_EQ(StretchDIBits(wmf, 0, 0, 4, 2, 0, 0, 4, 2, p.bits.data(), p.info.get(), DIB_PAL_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(wmf, 0, 0, 4, 2, 0, 0, 4, 2, nullptr, p.info.get(), DIB_RGB_COLORS, SRCCOPY), 0);
  // A recording DC is closed only by the call of its own kind.
  EXPECT_EQ(CloseEnhMetaFile(wmf), nullptr);
  HMETAFILE mf = CloseMetaFile(wmf);
  EXPECT_NE(mf, nullptr);
  // The first close ended the DC, so its handle cannot give a second metafile.
  EXPECT_EQ(CloseMetaFile(wmf), nullptr);
  DeleteMetaFile(mf);
  Canvas canvas(4, 4);
  // An ordinary drawing DC is not a recording, so neither call closes it.
  EXPECT_EQ(CloseMetaFile(canvas.dc), nullptr);
  EXPECT_EQ(CloseEnhMetaFile(canvas.dc), nullptr);
  EXPECT_EQ(canvas.at(0, 0), kWhite);
}

}  // namespace
