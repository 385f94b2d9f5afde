// The detail views: the texts of sizes, attributes and time codes at 25 and 30 frames per
// second, rows of files with "N/A" where the node gives nothing, hit tests by column and by the
// name's box, the drag picture, and the clip columns read from clip files, blank for files that
// are no clips (the name's case, a missing stream, a foreign class).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "draw_support.h"
#include "norv/test_support.h"
#include "support/input_support.h"
#include "support/view_support.h"
#include "views/detail_texts.h"
#include "views/detail_views.h"
#include "win/com.h"
#include "win/registry.h"
#include "win/shlobj.h"
#include "win/storage.h"
#include "win/video_system.h"

namespace fs = std::filesystem;

namespace binsrv {
namespace {

using test::ChildFacts;
using test::FakeFolder;
using test::FakeHost;
using test::FakeItem;
using test::HeldRecord;
using test::TestPicture;
using test::ViewUnderTest;

// Sets the video format that time_code depends on, or removes it when value is null. The registry
// value outlives a test, so each test that checks time codes has to set its own state first.
void set_format(const DWORD* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Marvane\\System\\0", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (value != nullptr)
    RegSetValueExA(key, "Format", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value);
  else
    RegDeleteValueA(key, "Format");
  RegCloseKey(key);
}

TEST(DetailTexts, SizesAndAttributes) {
  // The unit is chosen before rounding: 1048575 is still below 1024 * 1024, so it shows as 1024.0
  // KB and not as 1.0 MB. The last size, 5 * 1024^3, does not fit 32 bits.
  const std::pair<ULONGLONG, const char*> sizes[] = {{0, "0 Bytes"},       {1023, "1023 Bytes"},
                                                     {1024, "1.0 KB"},     {1048575, "1024.0 KB"},
                                                     {1048576, "1.0 MB"},  {1073741824, "1.0 GB"},
                                                     {5368709120, "5.0 GB"}};
  for (const auto& [size, text] : sizes) EXPECT_EQ(size_text(size), text) << size;
  EXPECT_EQ(attribute_text(BIN_FLAG_READ_ONLY | BIN_FLAG_ARCHIVE | BIN_FLAG_HIDDEN), "RAH");
  // The folder flag has no letter of its own.
  EXPECT_EQ(attribute_text(BIN_FLAG_HIDDEN | BIN_FLAG_FOLDER), "H");
  EXPECT_EQ(attribute_text(0), "");
}

TEST(DetailTexts, TimeCodesAtTwentyFiveFrames) {
  const DWORD pal = 0;
  set_format(&pal);
  // 95 = 3 * 25 + 20, so three seconds and twenty frames. The last field counts frames, not
  // hundredths.
  EXPECT_EQ(time_code(95), "0:00:03:20");
  EXPECT_EQ(time_code(30), "0:00:01:05");
  EXPECT_EQ(time_code(125), "0:00:05:00");
  // 25 * 3600 frames are one hour, 25 * 61 are a minute and a second, and one frame is left over,
  // so each field carries into the next.
  EXPECT_EQ(time_code(25 * 3600 + 25 * 61 + 1), "1:01:01:01");
}

TEST(DetailTexts, TimeCodesAtThirtyFramesWithoutTheValue) {
  set_format(nullptr);
  // 95 = 3 * 30 + 5. A missing value counts as 30 frames per second, the same as format 1 in the
  // next test.
  EXPECT_EQ(time_code(95), "0:00:03:05");
}

TEST(DetailTexts, TimeCodesAtThirtyFramesForFormatOne) {
  const DWORD ntsc = 1;
  set_format(&ntsc);
  EXPECT_EQ(time_code(95), "0:00:03:05");
}

TEST(DetailTexts, ModifiedTimeIsTheShortDateAndTimeWithoutSeconds) {
  // 2026-12-15 12:34:56 UTC.
  const ULONGLONG ticks = 134418116960000000ull;
  // FILETIME holds the 64-bit tick count in two halves, the low one first; the cast to DWORD cuts
  // off the high half.
  const FILETIME time{DWORD(ticks), DWORD(ticks >> 32)};
  const std::string text = time_text(time);
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
  // The hour and its form are left open.
  EXPECT_EQ(text.rfind("12/15/2026 ", 0), 0u) << text;
  EXPECT_EQ(text.find(":56"), std::string::npos) << text;
}

class FileDetailTest : public ::testing::Test {
 protected:
  // The mask says which facts a child gives. Child 1 gives its name, times, flags, size and kind,
  // child 2 its name and flags without a size, and child 3 nothing, which leads to the "N/A"
  // texts.
  void SetUp() override {
    ChildFacts file{"notes.txt", BIN_INFO_NAME | BIN_INFO_TIMES | BIN_INFO_FLAGS | BIN_INFO_SIZE | BIN_INFO_KIND,
                    BIN_FLAG_READ_ONLY | BIN_FLAG_ARCHIVE, 1024};
    folder_.children[1] = file;
    folder_.children[2] = ChildFacts{"sub", BIN_INFO_NAME | BIN_INFO_FLAGS, BIN_FLAG_FOLDER};
    folder_.children[3] = ChildFacts{"", 0};
  }
  // Reads the view word as the address of the row's RowTexts, so the record must have been built
  // by a detail view before this is called.
  const RowTexts& Row(const HeldRecord& record) { return *reinterpret_cast<const RowTexts*>(record.record.viewWord); }

