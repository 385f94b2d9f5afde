// Enhanced metafiles: loading, refusing broken files, and playing records into a DIB section.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gdi_test_util.h"
#include "gdi/playback_budget.h"
#include "kernel/files/path_map.h"
#include "norv/test_support.h"

using gdi_test::Canvas;

namespace {

// Records hold floats as raw 32-bit words. Copying the bytes keeps the pattern, so 1.0f becomes
// 0x3F800000, where a cast would give 1.
std::uint32_t bits_of(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}

// Builds enhanced metafiles record by record, as a program that writes them would. The
// reference device has 4 pixels to the millimetre and the frame is 16 x 16 of its pixels, so
// that playing into (0, 0, 16, 16) draws one to one.
class Emf {
 public:
  // Appends one record: type, total size in bytes, the words, then the tail padded with zeros to a
  // multiple of four. The size includes the 8 bytes of type and size, so a record of four words
  // has size 24. Returning the object lets calls be chained in playing order.
  Emf& rec(std::uint32_t type, const std::vector<std::uint32_t>& words, const std::string& tail = {}) {
    std::string r;
    put(r, type);
    put(r, static_cast<std::uint32_t>(8 + words.size() * 4 + (tail.size() + 3) / 4 * 4));
    for (auto w : words) put(r, w);
    r += tail;
    // Must round up just as the size field does; otherwise the reader would look for the next
    // record at the wrong offset.
    r.resize((r.size() + 3) / 4 * 4, '\0');
    records_ += r;
    ++count_;
    return *this;
  }
  Emf& brush(std::uint32_t slot, COLORREF c) { return rec(39, {slot, BS_SOLID, c, 0}); }
  // The pen's width is stored as a point, of which only x counts, so a zero y stands between the
  // width and the colour.
  Emf& pen(std::uint32_t slot, COLORREF c, int width = 0) {
    return rec(38, {slot, PS_SOLID, static_cast<std::uint32_t>(width), 0, c});
  }
  Emf& select(std::uint32_t slot) { return rec(37, {slot}); }
  // The high bit marks a stock object; without it the number is a slot of the metafile's own
  // handle table.
  Emf& stock(int index) { return select(0x80000000u | static_cast<std::uint32_t>(index)); }
  Emf& rect(int l, int t, int r, int b) { return rec(43, u({l, t, r, b})); }
  // A record whose fixed part is followed by a DIB: the offsets of header and bits are
  // patched into the words at `offsets_at` (header offset, header size, bits offset, bits size).
  Emf& with_dib(std::uint32_t type, std::vector<std::uint32_t> words, std::size_t offsets_at,
                const std::string& header, const std::string& bits) {
    // Offsets count from the start of the record, and the tail begins after the 8-byte head and
    // the words. With 18 words the header lands at 80 and, being 40 bytes long, puts the bits at
    // 120.
    auto base = static_cast<std::uint32_t>(8 + words.size() * 4);
    words[offsets_at] = base;
    words[offsets_at + 1] = static_cast<std::uint32_t>(header.size());
    words[offsets_at + 2] = base + static_cast<std::uint32_t>(header.size());
    words[offsets_at + 3] = static_cast<std::uint32_t>(bits.size());
    return rec(type, words, header + bits);
  }

  // Lets records carry negative values: -1 becomes 0xFFFFFFFF. A negative constant written
  // straight into a list of unsigned words would be rejected as narrowing.
  static std::vector<std::uint32_t> u(std::initializer_list<int> v) {
    return std::vector<std::uint32_t>(v.begin(), v.end());
  }

