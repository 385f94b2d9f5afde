// The sequence view: entry widths truncated from their share of the maximum, the total refused
// past the maximum with the other fields kept, hits by right ends, the row with its elements
// aligned in their boxes, the header bar with names and separators, and the tick overlay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "binsrv/bin_sequence.h"
#include "binsrv/binsrv_ids.h"
#include "draw_support.h"
#include "frame/class_table.h"

namespace binsrv {
namespace {

// Holds one sequence object, made anew for each test through the class table, and the records that
// the Build calls fill. Tests add entries and settings through the helpers and read the results
// back from the object or the records.
class SequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateObjectByClsid(CLSID_SequenceView, IID_IBinSequence, reinterpret_cast<void**>(&sequence_)), S_OK);
  }
  void TearDown() override {
    // The element arrays of built records belong to the caller and are released with free. Records
    // a test never built still hold null, which free accepts.
    for (BinGroupRecord* record : {&row_, &header_, &ticks_}) std::free(const_cast<BinElementHeader*>(record->elements));
    sequence_->Release();
  }

  // Creates an entry and then sets its four fields in one call. The expected result applies to
  // SetEntry only; creating the entry must succeed. The entry is returned even when SetEntry
  // refuses a field, so a test can look at what was kept.
  BinSequenceEntry* Add(float length, DWORD flags = 0, LONG left = 0, LONG right = 0, const char* name = "",
                        HRESULT expected = S_OK) {
    BinSequenceEntry* entry = nullptr;
    EXPECT_EQ(sequence_->AddEntry(&entry), S_OK);
    BinSequenceEntryInfo info{};
    info.mask = BIN_SEQ_ENTRY_NAME | BIN_SEQ_ENTRY_LENGTH | BIN_SEQ_ENTRY_FLAGS | BIN_SEQ_ENTRY_MARGINS;
    info.name = name;
    info.length = length;
    info.flags = flags;
    info.leftMargin = left;
    info.rightMargin = right;
    EXPECT_EQ(sequence_->SetEntry(entry, &info), expected);
    return entry;
  }

  // Leaves the mask at 0 and returns the whole structure; the tests read x, length, flags, margins
  // and name from it.
  BinSequenceEntryInfo Info(BinSequenceEntry* entry) {
    BinSequenceEntryInfo info{};
    EXPECT_EQ(sequence_->GetEntryInfo(entry, &info), S_OK);
    return info;
  }

  // Callers pass 0 for fields their mask leaves out. The ASSERT needs a void function and leaves
  // only this helper, so the calling test goes on after a failure.
  void Settings(DWORD mask, float maximum, LONG strip, LONG row, LONG gap) {
    BinSequenceSettings settings{};
    settings.mask = mask;
    settings.maximumLength = maximum;
    settings.stripWidth = strip;
    settings.rowHeight = row;
    settings.gap = gap;
    ASSERT_EQ(sequence_->SetSettings(&settings), S_OK);
  }

  IBinSequence* sequence_ = nullptr;
  BinGroupRecord row_{}, header_{}, ticks_{};
};