  test::Drawing drawing_;
  FakeFolder folder_;
  FakeHost host_;
  BinViewParams params_{64, 48, nullptr, 0, 0};
  TestPicture picture_{1, 64, 48};
};

TEST_F(FileDetailTest, RowTextsAndGeometry) {
  ViewUnderTest view(CLSID_FileDetailView, drawing_.get(), &host_, &params_);
  struct Case {
    BinChildId child;
    const char* name;
    const char* size;
    const char* attributes;
  };
  // Child 2 gives flags that have no letter, so its attributes are empty; child 3 gives no flags,
  // so its attributes read "N/A".
  const Case cases[] = {{1, "notes.txt", "1.0 KB", "RA"}, {2, "sub", "N/A", ""}, {3, "N/A", "N/A", "N/A"}};
  for (const Case& c : cases) {
    FakeItem item(&folder_, c.child, picture_.image);
    HeldRecord record;
    ASSERT_EQ(view->BuildRecord(&item, &record.record, BIN_MODE_NORMAL), S_OK) << c.child;
    const RowTexts& row = Row(record);
    EXPECT_STREQ(row.records[1].text, c.name);
    EXPECT_EQ(row.texts[2], c.size);
    EXPECT_EQ(row.texts[3], " ");
    EXPECT_EQ(row.texts[5], c.attributes);
    // The columns after the picture take 562 in total whatever their texts are, so the width is
    // 626 for each child.
    EXPECT_EQ(record.record.width, 64 + 562);
    EXPECT_EQ(record.record.height, 48);
    // The hit rectangle ends with the name: picture column, then the name's margin.
    EXPECT_EQ(record.record.hitRight, 64 + 6 + 4 + row.records[1].width);
  }
  FakeItem item(&folder_, 1, picture_.image);
  HeldRecord selected;
  ASSERT_EQ(view->BuildRecord(&item, &selected.record, BIN_MODE_SELECTED), S_OK);
  // A selected row reaches 2 beyond the normal one on each side: the box starts at -2 and the
  // width grows by 4, to 630.
  EXPECT_EQ(selected.record.width, 64 + 562 + 4);
  EXPECT_EQ(selected.record.box.x, -2);
  ASSERT_EQ(selected.Kind(0), BIN_ELEMENT_GRADIENTS);
  EXPECT_EQ(selected.Element<BinGradientRect>(0).topLeft, 0xFFFF80A0u);
  // The buffer starts with a letter, so the empty result shows that the view wrote the terminator
  // and did not just return S_OK.
  char tip[8] = "x";
  EXPECT_EQ(view->GetTipText(&item, tip, sizeof tip), S_OK);
  EXPECT_STREQ(tip, "");
}

TEST_F(FileDetailTest, HitsByColumnAndNameBox) {
  ViewUnderTest view(CLSID_FileDetailView, drawing_.get(), &host_, &params_);
  FakeItem item(&folder_, 1, picture_.image);
  HeldRecord record;
  ASSERT_EQ(view->BuildRecord(&item, &record.record, BIN_MODE_NORMAL), S_OK);
  // The name starts at 74: the picture's 64, then 6 and 4 of margin. Its width is taken from the
  // built record because it depends on the measured text.
  const LONG nameLeft = 64 + 6 + 4, nameWidth = Row(record).records[1].width;
  struct Case {
    LONG x, part;
  };
  // The box's left edge is exclusive: x = 74 is still the row and 75 is the caption. Points past
  // the name, even far beyond the row's end, count as the row.
  const Case cases[] = {{10, BIN_PART_PICTURE},
                        {nameLeft, BIN_PART_ROW},
                        {nameLeft + 1, BIN_PART_CAPTION},
                        {nameLeft + nameWidth - 1, BIN_PART_CAPTION},
                        {nameLeft + nameWidth + 5, BIN_PART_ROW},
                        {5000, BIN_PART_ROW}};
  for (const Case& c : cases) {
    // Reset for each point, so that a hit test which writes nothing cannot pass on the previous
    // answer.
    LONG part = -1;
    ASSERT_EQ(view->HitTest(&item, &record.record, &part, c.x, 10), S_OK);
    EXPECT_EQ(part, c.part) << c.x;
  }
}

TEST_F(FileDetailTest, DragPictureIsTranslucentWithItsName) {
  for (const CLSID* clsid : {&CLSID_FileDetailView, &CLSID_ClipDetailView}) {
    ViewUnderTest view(*clsid, drawing_.get(), &host_, &params_);
    FakeItem item(&folder_, 1, picture_.image);
    HeldRecord record;
    ASSERT_EQ(view->BuildRecord(&item, &record.record, BIN_MODE_DRAG), S_OK);
    EXPECT_EQ(record.Kind(0), BIN_ELEMENT_GRADIENTS);
    EXPECT_EQ(record.Kind(1), BIN_ELEMENT_IMAGES_WITH_VALUE);
    EXPECT_EQ(record.Element<BinTextRecord>(2).x, 64 + 4);
    // The two views differ here: the file view shifts the drag content by 4, the clip view does
    // not.
    EXPECT_EQ(record.record.content.x, clsid == &CLSID_FileDetailView ? 4 : 0);
    EXPECT_EQ(record.record.box.width, 192);
    // An unknown mode must fail before the record is touched; the zeroed record lets the null view
    // show that.
    BinCellRecord untouched{};
    EXPECT_EQ(view->BuildRecord(&item, &untouched, 4), E_FAIL);
    EXPECT_EQ(untouched.view, nullptr);
  }
}

// A caption click puts the caption editor in the name column; a click on a clip's comment shows
// the editing look without an editor. Freeing the edited record ends the editing.
TEST_F(FileDetailTest, EditingFromTheNameOrTheComment) {
  test::HostWindow window;
  struct Case {
    const CLSID* clsid;
    LONG part;
    SHORT nameKind;
  };
  const Case cases[] = {{&CLSID_FileDetailView, BIN_PART_CAPTION, BIN_ELEMENT_CLIPPED_GROUPS},
                        {&CLSID_ClipDetailView, BIN_PART_CAPTION, BIN_ELEMENT_CLIPPED_GROUPS},
                        {&CLSID_ClipDetailView, BIN_PART_COMMENT, BIN_ELEMENT_TEXTS}};
  for (const Case& c : cases) {
    ViewUnderTest view(*c.clsid, drawing_.get(), &host_, &params_);
    FakeItem item(&folder_, 1, picture_.image);
    // Built into the item's own record, because ClickPart works on that record and the checks
    // below read it again afterwards.
    ASSERT_EQ(view->BuildRecord(&item, &item.record, BIN_MODE_SELECTED), S_OK);
    // A click on the plain row starts no editing. The suppression count of 1 after both clicks
    // shows that this refused one did not add to it.
    EXPECT_EQ(view->ClickPart(&item, &item.record, BIN_PART_ROW, 0, 0), E_FAIL);
    ASSERT_EQ(view->ClickPart(&item, &item.record, c.part, 0, 0), S_OK);
    EXPECT_EQ(host_.suppression, 1);
    // Fetched after the click, since the elements are now those of the editing look.
    const auto& row = *reinterpret_cast<const RowTexts*>(item.record.viewWord);
    EXPECT_EQ(row.elements[1].kind, c.nameKind) << c.part;
    // The drop-target look, inset by 2.
    EXPECT_EQ(static_cast<const BinGradientRect*>(item.record.content.elements[0].records)->topLeft, 0x8686AEB0u);
    if (c.clsid == &CLSID_FileDetailView) {
      // With the editor open the hit rectangle no longer follows the measured name: 2 of inset,
      // the picture's 64, margins of 6 and 4, then a fixed 200 make 276.
      EXPECT_EQ(item.record.hitRight, 2 + 64 + 6 + 4 + 200);
    }
    // The host is shared by the three cases, so a suppression left standing here would also break
    // the count of 1 in the next case.
    ASSERT_EQ(view->FreeRecord(&item.record), S_OK);
    EXPECT_EQ(host_.suppression, 0);
  }
}

// Clip files on a temporary drive, written with the clip property set's own stream form.
class ClipDetailTest : public ::testing::Test {
 protected:
  // The drive variable has to point at the fresh directory before a D: path is opened, and COM has
  // to be up before WriteClip creates objects. Format 0 fixes the time codes at 25 frames per
  // second.
  void SetUp() override {
    drive_ = norv::test::fresh_dir("binsrv_clip_d");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const DWORD pal = 0;
    set_format(&pal);
  }
  void TearDown() override { CoUninitialize(); }