  // Puts the 108-byte header in front of the collected records and the end record behind them. It
  // is const and computes sizes and counts afresh, so it may be called at any point while records
  // are being added.
  std::string bytes(int frame_px = 16, std::uint16_t handles = 8) const {
    std::string h;
    put(h, 1);
    put(h, 108);
    for (int v : {0, 0, frame_px - 1, frame_px - 1}) put(h, static_cast<std::uint32_t>(v));  // bounds
    // One pixel is a quarter of a millimetre, or 25 units of 0.01 mm. The default 16 pixels make
    // 400 units, that is 4 mm.
    for (int v : {0, 0, frame_px * 25, frame_px * 25}) put(h, static_cast<std::uint32_t>(v));  // frame, 0.01 mm
    put(h, ENHMETA_SIGNATURE);
    put(h, 0x10000);
    std::string eof;
    // The end record repeats its own size, 20, in its last word.
    for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) put(eof, v);
    put(h, static_cast<std::uint32_t>(108 + records_.size() + eof.size()));
    // The header and the end record count too, although neither goes through rec().
    put(h, static_cast<std::uint32_t>(count_ + 2));
    // The handle count is 16 bits wide and shares its word with a reserved half that stays zero.
    // Slot 0 belongs to the metafile itself, so the default of 8 leaves slots 1 to 7 for objects.
    put(h, handles);  // handles, reserved
    for (int k = 0; k < 3; ++k) put(h, 0);  // description, palette
    // The reference device has 1600 x 1200 pixels on 400 x 300 mm, which gives the 4 pixels per
    // millimetre. The last two header words repeat the size in micrometres and have to agree with
    // it.
    for (int v : {1600, 1200, 400, 300}) put(h, static_cast<std::uint32_t>(v));
    for (int k = 0; k < 3; ++k) put(h, 0);  // pixel format, OpenGL
    put(h, 400000);
    put(h, 300000);
    return h + records_ + eof;
  }

 private:
  // Writes the lowest byte first, as the format requires, whatever the byte order of the host.
  static void put(std::string& s, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  }
  std::string records_;
  int count_ = 0;
};