TEST_F(SequenceTest, WidthsAreTruncatedShares) {
  struct Case {
    float maximum;
    LONG strip;
    float length;
    LONG width;
  };
  // 12.5 of 100 over 100 pixels is 12.5 and becomes 12; over 200 pixels it is exactly 25; a third
  // of 100 pixels is 33.3 and becomes 33.
  const Case cases[] = {{100.0f, 100, 12.5f, 12}, {100.0f, 200, 12.5f, 25}, {3.0f, 100, 1.0f, 33}, {100.0f, 100, 0.0f, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(sequence_->Clear(), S_OK);
    Settings(BIN_SEQ_MAXIMUM | BIN_SEQ_STRIP_WIDTH, c.maximum, c.strip, 0, 0);
    BinSequenceEntry* a = Add(c.length);
    BinSequenceEntry* b = Add(0.0f);
    // The width of the first entry is read from where the second one starts, which works because
    // no margins or gap are set and x adds up the widths before it.
    EXPECT_EQ(Info(b).x, c.width) << c.length << " of " << c.maximum;
    EXPECT_EQ(Info(a).x, 0);
  }
}

TEST_F(SequenceTest, TotalPastTheMaximumIsRefusedKeepingOtherFields) {
  Add(60.0f);
  // 60 + 50 = 110 passes the maximum that holds without any settings. Only the length is dropped,
  // to 0, while the name, flags and margins of the same call stay.
  BinSequenceEntry* second = Add(50.0f, 0x14, 4, 4, "Second", BIN_E_SEQUENCE_TOO_LONG);
  const BinSequenceEntryInfo info = Info(second);
  EXPECT_EQ(info.length, 0.0f);
  EXPECT_STREQ(info.name, "Second");
  EXPECT_EQ(info.flags, 0x14u);
  EXPECT_EQ(info.leftMargin, 4);
  ASSERT_EQ(sequence_->Clear(), S_OK);
  Add(60.0f);
  // Reaching exactly 100 is still accepted, so the limit refuses only a larger total. Clear must
  // have forgotten the earlier 60, or this sum would be refused too.
  Add(40.0f);
}

TEST_F(SequenceTest, FiveHundredEntriesAtMost) {
  for (int i = 0; i < BIN_SEQUENCE_ENTRIES; ++i) {
    BinSequenceEntry* entry = nullptr;
    ASSERT_EQ(sequence_->AddEntry(&entry), S_OK);
  }
  BinSequenceEntry* entry = nullptr;
  // The pointer starts as null and has to be null after the refusal, so a caller never gets an
  // entry beyond the limit.
  EXPECT_EQ(sequence_->AddEntry(&entry), BIN_E_SEQUENCE_FULL);
  EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(sequence_->Reserved6(), E_FAIL);
}

TEST_F(SequenceTest, NameIsCopiedBoundedWithItsTerminator) {
  const std::string longName(400, 'n');
  BinSequenceEntry* entry = Add(1.0f, 0, 0, 0, longName.c_str());
  // One place of the buffer goes to the terminator, so the 400 characters are cut to
  // BIN_SEQUENCE_NAME - 1 and the result is still a proper string.
  EXPECT_EQ(std::string(Info(entry).name), std::string(BIN_SEQUENCE_NAME - 1, 'n'));
}

TEST_F(SequenceTest, EntryFromXByRightEnds) {
  Settings(BIN_SEQ_GAP, 0, 0, 0, 2);
  BinSequenceEntry* a = Add(10.0f, 0, 1, 3);  // right end 1 + 10 + 3 + 2 = 16
  BinSequenceEntry* b = Add(20.0f, 0, 0, 0);  // right end 16 + 20 + 2 = 38
  struct Case {
    LONG x;
    BinSequenceEntry* entry;
    HRESULT result;
  };
  // A right end belongs to the next entry: 15 still hits the first, 16 the second. Past the last
  // right end the call fails, yet it hands out the last entry, so callers must go by the result
  // and not by the pointer.
  const Case cases[] = {{0, a, S_OK}, {15, a, S_OK}, {16, b, S_OK}, {37, b, S_OK}, {38, b, E_FAIL}, {500, b, E_FAIL}};
  for (const Case& c : cases) {
    BinSequenceEntry* hit = nullptr;
    EXPECT_EQ(sequence_->EntryFromX(&hit, c.x), c.result) << c.x;
    EXPECT_EQ(hit, c.entry) << c.x;
  }
  // The reported x position leaves margins and gaps out.
  EXPECT_EQ(Info(b).x, 10);
}

TEST_F(SequenceTest, RowAlignsEachElementInItsBox) {
  // Boxes of 40 pixels: 40 of a maximum of 1000 over 1000 pixels.
  Settings(BIN_SEQ_ROW_HEIGHT | BIN_SEQ_MAXIMUM | BIN_SEQ_STRIP_WIDTH, 1000.0f, 1000, 20, 0);
  struct Case {
    DWORD flags;
    LONG x, y;  // the element's position before
    LONG ax, ay;
  };
  // Boxes are 40 x 20 and elements 10 x 6.
  const Case cases[] = {
      {0x00, 5, 5, 5, 5},    {0x1E, 5, 5, 15, 7}, {0x06, 5, 5, 35, 19}, {0x08, 5, 5, 0, 5},
      {0x10, 5, 5, 5, 0},    {0x0A, 0, 0, 15, 0}, {0x02, -40, 0, 0, 0},
  };
  std::vector<BinRectRecord> rects;
  // All rectangles are in place before their addresses are taken below, since a growing vector
  // would move them. The same holds for the headers, whose addresses go to the entries.
  for (const Case& c : cases) rects.push_back({c.x, c.y, 10, 6, 0x000000FF});
  std::vector<BinElementHeader> elements;
  for (BinRectRecord& rect : rects) elements.push_back({BIN_ELEMENT_RECTS, 1, &rect});
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    BinSequenceEntry* entry = Add(40.0f, cases[i].flags);
    BinSequenceEntryInfo info{};
    info.mask = BIN_SEQ_ENTRY_ELEMENT;
    info.element = &elements[i];
    ASSERT_EQ(sequence_->SetEntry(entry, &info), S_OK);
  }
  const BinGradientRect decoration{0, 0, 100, 24, 1, 2, 3, 4};
  BinSequenceSettings leading{};
  leading.mask = BIN_SEQ_LEADING | BIN_SEQ_ORIGIN;
  // One element drawn ahead of the entries. It comes out as element 0 of the row, with the clipped
  // boxes after it as element 1.
  leading.leading = {BIN_ELEMENT_GRADIENTS, 1, &decoration};
  leading.originX = 2;
  leading.originY = 3;
  ASSERT_EQ(sequence_->SetSettings(&leading), S_OK);
  ASSERT_EQ(sequence_->BuildRow(&row_), S_OK);
  ASSERT_EQ(row_.count, 2);
  EXPECT_EQ(row_.unused[0], 3);
  EXPECT_EQ(row_.elements[0].kind, BIN_ELEMENT_GRADIENTS);
  EXPECT_EQ(static_cast<const BinGradientRect*>(row_.elements[0].records)->bottomRight, 4u);
  ASSERT_EQ(row_.elements[1].kind, BIN_ELEMENT_CLIPPED_GROUPS);
  ASSERT_EQ(row_.elements[1].count, std::size(cases));
  const auto* boxes = static_cast<const BinClippedGroupRecord*>(row_.elements[1].records);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The alignment is written into the caller's own rectangles, so they must be writable and
    // outlive BuildRow.
    EXPECT_EQ(rects[i].x, cases[i].ax) << "flags " << cases[i].flags;
    EXPECT_EQ(rects[i].y, cases[i].ay) << "flags " << cases[i].flags;
    // Each box starts at the origin plus 40 for every box before it, while its clip stays at 40 by
    // 20 whatever its place.
    EXPECT_EQ(boxes[i].group.x, 2 + 40 * LONG(i));
    EXPECT_EQ(boxes[i].group.y, 3);
    EXPECT_EQ(boxes[i].clip.right, 40);
    EXPECT_EQ(boxes[i].clip.bottom, 20);
    EXPECT_EQ(boxes[i].group.count, 1);
    // The box points at the caller's record and holds no copy, so the rectangles have to live as
    // long as the row is used.
    EXPECT_EQ(boxes[i].group.elements->records, &rects[i]);
  }
}