  // A clip file whose properties stream names `clsid` (the property set's data follows).
  void WriteClip(const char* name, const CLSID& clsid, const char* display, bool withStream = true) {
    IClipPropertySet* set = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ClipPropertySet, nullptr, CLSCTX_INPROC_SERVER, IID_IClipPropertySet,
                               reinterpret_cast<void**>(&set)),
              S_OK);
    // Length 95 and start 30 are frame counts; the row shows their sum, 125, as the end.
    set->SetLong("Length", 95, 0);
    set->SetLong("SourceIn", 30, 0);
    set->SetString("SourceTape", "Tape 7", 0);
    // A null display name leaves the property out altogether, which is not the same as storing an
    // empty text.
    if (display != nullptr) set->SetString("NLRClipDisplayName", display, 0);
    // Each char is widened by itself, so the names have to be plain ASCII.
    const std::u16string path = u"D:\\" + std::u16string(name, name + std::strlen(name));
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    IStorage* ui = nullptr;
    ASSERT_EQ(root->CreateStorage(u"NorvUI", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &ui), S_OK);
    if (withStream) {
      IStream* stream = nullptr;
      ASSERT_EQ(ui->CreateStream(u"Properties", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream),
                S_OK);
      IPersistStream* persist = nullptr;
      ASSERT_EQ(set->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)), S_OK);
      // Writes the class id first and then the property set's data, the order in which a reader
      // expects them.
      ASSERT_EQ(OleSaveToStream(persist, stream), S_OK);
      persist->Release();
      // Overwrites just the class id at the start of the stream; the property data behind it stays
      // as saved, so the named class is the one difference from a good clip.
      if (clsid != CLSID_ClipPropertySet) {
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ASSERT_EQ(WriteClassStm(stream, clsid), S_OK);
      }
      stream->Release();
    }
    // Everything was opened for exclusive use, so the stream, this storage and the root must be
    // released before a view can open the file.
    ui->Release();
    root->Commit(0);
    root->Release();
    set->Release();
  }

  // The clip columns of the file's row.
  std::array<std::string, 5> Columns(const char* name) {
    INamespaceFolder* drives = nullptr;
    EXPECT_EQ(CreateObjectByClsid(CLSID_FolderNode, IID_INamespaceFolder, reinterpret_cast<void**>(&drives)), S_OK);
    INamespaceFolder* folder = nullptr;
    EXPECT_EQ(drives->OpenChild(&folder, "D:\\"), S_OK);
    drives->Release();
    BinChildId child = BIN_NO_CHILD;
    // Asks for one child at a time and stops at the first call that does not return S_OK. The
    // count is set again on each turn because the call receives it by address.
    for (LONG start = 0;; ++start) {
      BinChildId id = BIN_NO_CHILD;
      LONG count = 1;
      if (folder->EnumChildren(&id, start, &count) != S_OK) break;
      BinItemInfo info{};
      info.mask = BIN_INFO_NAME;
      // An exact comparison, case included, so "UPPER.LCP" has to be asked for as it was written.
      if (folder->GetChildInfo(id, &info) == S_OK && std::string(info.text) == name) child = id;
    }
    std::array<std::string, 5> columns;
    {
      // The inner block ends the record, the item and the view before the folder they were built
      // on is released.
      ViewUnderTest view(CLSID_ClipDetailView, drawing_.get(), &host_, &params_);
      TestPicture picture(1, 64, 48);
      FakeItem item(folder, child, picture.image);
      HeldRecord record;
      EXPECT_EQ(view->BuildRecord(&item, &record.record, BIN_MODE_NORMAL), S_OK);
      const auto& row = *reinterpret_cast<const RowTexts*>(record.record.viewWord);
      // The clip columns start at text 2, so text 2 becomes column 0 and text 6, the comment,
      // column 4.
      for (std::size_t i = 0; i < 5; ++i) columns[i] = row.texts[i + 2];
      // A clip row can be hit over its full width, unlike a file row, whose hit rectangle ends
      // with the name.
      EXPECT_EQ(record.record.hitRight, record.record.width);
    }
    folder->Release();
    return columns;
  }

  fs::path drive_;
  test::Drawing drawing_;
  FakeHost host_;
  BinViewParams params_{64, 48, nullptr, 0, 0};
};