// Returns null when the bytes are refused. Otherwise the caller owns the handle and has to pass it
// to DeleteEnhMetaFile.
HENHMETAFILE from_bytes(const std::string& bytes) {
  return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
}

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);
// COLORREF keeps red in the low byte, while canvas pixels are compared as 0xRRGGBB. This swaps the
// two ends, turning RGB(255, 0, 0) from 0x0000FF into 0xFF0000.
constexpr std::uint32_t px(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A 2x2 24-bit bottom-up DIB: bottom row red, green; top row blue, white.
const std::string kDibHeader = [] {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 2;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 24;
  return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}();
// The explicit length is needed because the data contains zero bytes, where a plain C string would
// end. Each row is 6 bytes of pixels and 2 of padding.
const std::string kDibBits("\x00\x00\xFF\x00\xFF\x00\x00\x00\xFF\x00\x00\xFF\xFF\xFF\x00\x00", 16);

// Packs each pair into one word with x in the low half, so (1, 12) becomes 0x000C0001. Going
// through 16 bits keeps negative values intact. The list must hold an even number of values, since
// the loop reads two at a time.
std::vector<std::uint32_t> points16(std::initializer_list<int> xy) {
  std::vector<std::uint32_t> out;
  auto it = xy.begin();
  while (it != xy.end()) {
    auto x = static_cast<std::uint16_t>(*it++);
    auto y = static_cast<std::uint16_t>(*it++);
    out.push_back(x | (static_cast<std::uint32_t>(y) << 16));
  }
  return out;
}

// Record words: bounds, then the rest.
std::vector<std::uint32_t> bounded(std::vector<std::uint32_t> rest) {
  // The bounds are left at zero, and the records are still expected to draw.
  std::vector<std::uint32_t> w = {0, 0, 0, 0};
  w.insert(w.end(), rest.begin(), rest.end());
  return w;
}

// A pixel of the played result and the 0xRRGGBB value it must have.
struct Probe {
  int x, y;
  std::uint32_t expected;
};

// One metafile to build and the pixels to check after playing it. Most probes come in pairs, one
// inside the shape and one just outside, so that a shape that is missing or too large is noticed.
struct DrawCase {
  const char* name;
  std::function<void(Emf&)> build;
  std::vector<Probe> probes;
  // The default equals the frame size and plays one to one; 32 doubles every coordinate.
  int target = 16;  // the played rectangle's side
};

// The record types are given as numbers, and the words after them follow each record's fixed
// layout. The table is built on first use and shared from then on.
const std::vector<DrawCase>& draw_cases() {
  static const std::vector<DrawCase> cases = {
      {"rectangle with pen and brush", [](Emf& e) { e.brush(1, kRed).select(1).rect(2, 2, 10, 8); },
       {{2, 2, kBlack}, {9, 7, kBlack}, {5, 5, px(kRed)}, {10, 8, kWhite}}},
      {"stock objects", [](Emf& e) { e.stock(BLACK_BRUSH).stock(NULL_PEN).rect(0, 0, 8, 8); },
       {{3, 3, kBlack}, {9, 9, kWhite}}},
      {"coloured pen line",
       [](Emf& e) { e.pen(1, kGreen).select(1).rec(27, {3, 0}).rec(54, {3, 8}); },
       {{3, 4, px(kGreen)}, {3, 8, kWhite}}},
      {"polyline of 32-bit points",
       [](Emf& e) { e.rec(4, bounded({3, 0, 0, 5, 0, 5, 5})); },
       {{3, 0, kBlack}, {5, 3, kBlack}, {3, 3, kWhite}}},
      {"polygon of 16-bit points filled",
       [](Emf& e) {
         auto w = bounded({4});
         auto p = points16({1, 1, 12, 1, 12, 12, 1, 12});
         w.insert(w.end(), p.begin(), p.end());
         e.brush(1, kBlue).select(1).rec(86, w);
       },
       {{6, 6, px(kBlue)}, {1, 1, kBlack}, {14, 14, kWhite}}},
      {"poly-polygon leaves its hole open",
       [](Emf& e) {
         // The words are two polygons, eight points in total, then four points for each polygon.
         // The points of both follow as a single run.
         auto w = bounded({2, 8, 4, 4});
         auto p = points16({1, 1, 15, 1, 15, 15, 1, 15, 5, 5, 11, 5, 11, 11, 5, 11});
         w.insert(w.end(), p.begin(), p.end());
         e.brush(1, kBlue).select(1).rec(91, w);
       },
       {{3, 3, px(kBlue)}, {8, 8, kWhite}, {1, 8, kBlack}}},
      {"ellipse", [](Emf& e) { e.brush(1, kGreen).select(1).rec(42, Emf::u({1, 1, 15, 15})); },
       {{8, 8, px(kGreen)}, {1, 1, kWhite}, {14, 14, kWhite}}},
      {"round rectangle keeps its corners clear",
       [](Emf& e) { e.brush(1, kRed).select(1).rec(44, Emf::u({0, 0, 15, 15, 8, 8})); },
       {{7, 7, px(kRed)}, {0, 0, kWhite}, {14, 14, kWhite}, {7, 0, kBlack}}},
      {"pie fills one quarter",
       [](Emf& e) { e.brush(1, kBlue).select(1).rec(47, Emf::u({0, 0, 16, 16, 16, 8, 8, 0})); },
       {{11, 4, px(kBlue)}, {4, 11, kWhite}, {4, 4, kWhite}}},
      {"clockwise arc direction takes the other three quarters",
       [](Emf& e) { e.rec(57, {2}).brush(1, kBlue).select(1).rec(47, Emf::u({0, 0, 16, 16, 16, 8, 8, 0})); },
       {{11, 4, kWhite}, {4, 11, px(kBlue)}, {4, 4, px(kBlue)}}},
      {"anisotropic mapping scales the window onto the viewport",
       [](Emf& e) {
         // A window of 100 units maps onto 16 pixels, so the rectangle's edge at 50 lands on pixel
         // 8.
         e.rec(17, {MM_ANISOTROPIC}).rec(9, {100, 100}).rec(11, {16, 16});
         e.brush(1, kRed).select(1).stock(NULL_PEN).rect(0, 0, 50, 50);
       },
       {{3, 3, px(kRed)}, {9, 9, kWhite}}},
      {"window and viewport origins move the drawing",
       [](Emf& e) {
         // The origins add up: logical 0 maps to 0 - (-2) + 2 = 4 and logical 4 to 8. Without a
         // pen the last column and row are left out, so the fill ends at 6.
         e.rec(10, Emf::u({-2, -2})).rec(12, {2, 2});
         e.brush(1, kRed).select(1).stock(NULL_PEN).rect(0, 0, 4, 4);
       },
       {{3, 3, kWhite}, {4, 4, px(kRed)}, {6, 6, px(kRed)}, {7, 7, kWhite}}},
      {"world transform scales and moves",
       [](Emf& e) {
         // The matrix gives x' = 2x + 4 and y' = 2y, so the square covers x from 4 to 12 and y
         // from 0 to 8. Without a pen the fill stops one device pixel short, at (10, 6).
         e.rec(35, {bits_of(2), 0, 0, bits_of(2), bits_of(4), bits_of(0)});
         e.brush(1, kRed).select(1).stock(NULL_PEN).rect(0, 0, 4, 4);
       },
       {{3, 3, kWhite}, {4, 0, px(kRed)}, {10, 6, px(kRed)}, {11, 7, kWhite}}},
      {"frame fills the played rectangle",
       [](Emf& e) { e.brush(1, kRed).select(1).stock(NULL_PEN).rect(8, 8, 16, 16); },
       {{15, 15, kWhite}, {16, 16, px(kRed)}, {30, 30, px(kRed)}},
       32},
      {"restored state drops the brush selected after the save",
       [](Emf& e) { e.brush(1, kRed).rec(33, {}).select(1).rec(34, Emf::u({-1})).rect(2, 2, 10, 10); },
       {{5, 5, kWhite}, {2, 2, kBlack}}},
      {"restored state brings the mapping back",
       [](Emf& e) {
         // The viewport origin moves after the save and is undone by the restore, so the rectangle
         // is drawn at (0, 0) and not at (8, 8).
         e.rec(33, {}).rec(12, {8, 8}).rec(34, Emf::u({-1}));
         e.stock(BLACK_BRUSH).rect(0, 0, 4, 4);
       },
       {{2, 2, kBlack}, {10, 10, kWhite}}},
      {"clip rectangle limits the drawing",
       [](Emf& e) { e.rec(30, {0, 0, 6, 6}).brush(1, kRed).select(1).stock(NULL_PEN).rect(0, 0, 16, 16); },
       {{3, 3, px(kRed)}, {8, 8, kWhite}}},
      {"clip region from reference pixels",
       [](Emf& e) {
         // Region data is a header with the rectangle count, the byte size of the rectangles and
         // the bounds, followed by the rectangles themselves: here one of 16 bytes.
         RGNDATAHEADER h{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 1, 16, {8, 8, 16, 16}};
         std::string data(reinterpret_cast<const char*>(&h), sizeof h);
         RECT r{8, 8, 16, 16};
         data.append(reinterpret_cast<const char*>(&r), sizeof r);
         e.rec(75, {static_cast<std::uint32_t>(data.size()), RGN_COPY}, data);
         e.stock(BLACK_BRUSH).rect(0, 0, 16, 16);
       },
       {{4, 4, kWhite}, {12, 12, kBlack}}},
      {"clip path",
       [](Emf& e) {
         // The lines between the begin and end records are collected into the path and not drawn.
         // The path has to be closed and ended before it can be made the clip region.
         e.rec(59, {}).rec(27, {4, 4}).rec(54, {12, 4}).rec(54, {12, 12}).rec(54, {4, 12}).rec(61, {}).rec(60, {});
         e.rec(67, {RGN_COPY}).stock(BLACK_BRUSH).rect(0, 0, 16, 16);
       },
       {{2, 2, kWhite}, {5, 5, kBlack}, {10, 10, kBlack}, {13, 13, kWhite}}},
      {"region filled with a brush of the table, then painted with the DC's",
       [](Emf& e) {
         auto region = [](RECT r) {
           RGNDATAHEADER h{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 1, 16, r};
           std::string data(reinterpret_cast<const char*>(&h), sizeof h);
           data.append(reinterpret_cast<const char*>(&r), sizeof r);
           return data;
         };
         std::string left = region({0, 0, 8, 16}), right = region({8, 0, 16, 8});
         // This record names its brush by slot, so the brush is used without having been selected.
         e.brush(1, kGreen).rec(71, {0, 0, 0, 0, static_cast<std::uint32_t>(left.size()), 1}, left);
         // This one has no slot word and paints with the brush selected in the DC, which is
         // therefore set to black first.
         e.stock(BLACK_BRUSH).rec(74, {0, 0, 0, 0, static_cast<std::uint32_t>(right.size())}, right);
       },
       {{3, 12, px(kGreen)}, {12, 3, kBlack}, {12, 12, kWhite}}},
      {"deleted slot can be filled again",
       [](Emf& e) { e.brush(1, kRed).rec(40, {1}).brush(1, kGreen).select(1).rect(0, 0, 8, 8); },
       {{4, 4, px(kGreen)}}},
      {"unknown records are skipped", [](Emf& e) { e.rec(0x999, {1, 2, 3}).rect(0, 0, 4, 4); }, {{0, 0, kBlack}}},
      {"filled path",
       [](Emf& e) {
         e.stock(BLACK_BRUSH).stock(NULL_PEN).rec(59, {}).rec(27, {2, 2}).rec(54, {14, 2}).rec(54, {14, 14});
         // Nothing is painted until this last record fills the finished path with the brush
         // selected at that time.
         e.rec(54, {2, 14}).rec(61, {}).rec(60, {}).rec(62, bounded({}));
       },
       {{8, 8, kBlack}, {1, 1, kWhite}, {15, 15, kWhite}}},
      {"stroked path of Bezier curves",
       [](Emf& e) {
         // A curve from (0, 8) bulging up through the top towards (16, 8).
         auto w = bounded({3});
         // The curve starts at the current point, so three points complete it. Halfway along, y is
         // (8 - 9 - 9 + 8) / 8 = -0.25 and x is 8, which is why the probe looks at (8, 0).
         auto p = points16({0, -3, 16, -3, 16, 8});
         w.insert(w.end(), p.begin(), p.end());
         e.rec(59, {}).rec(27, {0, 8}).rec(88, w).rec(60, {}).rec(64, bounded({}));
       },
       {{8, 0, kBlack}, {8, 8, kWhite}, {8, 12, kWhite}}},
      {"stretched bitmap",
       [](Emf& e) {
         // After the bounds come the destination position, the source position and size, the four
         // DIB words to be patched, the colour use, the operation and the destination size. Four
         // bounds and six words put the patched ones at index 10. Each source pixel becomes a 4 x
         // 4 block.
         std::vector<std::uint32_t> w = bounded({0, 0, 0, 0, 2, 2, 0, 0, 0, 0, DIB_RGB_COLORS, SRCCOPY, 8, 8});
         e.with_dib(81, w, 10, kDibHeader, kDibBits);
       },
       {{1, 1, px(kBlue)}, {6, 1, kWhite}, {1, 6, px(kRed)}, {6, 6, px(kGreen)}, {9, 9, kWhite}}},
      {"bitmap copied to the device",
       [](Emf& e) {
         // This layout ends in the first scan line and the number of scan lines instead of an
         // operation and a destination size, and the pixels are copied unscaled.
         std::vector<std::uint32_t> w = bounded({3, 3, 0, 0, 2, 2, 0, 0, 0, 0, DIB_RGB_COLORS, 0, 2});
         e.with_dib(80, w, 10, kDibHeader, kDibBits);
       },
       {{3, 3, px(kBlue)}, {4, 3, kWhite}, {3, 4, px(kRed)}, {4, 4, px(kGreen)}, {5, 5, kWhite}}},
      {"block transfer of the top half of a bitmap, stretched",
       [](Emf& e) {
         // Six of the words are the source's world transform, here the identity. They push the DIB
         // words back to index 19. The final 2, 1 takes only the top row of the source, so blue
         // and white fill the 8 x 4 target.
         std::vector<std::uint32_t> w = bounded({0, 0, 8, 4, SRCCOPY, 0, 0, bits_of(1), 0, 0, bits_of(1), 0, 0,
                                                 0xFFFFFF, DIB_RGB_COLORS, 0, 0, 0, 0, 2, 1});
         e.with_dib(77, w, 19, kDibHeader, kDibBits);
       },
       {{1, 1, px(kBlue)}, {6, 2, kWhite}, {1, 5, kWhite}}},
      {"block transfer without a bitmap paints the brush",
       [](Emf& e) {
         // With all DIB offsets and sizes zero there is no source, which is enough for PATCOPY, as
         // it uses only the brush.
         std::vector<std::uint32_t> w = bounded({2, 2, 4, 4, PATCOPY, 0, 0, bits_of(1), 0, 0, bits_of(1), 0, 0,
                                                 0, 0, 0, 0, 0, 0});
         e.brush(1, kGreen).select(1).rec(76, w);
       },
       {{3, 3, px(kGreen)}, {6, 6, kWhite}}},
      {"pixel", [](Emf& e) { e.rec(15, {6, 5, kRed}); }, {{6, 5, px(kRed)}, {5, 5, kWhite}}},
  };
  return cases;
}

TEST(GdiEnhMetafile, RecordsDrawIntoADibSection) {
  for (const auto& c : draw_cases()) {
    SCOPED_TRACE(c.name);
    // Each case gets its own metafile and canvas, so neither objects nor pixels carry over.
    Emf e;
    c.build(e);
    HENHMETAFILE mf = from_bytes(e.bytes());
    ASSERT_NE(mf, nullptr);
    Canvas canvas(c.target, c.target);
    RECT target{0, 0, c.target, c.target};
    EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &target));
    for (const auto& p : c.probes) EXPECT_EQ(canvas.at(p.x, p.y), p.expected) << "at " << p.x << "," << p.y;
    EXPECT_TRUE(DeleteEnhMetaFile(mf));
  }
}

