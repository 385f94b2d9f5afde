// Windows metafiles: loading, refusing broken files, and playing records into a DIB section.
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>

#include "gdi_test_util.h"
#include "gdi/playback_budget.h"
#include "kernel/files/path_map.h"
#include "norv/test_support.h"

using gdi_test::Canvas;

namespace {

// Builds metafiles record by record, as a program that writes them would.
class Writer {
 public:
  // The words go out in file order, which for most records is the reverse of the parameter order
  // of the matching GDI call.
  Writer& record(std::uint16_t function, std::initializer_list<int> words) {
    return raw(function, std::vector<int>(words));
  }
  Writer& raw(std::uint16_t function, const std::vector<int>& words, const std::string& bytes = {}) {
    // Record sizes count 16-bit words and include the record's own header: two words of size and
    // one of function. A rectangle with four parameters is 7 words; trailing bytes are rounded up
    // to a full word.
    std::size_t size = 3 + words.size() + (bytes.size() + 1) / 2;
    put32(static_cast<std::uint32_t>(size));
    put16(function);
    // The cast keeps the low 16 bits, so negative values are stored in two's complement: -14
    // becomes 0xFFF2.
    for (int w : words) put16(static_cast<std::uint16_t>(w));
    records_ += bytes;
    // Pads an odd byte count to match the rounding in the size; without it the next record would
    // start one byte early.
    if (bytes.size() % 2) records_.push_back('\0');
    return *this;
  }
  // The colour is split low word first: kGreen, 0x00FF00, is stored as 0xFF00 and 0. The counter
  // is raised because each created object takes the next slot of the player's table.
  Writer& pen(COLORREF c, int width = 1) {
    ++objects_;
    return raw(0x02FA, {0, width, 0, static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16)});
  }
  // The zeros are a solid style and no hatch. Like a pen, the brush takes a slot, so pens and
  // brushes share one numbering.
  Writer& brush(COLORREF c) {
    ++objects_;
    return raw(0x02FC, {0, static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16), 0});
  }
  // The index is the slot in creation order, counted from 0 over all kinds of objects.
  Writer& select(int index) { return record(0x012D, {index}); }
  // A record that creates an object, so that later slots are counted.
  Writer& create(std::uint16_t function, const std::vector<int>& words) {
    ++objects_;
    return raw(function, words);
  }
  Writer& no_pen() { return select_stock_null_pen(); }
  // Stored bottom, right, top, left: rect(2, 2, 10, 8) writes 8, 10, 2, 2.
  Writer& rect(int l, int t, int r, int b) { return record(0x041B, {b, r, t, l}); }

  // The metafile bytes, with the placeable header in front when asked.
  std::string bytes(bool placeable = false) const {
    // Works on a copy, so the same Writer can be asked for its bytes several times and in both
    // forms.
    std::string body = records_;
    Writer tail;
    // The end record is only a header: three words long, function 0. The loader refuses a file
    // without it.
    tail.put32(3);
    tail.put16(0);
    body += tail.records_;
    Writer head;
    // Type 1, then the header's own length of 9 words, then the version. BrokenFilesAreRefused
    // overwrites these at byte offsets 0, 2 and 4.
    head.put16(1);
    head.put16(9);
    head.put16(0x0300);
    // The size of the whole file in words, header included. One rectangle and the end record are
    // 14 + 6 bytes, so (18 + 20) / 2 = 19.
    head.put32(static_cast<std::uint32_t>((18 + body.size()) / 2));
    head.put16(16);  // object table
    head.put32(0);
    head.put16(0);
    std::string out = head.records_ + body;
    if (!placeable) return out;
    Writer p;
    p.put32(PLACEABLE_METAFILE_KEY);
    p.put16(0);
    // The bounding box, 0, 0 to 16, 16, followed by the units per inch. The placeable header comes
    // to 22 bytes, the length at which one of the broken cases cuts.
    for (int v : {0, 0, 16, 16, 1440}) p.put16(static_cast<std::uint16_t>(v));
    p.put32(0);
    p.put16(0);  // checksum, which readers do not rely on
    return p.records_ + out;
  }

 private:
  // A null pen in the next free slot (the cases never delete before asking for one).
  Writer& select_stock_null_pen() {
    // The count before the increment is the slot the pen will get. This holds only while no slot
    // was freed, because the player gives a freed slot to the next object.
    int slot = objects_++;
    return raw(0x02FA, {PS_NULL, 0, 0, 0, 0}).select(slot);
  }
  // Low byte first, whatever the byte order of the host.
  void put16(std::uint16_t v) {
    records_.push_back(static_cast<char>(v & 0xFF));
    records_.push_back(static_cast<char>(v >> 8));
  }
  void put32(std::uint32_t v) {
    put16(static_cast<std::uint16_t>(v & 0xFFFF));
    put16(static_cast<std::uint16_t>(v >> 16));
  }
  std::string records_;
  // Objects created so far. Records written through raw() or record() do not raise it, so a
  // creating record sent that way leaves later slot numbers short by one.
  int objects_ = 0;
};