using ClipColumns = std::array<std::string, 5>;

TEST_F(ClipDetailTest, ClipColumnsFromThePropertySet) {
  WriteClip("take.lcp", CLSID_ClipPropertySet, "Reel 2: a windy shot");
  // At 25 frames 95 gives 3:20, 30 gives 1:05 and 95 + 30 = 125 gives 5:00. The comment is what
  // follows the colon in the display name, with its leading space kept.
  EXPECT_EQ(Columns("take.lcp"), (ClipColumns{"0:00:03:20", "0:00:01:05", "0:00:05:00", "Tape 7", " a windy shot"}));
  WriteClip("plain.lcp", CLSID_ClipPropertySet, nullptr);
  // Without a display name the comment is a single space, not an empty text; the other columns do
  // not depend on it.
  EXPECT_EQ(Columns("plain.lcp"), (ClipColumns{"0:00:03:20", "0:00:01:05", "0:00:05:00", "Tape 7", " "}));
}

// Another program reading the clip file (sharing it for reading) does not hide its columns.
TEST_F(ClipDetailTest, AClipFileAnotherReaderHasOpenStillShowsItsColumns) {
  WriteClip("open.lcp", CLSID_ClipPropertySet, "Reel 3: dusk");
  IStorage* other = nullptr;
  // This reader denies writing to others while it holds the file, so the view can open it too only
  // if it asks for reading and allows other readers.
  ASSERT_EQ(StgOpenStorage(u"D:\\open.lcp", nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &other), S_OK);
  EXPECT_EQ(Columns("open.lcp"), (ClipColumns{"0:00:03:20", "0:00:01:05", "0:00:05:00", "Tape 7", " dusk"}));
  // Two readers at once: the view reads it twice while the other still holds it.
  EXPECT_EQ(Columns("open.lcp")[3], "Tape 7");
  other->Release();
}