TEST(GdiEnhMetafile, WideTextIsDrawnInTheTextColourNearItsPosition) {
  // The slot, then the start of the font description: the negative height asks for a character
  // height of 14 instead of a cell height, and 700 is a bold weight.
  std::vector<std::uint32_t> font = {1, static_cast<std::uint32_t>(-14), 0, 0, 0, 700, 0};
  std::u16string face = u"Arial";
  // The face name is a fixed field of 32 UTF-16 units, so it is padded with zeros to the full 64
  // bytes.
  face.resize(32);
  std::string face_bytes(reinterpret_cast<const char*>(face.data()), 64);
  std::u16string text = u"H\u00c9";
  std::string text_bytes(reinterpret_cast<const char*>(text.data()), 4);
  // Bounds, graphics mode, scales, then the text record: reference, count, offset, options,
  // rectangle, advances offset; the string follows at offset 76.
  std::vector<std::uint32_t> words = bounded({GM_COMPATIBLE, bits_of(1), bits_of(1), 20, 4, 2, 76, 0, 0, 0, 0, 0, 0});
  Emf e;
  // The order counts: the font, the text colour and the background mode all have to be in force
  // before the text record plays.
  e.rec(82, font, face_bytes).select(1).rec(24, {kRed}).rec(18, {TRANSPARENT}).rec(84, words, text_bytes);
  // The frame is enlarged to 48 pixels to match the target, which keeps the text at one to one.
  HENHMETAFILE mf = from_bytes(e.bytes(48));
  ASSERT_NE(mf, nullptr);
  Canvas canvas(48, 48);
  RECT target{0, 0, 48, 48};
  ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &target));
  gdi_test::expect_ink_only_inside(canvas, {20, 0, 44, 22}, 0x00FFFF, 10);
  DeleteEnhMetaFile(mf);
}