// Answers null when the bytes are refused. Otherwise the caller has to delete the handle.
HMETAFILE from_bytes(const std::string& bytes) {
  return SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
}

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);
// DIB section pixels are 0xRRGGBB.
constexpr std::uint32_t px(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// One canvas pixel and the colour it must have after playing. Probes just outside a shape check
// that it ends where it should.
struct Probe {
  int x, y;
  std::uint32_t expected;
};

struct DrawCase {
  const char* name;
  std::function<void(Writer&)> build;
  std::vector<Probe> probes;
};

// A 2x2 24-bit bottom-up DIB: bottom row red, green; top row blue, white.
std::vector<int> two_by_two_dib_words() {
  // Builds a 40-byte header and two rows of 8 bytes, 56 bytes in all, and returns them as 28 words
  // ready to follow a record's parameters.
  std::string b;
  auto put16 = [&](int v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto put32 = [&](std::uint32_t v) {
    put16(static_cast<int>(v & 0xFFFF));
    put16(static_cast<int>(v >> 16));
  };
  put32(40);
  put32(2);
  put32(2);
  put16(1);
  put16(24);
  // The remaining header fields, from compression to the colour counts. Zero compression means
  // plain uncompressed rows.
  for (int k = 0; k < 6; ++k) put32(0);
  // Pixels are blue, green, red. Two of them take 6 bytes, and rows are padded to a multiple of
  // four, hence the two zeros after each pair.
  const unsigned char rows[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  b.append(reinterpret_cast<const char*>(rows), sizeof rows);
  std::vector<int> words;
  // Packs byte pairs low byte first, so that Writer::raw writes the original bytes again. The
  // length is even, so the second byte of a pair exists.
  for (std::size_t k = 0; k < b.size(); k += 2)
    words.push_back(static_cast<unsigned char>(b[k]) | (static_cast<unsigned char>(b[k + 1]) << 8));
  return words;
}

// Record parameters followed by the 2x2 DIB.
std::vector<int> with_dib(std::vector<int> words) {
  auto dib = two_by_two_dib_words();
  words.insert(words.end(), dib.begin(), dib.end());
  return words;
}

const std::vector<DrawCase>& draw_cases() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<DrawCase> cases = {
      {"rectangle with pen and brush", [](Writer& w) { w.brush(kRed).select(0).rect(2, 2, 10, 8); },
       {{2, 2, kBlack}, {9, 7, kBlack}, {5, 5, px(kRed)}, {10, 8, kWhite}}},
      {"line leaves its end point", [](Writer& w) { w.record(0x0214, {1, 1}).record(0x0213, {1, 10}); },
       {{1, 1, kBlack}, {9, 1, kBlack}, {10, 1, kWhite}}},
      {"coloured pen", [](Writer& w) { w.pen(kGreen).select(0).record(0x0214, {3, 0}).record(0x0213, {3, 8}); },
       {{4, 3, px(kGreen)}}},
      {"polyline", [](Writer& w) { w.record(0x0325, {3, 0, 0, 5, 0, 5, 5}); },
       {{3, 0, kBlack}, {5, 3, kBlack}, {3, 3, kWhite}}},
      {"polygon filled", [](Writer& w) { w.brush(kBlue).select(0).record(0x0324, {4, 1, 1, 12, 1, 12, 12, 1, 12}); },
       {{6, 6, px(kBlue)}, {1, 1, kBlack}, {14, 14, kWhite}}},
      {"ellipse", [](Writer& w) { w.brush(kGreen).select(0).record(0x0418, {15, 15, 1, 1}); },
       {{8, 8, px(kGreen)}, {1, 1, kWhite}, {14, 14, kWhite}}},
      {"round rectangle keeps its corners clear",
       [](Writer& w) { w.brush(kRed).select(0).record(0x061C, {8, 8, 15, 15, 0, 0}); },
       {{7, 7, px(kRed)}, {0, 0, kWhite}, {14, 14, kWhite}, {7, 0, kBlack}, {7, 14, kBlack}, {7, 15, kWhite}}},
      {"pie fills one quarter",
       // Counterclockwise from the right-hand radius to the top one: the upper right quarter.
       [](Writer& w) { w.brush(kBlue).select(0).record(0x081A, {0, 8, 8, 16, 16, 16, 0, 0}); },
       {{11, 4, px(kBlue)}, {4, 11, kWhite}, {4, 4, kWhite}}},
      {"anisotropic mapping scales the window onto the viewport",
       [](Writer& w) {
         // The extents are stored y before x, and the mapping mode precedes them because MM_TEXT
         // ignores extents. A window of 100 on a viewport of 16 turns the 50-unit rectangle into 8
         // pixels.
         w.record(0x0103, {MM_ANISOTROPIC}).record(0x020C, {100, 100}).record(0x020E, {16, 16});
         w.brush(kRed).select(0).no_pen().rect(0, 0, 50, 50);
       },
       {{3, 3, px(kRed)}, {9, 9, kWhite}}},
      {"window and viewport origins move the drawing",
       [](Writer& w) {
         // Logical 0 lands on device 0 - (-2) + 2 = 4, so the rectangle starts at pixel 4 and its
         // fill ends at pixel 6.
         w.record(0x020B, {-2, -2}).record(0x020D, {2, 2});
         w.brush(kRed).select(0).no_pen().rect(0, 0, 4, 4);
       },
              // Without a pen the fill keeps off the right column and bottom row, as rectangles do.
       {{3, 3, kWhite}, {4, 4, px(kRed)}, {6, 6, px(kRed)}, {7, 7, kWhite}}},
      {"restored state drops the brush selected after the save",
       [](Writer& w) { w.brush(kRed).record(0x001E, {}).select(0).record(0x0127, {-1}).rect(2, 2, 10, 10); },
       {{5, 5, kWhite}, {2, 2, kBlack}}},
      {"clip rectangle limits the drawing",
       [](Writer& w) { w.record(0x0416, {6, 6, 0, 0}).brush(kRed).select(0).no_pen().rect(0, 0, 16, 16); },
       {{3, 3, px(kRed)}, {8, 8, kWhite}}},
      {"deleted slot is reused by the next object",
       [](Writer& w) { w.brush(kRed).brush(kBlue).record(0x01F0, {0}).brush(kGreen).select(0).rect(0, 0, 8, 8); },
       {{4, 4, px(kGreen)}}},
      {"objects the player does not make still take their slot",
       [](Writer& w) { w.raw(0x06FF, {0, 0, 0, 0, 0}).brush(kRed).select(1).select(0).rect(0, 0, 8, 8); },
       {{4, 4, px(kRed)}}},
      {"unknown records are skipped", [](Writer& w) { w.record(0x0999, {1, 2, 3}).rect(0, 0, 4, 4); },
       {{0, 0, kBlack}}},
      {"poly-polygon leaves its hole open",
       [](Writer& w) {
         // Two polygons of four points each. Both run in the same direction, so the hole stays
         // open only under the default alternate fill; a winding fill would cover it.
         w.brush(kBlue).select(0).raw(0x0538, {2, 4, 4, 1, 1, 15, 1, 15, 15, 1, 15, 5, 5, 11, 5, 11, 11, 5, 11});
       },
       {{3, 3, px(kBlue)}, {8, 8, kWhite}, {1, 8, kBlack}}},
      {"pixel", [](Writer& w) { w.raw(0x041F, {0x00FF, 0, 5, 6}); }, {{6, 5, px(kRed)}, {5, 5, kWhite}}},
      {"stretched bitmap",
       [](Writer& w) { w.raw(0x0F43, with_dib({0x0020, 0x00CC, DIB_RGB_COLORS, 2, 2, 0, 0, 8, 8, 0, 0})); },
       {{1, 1, px(kBlue)}, {6, 1, kWhite}, {1, 6, px(kRed)}, {6, 6, px(kGreen)}, {9, 9, kWhite}}},
      {"bitmap copied to the device",
       [](Writer& w) { w.raw(0x0D33, with_dib({DIB_RGB_COLORS, 2, 0, 0, 0, 2, 2, 3, 3})); },
       {{3, 3, px(kBlue)}, {4, 3, kWhite}, {3, 4, px(kRed)}, {4, 4, px(kGreen)}, {5, 5, kWhite}}},
      {"bitmap pattern brush tiles from the origin",
       [](Writer& w) {
         // The 2x2 pattern repeats from pixel (0, 0): (3, 3) shows pattern pixel (1, 1), green,
         // and (6, 4) shows pattern pixel (0, 0), blue.
         w.create(0x0142, with_dib({5 /* DIB pattern */, DIB_RGB_COLORS})).select(0).no_pen().rect(0, 0, 9, 9);
       },
       {{0, 0, px(kBlue)}, {1, 0, kWhite}, {0, 1, px(kRed)}, {3, 3, px(kGreen)}, {6, 4, px(kBlue)}}},
  };
  return cases;
}

TEST(GdiMetafile, RecordsDrawIntoADibSection) {
  for (const auto& c : draw_cases()) {
    SCOPED_TRACE(c.name);
    Writer w;
    c.build(w);
    for (bool placeable : {false, true}) {
      HMETAFILE mf = from_bytes(w.bytes(placeable));
      ASSERT_NE(mf, nullptr);
      // A new canvas for each playback, so the second form cannot pass on pixels left by the
      // first.
      Canvas canvas(16, 16);
      EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
      for (const auto& p : c.probes) {
        EXPECT_EQ(canvas.at(p.x, p.y), p.expected) << "at " << p.x << "," << p.y;
      }
      EXPECT_TRUE(DeleteMetaFile(mf));
    }
  }
}

// Packs text as a metafile stores it, first character in the low byte: "HI" becomes 0x4948. An odd
// last character is paired with a zero.
std::vector<int> words_of(const std::string& text) {
  std::vector<int> words;
  for (std::size_t k = 0; k < text.size(); k += 2)
    words.push_back(static_cast<unsigned char>(text[k]) |
                    (k + 1 < text.size() ? static_cast<unsigned char>(text[k + 1]) << 8 : 0));
  return words;
}

TEST(GdiMetafile, TextIsDrawnInTheTextColourNearItsPosition) {
  // Height, width, escapement, orientation, weight, then eight flag bytes and the face name.
  std::vector<int> font = {-14, 0, 0, 0, 700, 0, 0, 0, 0};
  // The face name is filled up with zeros to its fixed 32 bytes, 16 words.
  for (int w : words_of(std::string("Arial") + std::string(27, '\0'))) font.push_back(w);
  std::vector<int> text = {2};
  for (int w : words_of("HI")) text.push_back(w);
  text.push_back(4);  // y
  text.push_back(20);  // x
  for (std::uint16_t function : {std::uint16_t{0x0521}, std::uint16_t{0x0A32}}) {
    SCOPED_TRACE(function);
    Writer w;
    // The text colour is red, low word first. The transparent background mode keeps the text from
    // painting a box behind its letters.
    w.raw(0x02FB, font).select(0).raw(0x0209, {0x00FF, 0}).record(0x0102, {TRANSPARENT});
    // The two text records order their words differently: 0x0521 has the count, the string, then y
    // and x, while 0x0A32 starts with y, x, the count and the options and ends with the string.
    if (function == 0x0521) {
      w.raw(function, text);
    } else {
      std::vector<int> ext = {4, 20, 2, 0};
      for (int k : words_of("HI")) ext.push_back(k);
      w.raw(function, ext);
    }
    HMETAFILE mf = from_bytes(w.bytes());
    ASSERT_NE(mf, nullptr);
    Canvas canvas(48, 24);
    ASSERT_TRUE(PlayMetaFile(canvas.dc, mf));
    gdi_test::expect_ink_only_inside(canvas, {20, 4, 44, 22}, 0x00FFFF, 10);
    DeleteMetaFile(mf);
  }
}

TEST(GdiMetafile, PlayingLeavesTheCallersStateAsItWas) {
  Writer w;
  // Changes the mapping, the window extents and the brush without restoring them, so that only the
  // player can put the caller's values back.
  w.record(0x0103, {MM_ANISOTROPIC}).record(0x020C, {10, 10}).brush(kRed).select(0);
  w.record(0x001E, {}).record(0x001E, {});
  w.record(0x0127, {-5}).record(0x0127, {1});  // beyond the records' own saves; then the first
  w.rect(0, 0, 4, 4);
  HMETAFILE mf = from_bytes(w.bytes());
  ASSERT_NE(mf, nullptr);
  Canvas canvas(16, 16);
  SetMapMode(canvas.dc, MM_TEXT);
  HGDIOBJ brush = GetCurrentObject(canvas.dc, OBJ_BRUSH);
  // SaveDC answers the new depth of the save stack, which serves as a marker for the check after
  // playing.
  int before = SaveDC(canvas.dc);
  EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
  EXPECT_EQ(GetMapMode(canvas.dc), MM_TEXT);
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), brush);
  // One more than before shows that the playback neither left saves of its own behind nor took
  // away the caller's.
  EXPECT_EQ(SaveDC(canvas.dc), before + 1);
  EXPECT_FALSE(PlayMetaFile(canvas.dc, nullptr));
  EXPECT_TRUE(DeleteMetaFile(mf));
  // The first deletion ended the handle, so a second one and a later playback both fail.
  EXPECT_FALSE(DeleteMetaFile(mf));
  EXPECT_FALSE(PlayMetaFile(canvas.dc, mf));
}