TEST_F(SequenceTest, HeaderBarNamesAndSeparators) {
  test::Drawing drawing;
  BYTE characters[BIN_CHARACTER_CODES] = {};
  ASSERT_EQ(drawing->GetDefaultCharacterSet(characters), S_OK);
  BinGlyphFont* font = nullptr;
  ASSERT_EQ(drawing->CreateFont(&font, "Verdana", 15, 50, 0x000000FF, characters), S_OK);
  Settings(BIN_SEQ_MAXIMUM | BIN_SEQ_STRIP_WIDTH, 300.0f, 300, 0, 0);
  Add(100.0f, 0x14, 4, 4, "Name");
  Add(100.0f, 0x16, 4, 4, "Size");
  Add(60.0f, 0x1E, 0, 0, "Mid");
  ASSERT_EQ(sequence_->BuildHeader(&header_, drawing.get(), font, 21), S_OK);
  // One element with the bar's rectangles, then a text box and a separator pair for each of the
  // three columns.
  ASSERT_EQ(header_.count, 7);
  ASSERT_EQ(header_.elements[0].count, 7);
  const auto* bar = static_cast<const BinRectRecord*>(header_.elements[0].records);
  EXPECT_EQ(bar[2].height, 17);
  EXPECT_EQ(bar[3].y, 19);
  EXPECT_EQ(bar[6].colour, 0xA0A0A0FFu);
  // The text widths are measured with the same font, so the expected positions don't depend on its
  // metrics.
  LONG sizeWidth = 0, midWidth = 0;
  drawing->MeasureText(font, "Size", &sizeWidth);
  drawing->MeasureText(font, "Mid", &midWidth);
  struct Column {
    LONG textX;
    LONG right;
  };
  // Length and strip are both 300, so a unit is a pixel. The first column ends at 4 + 100 + 4 =
  // 108 and the second at 216; its right-aligned text ends at 212, ahead of the margin. The third
  // has no margins, centres its text in 60 pixels and ends at 276.
  const Column columns[] = {{4, 108}, {112 + 100 - sizeWidth, 216}, {216 + (60 - midWidth) / 2, 276}};
  for (int i = 0; i < 3; ++i) {
    // Text boxes sit at the odd indices 1, 3 and 5, their separators right after them at 2, 4 and
    // 6.
    const auto* text = static_cast<const BinTextBoxRecord*>(header_.elements[1 + 2 * i].records);
    EXPECT_EQ(header_.elements[1 + 2 * i].kind, BIN_ELEMENT_TEXT_BOXES);
    EXPECT_EQ(text->x, columns[i].textX) << i;
    EXPECT_EQ(text->y, 2);
    EXPECT_EQ(text->font, font);
    const auto* separators = static_cast<const BinRectRecord*>(header_.elements[2 + 2 * i].records);
    EXPECT_EQ(separators[0].x, columns[i].right) << i;
    EXPECT_EQ(separators[1].x, columns[i].right + 1);
    EXPECT_EQ(separators[0].height, 18);
  }
  drawing->FreeFont(font);
}

TEST_F(SequenceTest, TicksMarkRowsAndColumnEnds) {
  Add(30.0f, 0, 4, 4);
  Add(20.0f);
  ASSERT_EQ(sequence_->BuildTicks(&ticks_, 53), S_OK);
  ASSERT_EQ(ticks_.count, 2);
  const auto* rows = static_cast<const BinRuleRecord*>(ticks_.elements[0].records);
  EXPECT_EQ(ticks_.elements[0].kind, BIN_ELEMENT_HORIZONTAL_RULES);
  // The row height handed to BuildTicks comes back as the spacing of a single repeating rule, not
  // as one record per row.
  EXPECT_EQ(rows->spacing, 53);
  EXPECT_EQ(rows->colour, 0x18u);
  const auto* columns = static_cast<const BinRectRecord*>(ticks_.elements[1].records);
  // Margins count towards the column ends: 4 + 30 + 4 = 38, then 38 + 20 = 58.
  EXPECT_EQ(columns[0].x, 38);
  EXPECT_EQ(columns[1].x, 58);
}

}  // namespace
}  // namespace binsrv