// Beyond its budget of pixel writes (a share of the surface's area) a playback skips the rest
// of the records and says so in one line of the debug log.
TEST(GdiEnhMetafile, PlayingStopsOnceItsDrawingBudgetIsSpent) {
  constexpr int kSide = 400;
  Emf e;
  e.stock(NULL_PEN).brush(1, kRed).select(1);
  // The 16-pixel frame is stretched to 400, a factor of 25, so a 17-unit rectangle overshoots the
  // surface and repaints all of it. Each record costs about one write per surface pixel, and the
  // loop runs a few rounds past the budget.
  for (long long k = 0; k < norv::gdi::kPlaybackWorkPerPixel + 4; ++k) e.rect(0, 0, 17, 17);
  // At this scale one unit still covers pixel (4, 4), so the pixel would turn blue if the record
  // were played.
  e.brush(2, kBlue).select(2).rect(0, 0, 1, 1);
  HENHMETAFILE mf = from_bytes(e.bytes());
  ASSERT_NE(mf, nullptr);
  Canvas canvas(kSide, kSide);
  RECT target{0, 0, kSide, kSide};
  std::ifstream log_before(norv::test::root() / "debug.log");
  // The log may already hold lines from elsewhere. Remembering its content lets the check look
  // only at what this playback appended.
  const std::string before(std::istreambuf_iterator<char>(log_before), {});
  // Running out of budget still counts as success for the caller.
  EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &target));
  EXPECT_EQ(canvas.at(4, 4), px(kRed)) << "the last rectangle was skipped";
  std::ifstream log_after(norv::test::root() / "debug.log");
  const std::string logged = std::string(std::istreambuf_iterator<char>(log_after), {}).substr(before.size());
  EXPECT_NE(logged.find("enhanced metafile: drawing stopped after"), std::string::npos) << logged;
  DeleteEnhMetaFile(mf);
}

