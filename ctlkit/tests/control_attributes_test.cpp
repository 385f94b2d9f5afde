// The base behaviour of attributes 1..92: one table of every id the base answers (what a set
// stores, what a get reads back, what a set sets off), every other id refused, and the
// attributes that carry texts, pointers and the window shape.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "attribute_control.h"
#include "ctlkit/string_table.h"

namespace {

using ctlkit::test::AttributeControl;
using ctlkit::test::CountingPanel;

// How a get writes the value.
enum class Read { Word, Half, None };

// One row describes one set followed by one get, both made on a fresh control.
struct IdCase {
  long id;
  HRESULT set;
  HRESULT get;
  // None means the written value is not compared here, which is not the same as a refused get: ids
  // 8, 21 and 23 answer S_OK and still have None.
  Read read;
  // For the ids that carry a pointer this is 0, a null pointer, so no row hands over an address.
  LONG_PTR value;         // what the set passes
  // May differ from the value passed where the attribute keeps fewer bits: id 9 is given 0x18010
  // and reads back 0x10, so bit 15 is lost as well as bit 16.
  std::uint32_t back;     // what the get then writes (32 or 16 bits)
  // The exact count after the set and the get together, so a get that repainted would fail the row
  // too.
  int repaints;           // with a window
  int shapes;
};

constexpr HRESULT kOk = S_OK;

// Ids taking plain numbers; the pointer-carrying ones (8, 21, 23, 73, 77, 78) and 54 with a
// panel have their own tests below, and here only show their codes.
const std::vector<IdCase> kIds = {
    {1, kOk, kOk, Read::Word, 0x123456, 0x123456, 1, 0},
    {2, kOk, kOk, Read::Word, 0x010203, 0x010203, 1, 0},
    {3, E_NOTIMPL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {4, E_FAIL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {5, E_NOTIMPL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {6, E_FAIL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {7, kOk, kOk, Read::Word, 0x18005, 0x8005, 1, 0},  // 16 bits kept, read zero-extended
    {8, kOk, kOk, Read::None, 0, 0, 0, 0},             // a null face changes nothing
    {9, kOk, kOk, Read::Half, 0x18010, 0x10, 1, 0},
    {10, kOk, kOk, Read::Half, 0x8001, 0x0001, 1, 0},
    {11, kOk, kOk, Read::Word, -5, std::uint32_t(-5), 1, 0},
    {12, kOk, kOk, Read::Word, 9, 9, 1, 0},
    {13, E_NOTIMPL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {14, kOk, kOk, Read::Word, 0x1FFFF, 0xFFFF, 1, 0},
    {15, E_NOTIMPL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {16, E_NOTIMPL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {18, E_NOTIMPL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {19, E_NOTIMPL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {21, kOk, kOk, Read::None, 0, 0, 0, 0},  // a null text empties it, nothing else
    {22, E_NOTIMPL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {23, kOk, kOk, Read::None, 0, 0, 0, 0},
    {24, kOk, kOk, Read::Word, 7, 1, 0, 0},
    {25, kOk, kOk, Read::Word, 9, 9, 1, 0},
    {27, kOk, kOk, Read::Word, 0x20, 0x20, 1, 0},
    {28, kOk, kOk, Read::Word, 0xABCDEF, 0xABCDEF, 1, 0},
    {29, kOk, kOk, Read::Word, 0x000001, 0x000001, 1, 0},
    {30, kOk, kOk, Read::Word, 0x0000FF, 0x0000FF, 1, 0},
    {31, kOk, kOk, Read::Word, 0x00FF00, 0x00FF00, 1, 0},
    {32, kOk, kOk, Read::Word, 77, 77, 0, 0},
    {34, kOk, kOk, Read::Word, 128, 128, 1, 0},
    {35, E_NOTIMPL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {37, kOk, kOk, Read::Word, 0xFF0000, 0xFF0000, 1, 0},
    {38, kOk, kOk, Read::Word, 0x00C0C0, 0x00C0C0, 1, 0},
    {42, kOk, kOk, Read::Word, 0x111111, 0x111111, 1, 0},
    {43, kOk, kOk, Read::Word, 0x222222, 0x222222, 1, 0},
    {47, kOk, E_FAIL, Read::None, 1, 0, 0, 0},
    {51, kOk, kOk, Read::Word, 200, 200, 1, 0},
    {52, kOk, kOk, Read::Word, 100, 100, 1, 0},
    {53, kOk, kOk, Read::Word, 50, 50, 1, 0},
    {54, kOk, kOk, Read::Word, 1234, 1234, 1, 0},  // no panel: stored, repainted
    {55, E_NOTIMPL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {56, kOk, kOk, Read::Word, 5, 5, 0, 0},
    {57, E_NOTIMPL, E_NOTIMPL, Read::None, 1, 0, 0, 0},
    {59, E_NOTIMPL, E_FAIL, Read::None, 1, 0, 0, 0},
    {61, kOk, kOk, Read::Word, 1, 1, 0, 0},
    {70, kOk, kOk, Read::Word, 3, 3, 1, 0},
    {71, kOk, kOk, Read::Word, 0x300, 0x300, 1, 0},
    {72, kOk, E_FAIL, Read::None, 0, 0, 0, 0},
    {73, kOk, E_FAIL, Read::None, 0, 0, 0, 1},  // a null shape: a rectangle again
    {74, kOk, kOk, Read::Word, 6, 6, 0, 1},
    {75, kOk, kOk, Read::Word, -6, std::uint32_t(-6), 0, 1},
    {77, E_INVALIDARG, kOk, Read::None, 0, 0, 0, 0},  // a null offset pair is refused
    {78, E_INVALIDARG, kOk, Read::None, 0, 0, 0, 0},
    {82, kOk, kOk, Read::Word, 1, 1, 0, 0},
    {92, kOk, kOk, Read::Word, 0, 0, 0, 0},
};

// Walks from -1 to 94, past both ends of the table, so the gaps between known ids are tried as
// well. An id without a row here must be refused, which means a newly answered attribute needs its
// row in kIds before this test passes again.
TEST(ControlAttributes, EveryIdOfTheTable) {
  std::map<long, const IdCase*> by_id;
  // The map points into kIds, which is const and outlives the test. If an id had two rows, the
  // later one would win and the earlier would go untested.
  for (const IdCase& c : kIds) by_id[c.id] = &c;
  for (long id = -1; id <= 94; ++id) {
    SCOPED_TRACE("attribute " + std::to_string(id));
    // Made anew for each id, so the counters start from nothing and no value stored by an earlier
    // id can hide an effect.
    AttributeControl control;
    control.has_window = true;
    const auto found = by_id.find(id);
    if (found == by_id.end()) {
      // The whole look block is compared byte for byte afterwards, so a refused set that still
      // touched some field is caught.
      const auto before = control.look_;
      BYTE out[8] = {};
      EXPECT_EQ(control.Set(id, LONG_PTR(1)), E_FAIL);
      EXPECT_EQ(control.Get(id, out), E_FAIL);
      EXPECT_EQ(std::memcmp(&before, &control.look_, sizeof before), 0);
      EXPECT_EQ(control.Effects(), 0);
      // The null check comes before the id is looked at: even an unknown id answers E_INVALIDARG
      // here, not E_FAIL. The known ids are held to the same at the end of the loop, including
      // those whose get is not implemented.
      EXPECT_EQ(control.Get(id, nullptr), E_INVALIDARG);
      continue;
    }
    const IdCase& c = *found->second;
    EXPECT_EQ(control.Set(id, c.value), c.set);
    // As large as the look block's text, because the get of id 21 writes a string and not a
    // number. The 0xAA fill makes bytes that were never written recognisable.
    BYTE out[sizeof(ctlkit::LookBlock::text)];
    std::memset(out, 0xAA, sizeof out);
    EXPECT_EQ(control.Get(id, out), c.get);
    if (c.read == Read::Word) {
      std::uint32_t got;
      std::memcpy(&got, out, 4);
      EXPECT_EQ(got, c.back);
    } else if (c.read == Read::Half) {
      std::uint16_t got;
      std::memcpy(&got, out, 2);
      EXPECT_EQ(got, c.back);
      EXPECT_EQ(out[2], 0xAA) << "only two bytes are written";
      EXPECT_EQ(out[3], 0xAA);
    }
    if (c.get != kOk) {
      EXPECT_EQ(out[0], 0xAA) << "a refused get writes nothing";
    }
    EXPECT_EQ(control.repaints, c.repaints);
    EXPECT_EQ(control.shapes, c.shapes);
    EXPECT_EQ(control.Get(id, nullptr), E_INVALIDARG);
  }
}

// Reads a const control on which nothing was set, so these are the values its construction leaves.
TEST(ControlAttributes, FreshControlValues) {
  const AttributeControl control;
  const std::vector<std::pair<long, std::int32_t>> cases = {
      {24, 1}, {25, 0}, {56, -1}, {61, 0}, {82, 0}, {92, 1}, {27, 0}, {34, 255}, {54, 0}, {7, 5}, {51, 96},
  };
  for (const auto& [id, value] : cases) {
    // The odd starting pattern makes a get fail the comparison if it writes nothing or only the
    // lower two bytes.
    std::int32_t out = 0x55555555;
    EXPECT_EQ(control.Get(id, &out), S_OK) << id;
    EXPECT_EQ(out, value) << id;
  }
  int marker = 0;
  // Starts as a real address, so the null found afterwards must have been written by the get.
  void* panel = &marker;
  EXPECT_EQ(control.Get(23, &panel), S_OK);
  EXPECT_EQ(panel, nullptr);
}

// The first set on a fresh control already repeats its value, so this also pins the starting
// values: 14 for id 9, 3 for id 10, 0 for ids 25 and 27, and the face "Arial". Changing one of
// those defaults breaks this test. The set still answers S_OK; only the effects are skipped.
TEST(ControlAttributes, ValuesThatRepeatSetOffNothing) {
  AttributeControl control;
  control.has_window = true;
  const std::vector<std::pair<long, LONG_PTR>> cases = {{9, 14}, {10, 3}, {25, 0}, {27, 0}};
  for (const auto& [id, value] : cases) {
    EXPECT_EQ(control.Set(id, value), S_OK) << id;
    EXPECT_EQ(control.Effects(), 0) << id;
  }
  EXPECT_EQ(control.Set(8, "Arial"), S_OK);
  EXPECT_EQ(control.Effects(), 0);
}

TEST(ControlAttributes, TextIsCutCopiedAndGivenToTheRenderer) {
  AttributeControl control;
  control.has_window = true;
  // The limit is 79 characters and a terminator, so 21 of these 100 are lost. The renderer must
  // receive the cut text, not the caller's.
  const std::string long_text(100, 'x');
  EXPECT_EQ(control.Set(21, long_text.c_str()), S_OK);
  EXPECT_EQ(std::string(control.look_.text), std::string(79, 'x'));
  ASSERT_EQ(control.renderer.texts.size(), 1u);
  EXPECT_EQ(control.renderer.texts[0], std::string(79, 'x'));
  EXPECT_EQ(control.layouts, 1);
  EXPECT_EQ(control.repaints, 1);

  EXPECT_EQ(control.Set(21, "Play"), S_OK);
  char out[80];
  std::memset(out, 0x7F, sizeof out);
  EXPECT_EQ(control.Get(21, out), S_OK);
  EXPECT_STREQ(out, "Play");
  // "Play" fills bytes 0 to 3 and its terminator byte 4, so byte 5 is the first that must stay as
  // it was.
  EXPECT_EQ(out[5], 0x7F) << "only the text and its terminator are written";

  // The same text again does nothing; a null text empties it without layout or repaint.
  const int effects = control.Effects();
  EXPECT_EQ(control.Set(21, "Play"), S_OK);
  EXPECT_EQ(control.Effects(), effects);
  EXPECT_EQ(control.Set(21, LONG_PTR(0)), S_OK);
  EXPECT_EQ(control.look_.text[0], '\0');
  EXPECT_EQ(control.Effects(), effects);

  // Without a window the text is laid out but not repainted.
  control.has_window = false;
  EXPECT_EQ(control.Set(21, "Stop"), S_OK);
  // The two repaints are from the long text and the first "Play"; "Stop" adds only the third
  // layout.
  EXPECT_EQ(control.repaints, 2);
  EXPECT_EQ(control.layouts, 3);
}

// A face name keeps 29 characters and a terminator, which is why the buffer read into below has 30
// bytes. Each accepted change of face, size or style hands the renderer a font once and repaints
// once, giving three of each.
TEST(ControlAttributes, FontFaceSizeAndStyleGoToTheRenderer) {
  AttributeControl control;
  EXPECT_EQ(control.Set(8, "A face name longer than twenty-nine characters"), S_OK);
  EXPECT_STREQ(control.look_.font_face, "A face name longer than twent");
  EXPECT_EQ(control.renderer.face, "A face name longer than twent");
  EXPECT_EQ(control.Set(9, 0x18010), S_OK);
  // The renderer gets the reduced size, 0x10, and not the 0x18010 that was passed.
  EXPECT_EQ(control.renderer.size, 16);
  EXPECT_EQ(control.Set(10, 1), S_OK);
  EXPECT_EQ(control.renderer.style, 1);
  EXPECT_EQ(control.renderer.fonts, 3);
  EXPECT_EQ(control.repaints, 3);
  char face[30];
  EXPECT_EQ(control.Get(8, face), S_OK);
  EXPECT_STREQ(face, "A face name longer than twent");
  // Faces compare with their case.
  EXPECT_EQ(control.Set(8, "a face name longer than twent"), S_OK);
  EXPECT_EQ(control.renderer.fonts, 4);
}

TEST(ControlAttributes, PanelAndStringIdFillTheText) {
  HRESULT hr = S_OK;
  auto* table = static_cast<ctlkit::NorvStringTable*>(ctlkit::NorvStringTable::CreateObject(nullptr, &hr));
  // The test's own reference on the table, given back on the last line; the control uses the table
  // through a plain pointer in between.
  table->NonDelegatingAddRef();
  // Longer than the 79 characters a text can hold, to show that a text from the table is cut like
  // one set directly.
  table->SetString(7, std::string(90, 's').c_str());
  table->SetString(8, "Eight");

  AttributeControl control;
  control.strings = table;
  control.has_window = true;
  EXPECT_EQ(control.Set(21, "Before"), S_OK);
  // Cleared so that the one text counted after the panel is set can only come from entering the
  // panel.
  control.renderer.texts.clear();

  // Outside a panel the id is only stored.
  EXPECT_EQ(control.Set(54, 8), S_OK);
  EXPECT_STREQ(control.look_.text, "Before");

  CountingPanel panel;
  // Entering a panel sends the current text to the renderer again but does not look up the string
  // id stored before: the text is still "Before". The cast matters because the get is compared
  // with the same IUnknown address.
  EXPECT_EQ(control.Set(23, static_cast<IUnknown*>(&panel)), S_OK);
  ASSERT_EQ(control.renderer.texts.size(), 1u);
  EXPECT_EQ(control.renderer.texts[0], "Before");
  void* got = nullptr;
  EXPECT_EQ(control.Get(23, &got), S_OK);
  EXPECT_EQ(got, static_cast<IUnknown*>(&panel));

  // Id 8 is already stored, yet setting it again now fills the text, so a repeated string id must
  // not be skipped as unchanged.
  EXPECT_EQ(control.Set(54, 8), S_OK);
  EXPECT_STREQ(control.look_.text, "Eight");
  EXPECT_EQ(control.renderer.texts.back(), "Eight");
  EXPECT_EQ(control.Set(54, 7), S_OK);
  EXPECT_EQ(std::string(control.look_.text), std::string(79, 's'));
  // A string the table lacks leaves the text alone.
  EXPECT_EQ(control.Set(54, 99), S_OK);
  EXPECT_EQ(std::string(control.look_.text), std::string(79, 's'));
  // The id is stored even though no text was found for it.
  EXPECT_EQ(control.look_.string_id, 99);
  table->NonDelegatingRelease();
}

TEST(ControlAttributes, ContentOffsets) {
  AttributeControl control;
  const std::int32_t pair[2] = {3, -4};
  EXPECT_EQ(control.Set(77, pair), S_OK);
  const std::int32_t pressed[2] = {2, 2};
  EXPECT_EQ(control.Set(78, pressed), S_OK);
  // The third element is a guard: a get must write two 32-bit values and nothing beyond them.
  std::int32_t out[3] = {0, 0, 0x5A5A};
  EXPECT_EQ(control.Get(77, out), S_OK);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], -4);
  EXPECT_EQ(out[2], 0x5A5A);
  EXPECT_EQ(control.Get(78, out), S_OK);
  EXPECT_EQ(out[0], 2);
  // One for each set; the gets add none.
  EXPECT_EQ(control.repaints, 2);
}

std::vector<BYTE> RegionBlock(std::vector<RECT> rectangles) {
  ctlkit::RegionData data;
  data.rectangles = std::move(rectangles);
  // Must follow the filling of the rectangles, since the header describes them and Block returns
  // both as one run of bytes.
  data.UpdateHeader();
  return data.Block();
}

TEST(ControlAttributes, WindowShapeIsCopiedOrRefused) {
  AttributeControl control;
  std::vector<BYTE> block = RegionBlock({{0, 0, 10, 5}, {2, 5, 8, 10}});
  EXPECT_EQ(control.Set(73, block.data()), S_OK);
  EXPECT_EQ(control.state_.region_data, block);
  EXPECT_EQ(control.shapes, 1);
  // Wiping the caller's bytes would change the control's shape too if it had kept the pointer and
  // not a copy.
  block.assign(block.size(), 0);  // the caller's block is the caller's
  EXPECT_NE(control.state_.region_data, block);

  // A header whose size field or count does not describe a block is refused and the shape kept.
  const std::vector<BYTE> kept = control.state_.region_data;
  // The header is 32 bytes long, so sizes 0 and 64 are wrong. The last case has the right size but
  // a count that, at 16 bytes a rectangle, needs about 32 GiB, more than 32 bits can express. No
  // rectangles follow the header in memory, so the refusal has to come before any are read.
  for (const auto& [size_field, count] : std::vector<std::pair<DWORD, DWORD>>{{0, 1}, {64, 1}, {32, 0x7FFFFFFF}}) {
    RGNDATAHEADER header{size_field, RDH_RECTANGLES, count, 0, {0, 0, 0, 0}};
    EXPECT_EQ(control.Set(73, &header), E_INVALIDARG) << size_field << " " << count;
  }
  EXPECT_EQ(control.state_.region_data, kept);
  EXPECT_EQ(control.shapes, 1);

  // Null is not an error here, unlike a bad header: it drops the stored block, and region() then
  // gives null.
  EXPECT_EQ(control.Set(73, LONG_PTR(0)), S_OK);
  EXPECT_TRUE(control.state_.region_data.empty());
  EXPECT_EQ(control.state_.region(), nullptr);
}

TEST(ControlAttributes, DropNamedPicturesLetsGoOfEveryPicture) {
  AttributeControl control;
  CountingPanel panel;
  // Set directly in the state and not through attribute 23, so nothing but the picture calls
  // reaches the panel before the counts are checked.
  control.state_.panel = &panel;
  ASSERT_EQ(control.pictures_.Attach(2, "face.bmp", &panel), S_OK);
  ASSERT_EQ(panel.uses["face.bmp"], 1);
  // Zero is accepted with S_OK but drops nothing; the picture goes only with the nonzero value
  // below.
  EXPECT_EQ(control.Set(72, LONG_PTR(0)), S_OK);
  EXPECT_EQ(control.pictures_.entries().size(), 1u);
  EXPECT_EQ(control.Set(72, LONG_PTR(1)), S_OK);
  EXPECT_TRUE(control.pictures_.entries().empty());
  // Dropping must also give the use back to the panel, one for each attach; emptying the control's
  // list alone would leave this at 1.
  EXPECT_EQ(panel.uses["face.bmp"], 0);
}

}  // namespace