// Reads the whole log as it stands now. If the file does not exist yet, the result is empty.
std::string debug_log() {
  std::ifstream in(norv::test::root() / "debug.log");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A playback may write each pixel of its surface a few times over; a file that asks for more
// (here whole-surface rectangles, over and over) has the rest of its records skipped, with one
// line in the debug log. Within the budget the file is drawn whole.
TEST(GdiMetafile, PlayingStopsOnceItsDrawingBudgetIsSpent) {
  constexpr int kSide = 400;  // large enough that the budget follows the surface's area
  // Each rectangle writes each pixel of the surface once, so the number of rectangles is the work
  // per pixel. The distance of four on both sides keeps the small blue rectangle from deciding the
  // outcome.
  for (long long rectangles : {norv::gdi::kPlaybackWorkPerPixel - 4, norv::gdi::kPlaybackWorkPerPixel + 4}) {
    SCOPED_TRACE(rectangles);
    Writer w;
    // Slot 0 is the null pen and slot 1 the red brush, so the blue brush created later is slot 2.
    w.no_pen().brush(kRed).select(1);
    // Without a pen the fill leaves out the right column and bottom row, so the extra unit is
    // needed to reach pixel 399.
    for (long long k = 0; k < rectangles; ++k) w.rect(0, 0, kSide + 1, kSide + 1);
    w.brush(kBlue).select(2).rect(0, 0, 8, 8);
    HMETAFILE mf = from_bytes(w.bytes());
    ASSERT_NE(mf, nullptr);
    Canvas canvas(kSide, kSide);
    const std::string before = debug_log();
    EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
    // Cuts away what was logged before this playback. This relies on the log only growing.
    const std::string logged = debug_log().substr(before.size());
    const bool within = rectangles < norv::gdi::kPlaybackWorkPerPixel;
    // The blue rectangle is the last record, so it shows only if the playback was not stopped
    // before it.
    EXPECT_EQ(canvas.at(4, 4), within ? px(kBlue) : px(kRed));
    EXPECT_EQ(canvas.at(kSide - 1, kSide - 1), px(kRed));
    EXPECT_EQ(count_of(logged, "metafile: drawing stopped after"), within ? 0u : 1u) << logged;
    // The budget ends with the playback: the DC draws freely afterwards.
    const RECT whole{0, 0, kSide, kSide};
    FillRect(canvas.dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.at(kSide - 1, kSide - 1), kBlack);
    DeleteMetaFile(mf);
  }
}

// A pen thousands of pixels wide costs what it covers: its lines are drawn whole, well within
// the budget, and the records after them still play.
TEST(GdiMetafile, WidePenLinesStayWithinTheBudget) {
  Writer w;
  w.pen(kGreen, 11600).select(0);
  // Three points, most of the path far outside the 64x64 canvas. The pen reaches thousands of
  // pixels to each side of it, so the part on the canvas is covered completely.
  w.raw(0x0325, {3, 10, 10, 900, 10, 400, 470});
  // The null pen takes slot 1, which makes the blue brush slot 2.
  w.no_pen().brush(kBlue).select(2).rect(0, 0, 4, 4);
  HMETAFILE mf = from_bytes(w.bytes());
  ASSERT_NE(mf, nullptr);
  Canvas canvas(64, 64);
  const std::string before = debug_log();
  EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
  EXPECT_EQ(canvas.at(40, 40), px(kGreen));
  EXPECT_EQ(canvas.at(1, 1), px(kBlue)) << "the record after the line was played";
  EXPECT_EQ(debug_log().substr(before.size()).find("drawing stopped"), std::string::npos);
  DeleteMetaFile(mf);
}

// Record lengths and counts that do not match the file: the file is refused, or, where the
// chain itself is sound, the record is skipped and playing goes on.
TEST(GdiMetafile, BrokenFilesAreRefused) {
  // 38 bytes: an 18-byte header, a 14-byte rectangle record and the 6-byte end record. The cases
  // below cut or overwrite at these borders.
  std::string good = Writer().rect(0, 0, 4, 4).bytes();
  auto with = [&](std::size_t at, std::string bytes) {
    std::string b = good;
    // Replaces as many bytes as it inserts, so the file keeps its length and only the chosen field
    // is wrong.
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Strings with zero bytes need their length given, or they would end at the first zero. Offset
  // 18 is the size of the first record: zero would never lead to a next record, and 0x0100 words
  // are 512 bytes in a file of 38.
  const Case cases[] = {
      {"empty", ""},
      {"shorter than a header", good.substr(0, 17)},
      {"no end record", good.substr(0, good.size() - 6)},
      {"end record cut short", good.substr(0, good.size() - 2)},
      {"unknown type", with(0, std::string("\x07\x00", 2))},
      {"wrong header size", with(2, std::string("\x0A\x00", 2))},
      {"unknown version", with(4, std::string("\x00\x02", 2))},
      {"record of zero length", with(18, std::string("\x00\x00\x00\x00", 4))},
      {"record longer than the file", with(18, std::string("\x00\x01\x00\x00", 4))},
      {"placeable header alone", Writer().bytes(true).substr(0, 22)},
      {"placeable header cut short", Writer().bytes(true).substr(0, 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(from_bytes(c.bytes), nullptr);
  }
  // The unchanged bytes load, so the refusals above come from the change made in each case.
  EXPECT_NE(from_bytes(good), nullptr);
  EXPECT_EQ(SetMetaFileBitsEx(0, nullptr), nullptr);
}

TEST(GdiMetafile, RecordsWhoseCountsOverrunThemAreSkipped) {
  struct Case {
    const char* name;
    std::function<void(Writer&)> build;
  };
  const Case cases[] = {
      {"polygon count past the record", [](Writer& w) { w.record(0x0324, {1000, 1, 1}); }},
      {"poly-polygon counts past the record", [](Writer& w) { w.record(0x0538, {2, 30000, 30000, 1, 1}); }},
      {"text length past the record", [](Writer& w) { w.record(0x0521, {400, 0x4141}); }},
      {"rectangle with too few words", [](Writer& w) { w.record(0x041B, {15, 15}); }},
      {"select of a missing object", [](Writer& w) { w.select(40).select(3); }},
      {"bitmap bigger than its record",
       [](Writer& w) {
         // The raster operation comes first, low word before high: 0x0020 and 0x00CC make SRCCOPY.
         // The destination is the whole 16x16 canvas, so a bitmap drawn by mistake would reach the
         // probe at (8, 8).
         std::vector<int> words = {0x0020, 0x00CC, 0, 2, 2, 0, 0, 16, 16, 0, 0};
         auto dib = two_by_two_dib_words();
         // Words 0 and 1 are the header size, 2 and 3 the width, so word 4 is the low half of the
         // height. 0x4000 rows of 8 bytes would need 131072 bytes, and the record holds 16.
         dib[4] = 0x4000;  // height
         words.insert(words.end(), dib.begin(), dib.end());
         w.raw(0x0F43, words);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w;
    c.build(w);
    // A good rectangle after the broken record, drawn with the default black pen. It ends before
    // (8, 8), so that pixel shows only what the broken record did.
    w.record(0x041B, {4, 4, 0, 0});
    HMETAFILE mf = from_bytes(w.bytes());
    ASSERT_NE(mf, nullptr);
    Canvas canvas(16, 16);
    EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
    EXPECT_EQ(canvas.at(8, 8), kWhite);
    EXPECT_EQ(canvas.at(0, 0), kBlack) << "the records after it are still played";
    DeleteMetaFile(mf);
  }
}

TEST(GdiMetafile, FilesLoadWithOrWithoutThePlaceableHeader) {
  auto folder = norv::test::fresh_dir("metafile");
  Writer w;
  w.brush(kBlue).select(0).rect(0, 0, 8, 8);
  for (bool placeable : {false, true}) {
    SCOPED_TRACE(placeable);
    // The stream is closed at the end of the statement, so the file is complete before it is
    // loaded. The second round overwrites the first.
    std::ofstream(folder / "picture.wmf", std::ios::binary) << w.bytes(placeable);
    std::string name = norv::platform::to_windows_path(folder / "picture.wmf");
    HMETAFILE mf = GetMetaFileA(name.c_str());
    ASSERT_NE(mf, nullptr);
    // The expected bytes are those without the placeable header in both rounds, because the loaded
    // metafile does not keep it.
    std::string plain = w.bytes(false);
    ASSERT_EQ(GetMetaFileBitsEx(mf, 0, nullptr), plain.size());
    std::string copy(plain.size(), '\0');
    EXPECT_EQ(GetMetaFileBitsEx(mf, static_cast<UINT>(copy.size()), copy.data()), plain.size());
    EXPECT_EQ(copy, plain);
    Canvas canvas(16, 16);
    EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
    EXPECT_EQ(canvas.at(4, 4), px(kBlue));
    DeleteMetaFile(mf);
  }
  // 30 bytes are the header and 12 of the 14 bytes of the first record, so the record chain breaks
  // inside the brush.
  std::ofstream(folder / "broken.wmf", std::ios::binary) << w.bytes().substr(0, 30);
  EXPECT_EQ(GetMetaFileA(norv::platform::to_windows_path(folder / "broken.wmf").c_str()), nullptr);
  EXPECT_EQ(GetMetaFileA(norv::platform::to_windows_path(folder / "missing.wmf").c_str()), nullptr);
}

}  // namespace