TEST(GdiEnhMetafile, PlayingLeavesTheCallersStateAsItWas) {
  Emf e;
  // These records change the mapping, the brush and the clip region, all of which must be undone
  // when playback ends.
  e.rec(17, {MM_ANISOTROPIC}).rec(9, {10, 10}).brush(1, kRed).select(1).rec(30, {0, 0, 2, 2});
  e.rec(33, {}).rec(33, {}).rec(34, Emf::u({-5})).rec(34, {1});  // beyond the records' own saves; then the first
  HENHMETAFILE mf = from_bytes(e.bytes());
  ASSERT_NE(mf, nullptr);
  Canvas canvas(16, 16);
  SetMapMode(canvas.dc, MM_TEXT);
  HGDIOBJ brush = GetCurrentObject(canvas.dc, OBJ_BRUSH);
  // The caller's own save is the one at risk: the restores in the records must not reach it.
  int before = SaveDC(canvas.dc);
  RECT target{0, 0, 16, 16};
  EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &target));
  EXPECT_EQ(GetMapMode(canvas.dc), MM_TEXT);
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), brush);
  // The next level is exactly one higher, so the records' unmatched saves are gone and the
  // caller's save is still there.
  EXPECT_EQ(SaveDC(canvas.dc), before + 1);
  RECT clip{};
  // The clip box is the whole surface again, not the 2 x 2 units set by the records.
  EXPECT_EQ(GetClipBox(canvas.dc, &clip), SIMPLEREGION);
  EXPECT_EQ(clip.right, 16);
  EXPECT_FALSE(PlayEnhMetaFile(canvas.dc, mf, nullptr));
  EXPECT_FALSE(PlayEnhMetaFile(canvas.dc, nullptr, &target));
  EXPECT_TRUE(DeleteEnhMetaFile(mf));
  // The first deletion ended the handle, so a second one has to fail.
  EXPECT_FALSE(DeleteEnhMetaFile(mf));
}