TEST_F(ClipDetailTest, FilesThatAreNoClipsShowBlanks) {
  const ClipColumns blank{" ", " ", " ", " ", " "};
  // The contents are those of a good clip, so the blanks come from the upper-case extension alone.
  WriteClip("UPPER.LCP", CLSID_ClipPropertySet, "x");
  EXPECT_EQ(Columns("UPPER.LCP"), blank);
  // The inner storage exists but holds no properties stream.
  WriteClip("nostream.lcp", CLSID_ClipPropertySet, "x", false);
  EXPECT_EQ(Columns("nostream.lcp"), blank);
  // The name passes as a clip here, and opening the file as a storage is what fails.
  norv::test::write_file(drive_ / "text.lcp", "not a compound file");
  EXPECT_EQ(Columns("text.lcp"), blank);
  // A clip file naming another class is never loaded.
  WriteClip("foreign.lcp", CLSID_ShellLink, "x");
  EXPECT_EQ(Columns("foreign.lcp"), blank);
}

TEST_F(ClipDetailTest, HitsByColumn) {
  FakeFolder folder;
  // A name is enough for this test: the column bounds do not depend on clip data, so no clip file
  // is written.
  folder.children[1] = ChildFacts{"a.lcp", BIN_INFO_NAME};
  ViewUnderTest view(CLSID_ClipDetailView, drawing_.get(), &host_, &params_);
  TestPicture picture(1, 64, 48);
  FakeItem item(&folder, 1, picture.image);
  HeldRecord record;
  ASSERT_EQ(view->BuildRecord(&item, &record.record, BIN_MODE_NORMAL), S_OK);
  // Right ends: 67 (picture), 203 (name), 291, 379, 467, 571 (tape), then the comment.
  const std::pair<LONG, LONG> cases[] = {{10, BIN_PART_PICTURE}, {100, BIN_PART_CAPTION}, {210, BIN_PART_ROW},
                                         {560, BIN_PART_ROW}, {600, BIN_PART_COMMENT}, {9000, BIN_PART_COMMENT}};
  for (const auto& [x, expected] : cases) {
    LONG part = -1;
    ASSERT_EQ(view->HitTest(&item, &record.record, &part, x, 0), S_OK);
    EXPECT_EQ(part, expected) << x;
  }
  // The clip view gives no tip and fails, whereas the file view succeeds with an empty text.
  EXPECT_EQ(view->GetTipText(&item, nullptr, 0), E_FAIL);
}

}  // namespace
}  // namespace binsrv