TEST(GdiEnhMetafile, BrokenFilesAreRefused) {
  // The layout the offsets below rely on: header at 0, one 24-byte rectangle record at 108, the
  // 20-byte end record at 132, and 152 bytes in all.
  std::string good = Emf().rect(0, 0, 4, 4).bytes();
  // Overwrites bytes in place and keeps the length, so each case breaks only the field it names.
  auto with = [&](std::size_t at, std::string bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Offset 40 is the signature and 112 the size field of the first record. Strings with zero bytes
  // are given explicit lengths so that they are not cut short. The false sizes are 4096 and 256,
  // both beyond the 152 bytes present, and 106 and 25, which are not multiples of four.
  const Case cases[] = {
      {"empty", ""},
      {"shorter than a header", good.substr(0, 87)},
      {"not a header record", with(0, std::string("\x02\x00", 2))},
      {"no signature", with(40, "WMF ")},
      {"header larger than the file", with(4, std::string("\x00\x10\x00\x00", 4))},
      {"header size not a multiple of four", with(4, std::string("\x6A\x00", 2))},
      {"no end record", good.substr(0, good.size() - 20)},
      {"end record cut short", good.substr(0, good.size() - 4)},
      {"record of zero size", with(112, std::string("\x00\x00\x00\x00", 4))},
      {"record size not a multiple of four", with(112, std::string("\x19\x00\x00\x00", 4))},
      {"record longer than the file", with(112, std::string("\x00\x01\x00\x00", 4))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(from_bytes(c.bytes), nullptr);
  }
  // The unchanged bytes must load; otherwise the refusals above could come from a mistake in the
  // builder.
  EXPECT_NE(from_bytes(good), nullptr);
  EXPECT_EQ(SetEnhMetaFileBits(0, nullptr), nullptr);
}

TEST(GdiEnhMetafile, RecordsWhoseCountsOverrunThemAreSkipped) {
  struct Case {
    const char* name;
    std::function<void(Emf&)> build;
  };
  // These files are well formed as a whole, so they load. Only the counts, offsets or slots inside
  // one record are wrong, and that has to be caught during playback.
  const Case cases[] = {
      {"polygon count past the record", [](Emf& e) { e.rec(86, bounded({1000, 0x00010001})); }},
      {"huge polygon count", [](Emf& e) { e.rec(3, bounded({0xFFFFFFFF, 1, 1})); }},
      {"poly-polygon counts past the points", [](Emf& e) { e.rec(91, bounded({2, 2, 30000, 30000, 1, 1})); }},
      {"poly-polygon count past the record", [](Emf& e) { e.rec(91, bounded({0x40000000, 2, 1, 1})); }},
      {"text past the record", [](Emf& e) { e.rec(84, bounded({1, 0, 0, 0, 0, 400, 76, 0, 0, 0, 0, 0, 0})); }},
      {"text offset past the record",
       [](Emf& e) { e.rec(84, bounded({1, 0, 0, 0, 0, 1, 0xFFFFFFF0, 0, 0, 0, 0, 0, 0})); }},
      {"rectangle cut short", [](Emf& e) { e.rec(43, {15, 15}); }},
      {"select of a missing object", [](Emf& e) { e.select(40).select(3).select(0x80000000u | 99); }},
      {"object outside the table", [](Emf& e) { e.brush(9000, kRed).brush(0, kRed); }},
      {"bitmap bigger than its record",
       [](Emf& e) {
         std::string header = kDibHeader;
         // Byte 8 is the low byte of the height. Sixty-four rows of 8 bytes would need 512 bytes,
         // while the record supplies 16.
         header[8] = 0x40;  // height 64
         std::vector<std::uint32_t> w = bounded({0, 0, 0, 0, 2, 2, 0, 0, 0, 0, DIB_RGB_COLORS, SRCCOPY, 16, 16});
         e.with_dib(81, w, 10, header, kDibBits);
       }},
      {"bitmap offsets past the record",
       [](Emf& e) {
         // The bits offset 0xFFFFFFF0 plus the size 16 wraps to 0 in 32 bits, so a check that
         // simply adds the two would accept it.
         e.rec(81, bounded({0, 0, 0, 0, 2, 2, 0xFFFFFF00, 40, 0xFFFFFFF0, 16, DIB_RGB_COLORS, SRCCOPY, 16, 16}));
       }},
      {"region counts past the record",
       [](Emf& e) {
         // Announces 1000 rectangles, but the data ends right after the header.
         RGNDATAHEADER h{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 1000, 0, {0, 0, 1, 1}};
         std::string data(reinterpret_cast<const char*>(&h), sizeof h);
         e.rec(75, {static_cast<std::uint32_t>(data.size()), RGN_COPY}, data);
       }},
      {"degenerate world transform", [](Emf& e) { e.rec(35, {0, 0, 0, 0, 0, 0}); }},
      {"restore without a save", [](Emf& e) { e.rec(34, Emf::u({-1})).rec(34, {1}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Emf e;
    c.build(e);
    // A valid rectangle follows every bad record. It shows that playback went on and that the bad
    // record left the pen and mapping usable.
    e.rect(0, 0, 4, 4);
    HENHMETAFILE mf = from_bytes(e.bytes());
    ASSERT_NE(mf, nullptr);
    Canvas canvas(16, 16);
    RECT target{0, 0, 16, 16};
    EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &target));
    EXPECT_EQ(canvas.at(8, 8), kWhite);
    EXPECT_EQ(canvas.at(0, 0), kBlack) << "the records after it are still played";
    DeleteEnhMetaFile(mf);
  }
}

TEST(GdiEnhMetafile, FilesLoadWithTheirHeaderAndBytes) {
  auto folder = norv::test::fresh_dir("emf");
  Emf e;
  e.brush(1, kBlue).select(1).rect(0, 0, 8, 8);
  std::string bytes = e.bytes();
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // before it is opened below.
  std::ofstream(folder / "picture.emf", std::ios::binary) << bytes << "trailing bytes are dropped";
  HENHMETAFILE mf = GetEnhMetaFileA(norv::platform::to_windows_path(folder / "picture.emf").c_str());
  ASSERT_NE(mf, nullptr);
  ENHMETAHEADER header{};
  // Without a buffer the call returns the size needed; the next one passes that size and gets the
  // header.
  EXPECT_EQ(GetEnhMetaFileHeader(mf, 0, nullptr), sizeof header);
  EXPECT_EQ(GetEnhMetaFileHeader(mf, sizeof header, &header), sizeof header);
  // Sixteen pixels at 25 units of 0.01 mm each, as written by bytes().
  EXPECT_EQ(header.rclFrame.right, 400);
  EXPECT_EQ(header.szlDevice.cx, 1600);
  ASSERT_EQ(GetEnhMetaFileBits(mf, 0, nullptr), bytes.size());
  std::string copy(bytes.size(), '\0');
  // A buffer too small for the whole metafile yields 0 instead of a partial copy.
  EXPECT_EQ(GetEnhMetaFileBits(mf, 10, reinterpret_cast<BYTE*>(copy.data())), 0u);
  EXPECT_EQ(GetEnhMetaFileBits(mf, static_cast<UINT>(copy.size()), reinterpret_cast<BYTE*>(copy.data())), bytes.size());
  EXPECT_EQ(copy, bytes);
  Canvas canvas(16, 16);
  RECT target{0, 0, 16, 16};
  EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &target));
  EXPECT_EQ(canvas.at(4, 4), px(kBlue));
  DeleteEnhMetaFile(mf);
  // Cutting at 120 bytes keeps the 108-byte header and ends 12 bytes into the first record, so the
  // file opens but has to be refused.
  std::ofstream(folder / "broken.emf", std::ios::binary) << bytes.substr(0, 120);
  EXPECT_EQ(GetEnhMetaFileA(norv::platform::to_windows_path(folder / "broken.emf").c_str()), nullptr);
  EXPECT_EQ(GetEnhMetaFileA(norv::platform::to_windows_path(folder / "missing.emf").c_str()), nullptr);
}

}  // namespace
