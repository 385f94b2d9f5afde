// A control in its panel file: the streams it saves, read back by python3-olefile with the
// layout decoded independently; the round trip through our own compound files; old streams
// removed; and short, long or damaged streams loaded the safe way.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "attribute_control.h"
#include "norv/test_support.h"

namespace {

using ctlkit::LookBlock;
using ctlkit::test::AttributeControl;
using ctlkit::test::CountingPanel;

// Absolute path, so the interpreter does not depend on PATH. HaveOlefile tests that this same file
// exists before anything runs it.
constexpr const char* kPython = "/usr/bin/python3";
// Exclusive sharing means a storage can be open only once at a time, so PanelFile has to let go of
// its interfaces before the file is opened again. STGM_TRANSACTED is absent, which is why no
// Commit call follows the saves.
constexpr DWORD kFileMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Lets unique_ptr give back a COM reference instead of calling delete. No null check is needed,
// because unique_ptr does not call its deleter for a null pointer.
struct ReleaseInterface {
  void operator()(IUnknown* object) const { object->Release(); }
};
// Takes over the reference that an out parameter already carries; reset() adds none of its own, so
// a raw pointer must be handed to one Ref only.
template <class Interface>
using Ref = std::unique_ptr<Interface, ReleaseInterface>;

// Turns each byte into one UTF-16 unit without decoding, so the text has to be plain ASCII; a
// UTF-8 path would come out wrong.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A panel file with one control storage, made afresh or opened again.
struct PanelFile {
  // The checks are EXPECT because gtest's ASSERT macros return from the function, which a
  // constructor does not allow. Each raw pointer goes into its Ref straight after the call that
  // made it.
  explicit PanelFile(const std::string& name) : path(norv::test::fresh_dir(name) / "panel.pnl") {
    IStorage* root_made = nullptr;
    EXPECT_EQ(StgCreateDocfile(Wide(path.string()).c_str(), kFileMode | STGM_CREATE, 0, &root_made), S_OK);
    root.reset(root_made);
    IStorage* control_made = nullptr;
    EXPECT_EQ(root->CreateStorage(u"Play button", kFileMode | STGM_CREATE, 0, 0, &control_made), S_OK);
    control.reset(control_made);
  }
  // Drops both interfaces and opens the same file again, so that later reads go through newly
  // opened storages. The old root must be gone first, since it holds the file exclusively. A
  // failing ASSERT leaves only this method, not the test that called it.
  void Reopen() {
    control.reset();
    root.reset();
    IStorage* root_opened = nullptr;
    ASSERT_EQ(StgOpenStorage(Wide(path.string()).c_str(), nullptr, kFileMode, nullptr, 0, &root_opened), S_OK);
    root.reset(root_opened);
    IStorage* control_opened = nullptr;
    ASSERT_EQ(root->OpenStorage(u"Play button", nullptr, kFileMode, nullptr, 0, &control_opened), S_OK);
    control.reset(control_opened);
  }
  // Releases the control storage before its parent, which lets another process open the file. Has
  // and Write must not be called afterwards, as control is then null.
  void Close() {
    control.reset();
    root.reset();
  }
  // Any failure to open counts as absent. The stream is released at once because it was opened
  // exclusively and would block the next open of the same name.
  bool Has(const OLECHAR* name) {
    IStream* stream = nullptr;
    if (FAILED(control->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) return false;
    stream->Release();
    return true;
  }
  // STGM_CREATE replaces a stream that is already there. With no bytes the stream is still created
  // with length zero, which is a different case for the loader from a missing stream.
  void Write(const OLECHAR* name, const std::vector<BYTE>& bytes) {
    IStream* stream = nullptr;
    ASSERT_EQ(control->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
    ULONG written = 0;
    if (!bytes.empty()) {
      EXPECT_EQ(stream->Write(bytes.data(), ULONG(bytes.size()), &written), S_OK);
    }
    stream->Release();
  }

  std::filesystem::path path;
  // Declared before control so that it is destroyed after it: members go in reverse order, and the
  // child storage is released before its parent.
  Ref<IStorage> root;
  Ref<IStorage> control;
};

// Builds a valid shape: a 32-byte header and two rectangles of 16 bytes, 64 bytes in all. The
// damaged shapes are made by cutting or patching this block.
std::vector<BYTE> ShapeBlock() {
  ctlkit::RegionData data;
  data.rectangles = {{0, 0, 40, 10}, {5, 10, 35, 20}};
  data.UpdateHeader();
  // The bounds are the union of the two rectangles: left 0, top 0 and right 40 come from the
  // first, bottom 20 from the second.
  data.header.rcBound = {0, 0, 40, 20};
  return data.Block();
}

// A control whose look differs from the defaults in every kind of field.
void Dress(AttributeControl& control, CountingPanel& panel) {
  LookBlock& look = control.look_;
  look.border_x = 3;
  // A negative value shows that the sign survives both the stream and the independent decoding.
  look.border_y = -4;
  ctlkit::CopyLookText(look.font_face, ctlkit::kLookFontFaceMax, "Verdana");
  look.font_size = 12;
  look.font_style = 1;
  look.face_colour = 0x123456;
  look.handle_width = 20;
  look.handle_height = 30;
  look.edge_size = 2;
  ctlkit::CopyLookText(look.text, ctlkit::kLookTextMax, "Play");
  look.content_alignment = 0x41;
  look.content_offset = {1, 2};
  control.state_.panel = &panel;
  control.state_.region_data = ShapeBlock();
  EXPECT_EQ(control.pictures_.Attach(2, "face.bmp", &panel), S_OK);
  // The name holds a byte above 0x7F, so the tests see whether it is stored as that single byte;
  // the Python script prints it as \xe4.
  EXPECT_EQ(control.pictures_.Attach(5, "M\xE4sk", &panel), S_OK);
}

// The place a panel keeps for its child: every field set, the name filling part of its room.
ctlkit::PanelPositionInfo Place() {
  // Zeroing the whole struct matters: the room after "Play" in the name is then the same in every
  // result, and the tests can compare places with memcmp.
  ctlkit::PanelPositionInfo place{};
  place.layoutFlags = 0x5;
  place.x = 10;
  place.y = -20;
  place.width = 40;
  place.height = 30;
  place.entryFlags = 0x2;
  std::strcpy(place.name, "Play");
  return place;
}

// Reports a missing module as a failure rather than a skip, so the test cannot pass without the
// independent reading. The caller still has to return on false.
bool HaveOlefile() {
  if (std::filesystem::exists(kPython) && norv::test::run_tool({kPython, "-c", "import olefile"}) == 0) return true;
  ADD_FAILURE() << "olefile is not importable by " << kPython << ": install the Debian package python3-olefile";
  return false;
}

TEST(ControlStreams, OlefileReadsWhatWasSaved) {
  PanelFile file("control_streams_olefile");
  AttributeControl control;
  CountingPanel panel;
  Dress(control, panel);
  // The 5 is the control type, stored in front of the look block; the script prints it as type=5.
  // Those 4 bytes and the 248 of the block make the 252 bytes expected for the attributes stream.
  ASSERT_EQ(ctlkit::SaveControl(file.control.get(), 5, control.look_, control.state_, control.pictures_), S_OK);
  ASSERT_EQ(ctlkit::SavePanelPosition(file.control.get(), Place()), S_OK);
  // The script runs in another process, so the file must be released before it is started.
  file.Close();
  if (!HaveOlefile()) return;

  std::string out;
  const auto script = norv::test::source_dir() / "ctlkit/tests/control_streams_read.py";
  ASSERT_EQ(norv::test::run_tool({kPython, script.string(), file.path.string()}, &out), 0);
  // Fields that Dress leaves alone appear here with their starting values, so changing a default
  // in LookDefaults can break this text too. Colours are in hex but the alignment is decimal: 0x41
  // reads as 65.
  const std::string expected =
      "stream Play button/BigDipper 34\n"
      "  picture kind=2 name=face.bmp\n"
      "  picture kind=5 name=M\\xe4sk\n"
      "stream Play button/LittleDipper 64\n"
      "  header=32 kind=1 count=2 region_size=64\n"
      "  rect=0,0,40,10\n"
      "  rect=5,10,35,20\n"
      "stream Play button/NorvControlAttributes 252\n"
      "  type=5\n  border_x=3\n  border_y=-4\n  face=Verdana\n  font_size=12\n  font_style=1\n"
      "  text_colour=20C0FF\n  text_colour_pressed=A0A0FF\n  text_colour_excited=20C0FF\n"
      "  face_colour=123456\n  face_colour_pressed=A00C30\n  face_colour_excited=780624\n"
      "  glow_colour=00FFFF\n  glow_colour_excited=00C8C8\n  class_colour=969696\n  reserved0=0\n"
      "  text_colour_dimmed=404040\n  face_colour_dimmed=808080\n  handle_width=20\n  handle_height=30\n"
      "  track_width=0\n  track_height=0\n  edge_size=2\n  glow_spill=0\n  glow_alpha=96\n"
      "  glow_alpha_excited=30\n  bulb_alpha=160\n  text=Play\n  content_alignment=65\n  content_alpha=255\n"
      "  string_id=0\n  class_value=0\n  class_state_mask=0\n  region_offset_x=0\n  region_offset_y=0\n"
      "  content_x=1\n  content_y=2\n  pressed_x=1\n  pressed_y=1\n  reserved1=0\n"
      "stream Play button/PanelPositionInfo 280\n"
      "  layout=5 position=10,-20 size=40x30 flags=2 name=Play\n";
  EXPECT_EQ(out, expected);
}

TEST(ControlStreams, LoadGivesBackWhatWasSaved) {
  PanelFile file("control_streams_round_trip");
  AttributeControl saved;
  CountingPanel panel;
  Dress(saved, panel);
  ASSERT_EQ(ctlkit::SaveControl(file.control.get(), 5, saved.look_, saved.state_, saved.pictures_), S_OK);
  ASSERT_EQ(ctlkit::SavePanelPosition(file.control.get(), Place()), S_OK);
  // Loading from a reopened file shows that the data reached it, not just the storage objects that
  // wrote it.
  file.Reopen();

  AttributeControl loaded;
  CountingPanel loaded_panel;
  // The panel has to be set before the load, because the loaded pictures register their use with
  // it; the count for face.bmp is checked below.
  loaded.state_.panel = &loaded_panel;
  ASSERT_EQ(ctlkit::LoadControl(file.control.get(), loaded), S_OK);
  // Compares the raw block, so bytes behind the text terminators and reserved fields have to match
  // as well.
  EXPECT_EQ(std::memcmp(&loaded.look_, &saved.look_, sizeof(LookBlock)), 0);
  EXPECT_EQ(loaded.state_.region_data, saved.state_.region_data);
  ASSERT_EQ(loaded.pictures_.entries().size(), 2u);
  EXPECT_EQ(loaded.pictures_.entries()[1].name, "M\xE4sk");
  EXPECT_EQ(loaded.pictures_.entries()[1].kind, 5);
  EXPECT_EQ(loaded_panel.uses["face.bmp"], 1);

  // The renderer, sizes, layout and shape follow what was loaded.
  ASSERT_FALSE(loaded.renderer.texts.empty());
  EXPECT_EQ(loaded.renderer.texts.back(), "Play");
  EXPECT_EQ(loaded.renderer.face, "Verdana");
  EXPECT_EQ(loaded.renderer.size, 12);
  ASSERT_EQ(loaded.handle_sizes.size(), 1u);
  EXPECT_EQ(loaded.handle_sizes[0].cx, 20);
  EXPECT_EQ(loaded.handle_sizes[0].cy, 30);
  EXPECT_EQ(loaded.layouts, 1);
  EXPECT_EQ(loaded.shapes, 1);
  // One repaint for the whole load, however many fields it changed.
  EXPECT_EQ(loaded.repaints, 1);

  ctlkit::PanelPositionInfo place{};
  EXPECT_EQ(ctlkit::LoadPanelPosition(file.control.get(), &place), S_OK);
  const ctlkit::PanelPositionInfo expected = Place();
  EXPECT_EQ(std::memcmp(&place, &expected, sizeof place), 0);
}

TEST(ControlStreams, APlaceIsTakenOnlyWhole) {
  const ctlkit::PanelPositionInfo before = Place();
  // Every byte is 'n', including the whole name field, so the stored name has no terminator of its
  // own.
  std::vector<BYTE> unterminated(sizeof(ctlkit::PanelPositionInfo), 'n');
  struct Case {
    const char* name;
    std::optional<std::vector<BYTE>> bytes;  // none: no stream
    HRESULT expected;
    bool taken;
  };
  // 279 is one byte less than the 280 of a full place, the closest length that must be refused.
  const Case cases[] = {
      {"missing", std::nullopt, STG_E_FILENOTFOUND, false},
      {"short", std::vector<BYTE>(279, 1), E_FAIL, false},
      {"name without terminator", unterminated, S_OK, true},
  };
  for (const Case& c : cases) {
    PanelFile file("control_streams_place");
    if (c.bytes) file.Write(ctlkit::kPositionStream, *c.bytes);
    ctlkit::PanelPositionInfo place = before;
    EXPECT_EQ(ctlkit::LoadPanelPosition(file.control.get(), &place), c.expected) << c.name;
    if (!c.taken) {
      // A refused load must leave the caller's struct as it was, down to the last byte.
      EXPECT_EQ(std::memcmp(&place, &before, sizeof place), 0) << c.name;
    } else {
      // The loader puts the terminator in the last byte of the name, which leaves one character
      // less than the field's size.
      EXPECT_EQ(std::strlen(place.name), sizeof place.name - 1) << c.name;
    }
  }
}

TEST(ControlStreams, SavingWithoutShapeOrPicturesRemovesTheirOldStreams) {
  PanelFile file("control_streams_removed");
  AttributeControl control;
  CountingPanel panel;
  Dress(control, panel);
  ASSERT_EQ(ctlkit::SaveControl(file.control.get(), 5, control.look_, control.state_, control.pictures_), S_OK);
  ASSERT_TRUE(file.Has(ctlkit::kWindowShapeStream));
  ASSERT_TRUE(file.Has(ctlkit::kNamedPicturesStream));

  // A fresh control has neither region data nor pictures, so saving it over the first one must
  // delete both streams rather than leave the old ones to be loaded later.
  AttributeControl plain;
  ASSERT_EQ(ctlkit::SaveControl(file.control.get(), 5, plain.look_, plain.state_, plain.pictures_), S_OK);
  EXPECT_TRUE(file.Has(ctlkit::kAttributesStream));
  EXPECT_FALSE(file.Has(ctlkit::kWindowShapeStream));
  EXPECT_FALSE(file.Has(ctlkit::kNamedPicturesStream));
  EXPECT_EQ(ctlkit::SaveControl(nullptr, 5, plain.look_, plain.state_, plain.pictures_), E_INVALIDARG);

  // Pictures that cannot be stored fail the save, so the panel is not taken for saved; the
  // other streams are written all the same.
  ASSERT_EQ(plain.pictures_.Attach(3, "cut\x80" "off", &panel), S_OK);
  plain.state_.region_data = ShapeBlock();
  EXPECT_EQ(ctlkit::SaveControl(file.control.get(), 5, plain.look_, plain.state_, plain.pictures_), E_INVALIDARG);
  EXPECT_TRUE(file.Has(ctlkit::kAttributesStream));
  // The plain save above removed this stream, so finding it again shows that the failing save
  // wrote it.
  EXPECT_TRUE(file.Has(ctlkit::kWindowShapeStream));
  EXPECT_EQ(ctlkit::LoadControl(nullptr, plain), E_INVALIDARG);
}

TEST(ControlStreams, AttributeStreamsOfAnyLength) {
  // The stored block is all 0x11 bytes; what a short stream lacks comes from the defaults, a
  // longer one is read only up to the block's size.
  const LookBlock defaults = ctlkit::LookDefaults();
  // The sizes 0 and 2 end inside the 4-byte type, 100 ends within the block, 252 is exact and 400
  // runs past it.
  for (const std::size_t size : {std::size_t(0), std::size_t(2), std::size_t(100), std::size_t(252), std::size_t(400)}) {
    SCOPED_TRACE("stream of " + std::to_string(size) + " bytes");
    PanelFile file("control_streams_length");
    std::vector<BYTE> bytes(size, 0x11);
    file.Write(ctlkit::kAttributesStream, bytes);
    AttributeControl control;
    // Text from before the load must not show through: where the stream is too short to reach this
    // field, the default has to replace it.
    ctlkit::CopyLookText(control.look_.text, ctlkit::kLookTextMax, "Before");
    ASSERT_EQ(ctlkit::LoadControl(file.control.get(), control), S_OK);
    // The first 4 bytes are the control type and not part of the block. A stream of 100 bytes
    // therefore gives 96 block bytes, and one of 400 is capped at the block's size.
    const std::size_t from_file = size < 4 ? 0 : std::min<std::size_t>(size - 4, sizeof(LookBlock));
    const auto* block = reinterpret_cast<const BYTE*>(&control.look_);
    for (std::size_t i = 0; i < sizeof(LookBlock); ++i) {
      BYTE expected = i < from_file ? BYTE(0x11) : reinterpret_cast<const BYTE*>(&defaults)[i];
      // Texts read from a file always end inside their fields.
      if (i == offsetof(LookBlock, font_face) + ctlkit::kLookFontFaceMax && i < from_file) expected = 0;
      if (i == offsetof(LookBlock, text) + ctlkit::kLookTextMax && i < from_file) expected = 0;
      ASSERT_EQ(block[i], expected) << "block byte " << i;
    }
    char text[80];
    EXPECT_EQ(control.Get(21, text), S_OK);
    // from_file is 0, 96 or 248 here. Only 248 gets past 118 and fills the text, whose last byte
    // becomes the terminator, leaving 79 characters; in the other cases the text is the empty
    // default.
    EXPECT_EQ(std::strlen(text), from_file > 118 ? 79u : 0u);
  }
}

TEST(ControlStreams, KeepTextOnLoadKeepsTheControlsText) {
  PanelFile file("control_streams_keep_text");
  AttributeControl saved;
  ctlkit::CopyLookText(saved.look_.text, ctlkit::kLookTextMax, "From the file");
  saved.look_.border_x = 9;
  ASSERT_EQ(ctlkit::SaveControl(file.control.get(), 1, saved.look_, saved.state_, saved.pictures_), S_OK);

  AttributeControl control;
  // Attribute 61 makes the control keep its own text during a load. It is set before LoadControl,
  // which consults it.
  ASSERT_EQ(control.Set(61, LONG_PTR(1)), S_OK);
  ctlkit::CopyLookText(control.look_.text, ctlkit::kLookTextMax, "Kept");
  ASSERT_EQ(ctlkit::LoadControl(file.control.get(), control), S_OK);
  EXPECT_STREQ(control.look_.text, "Kept");
  // Only the text is held back; the other fields still come from the file.
  EXPECT_EQ(control.look_.border_x, 9);

  ASSERT_EQ(control.Set(61, LONG_PTR(0)), S_OK);
  ASSERT_EQ(ctlkit::LoadControl(file.control.get(), control), S_OK);
  EXPECT_STREQ(control.look_.text, "From the file");
}

TEST(ControlStreams, DamagedWindowShapesLeaveARectangle) {
  const std::vector<BYTE> good = ShapeBlock();
  // Copies the good block and overwrites one 4-byte header field. In RGNDATAHEADER, offset 0 is
  // the header's size and offset 8 the number of rectangles.
  auto with = [&](std::size_t offset, DWORD value) {
    std::vector<BYTE> bytes = good;
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    bool shaped;
  };
  // A count of 3 would need 32 + 3 * 16 = 80 bytes where 64 are stored. The count 0xFFFFFFF0 times
  // 16 does not fit in 32 bits, so the size check must not rely on such a product. Cutting 16
  // bytes removes exactly one rectangle.
  const std::vector<Case> cases = {
      {"whole", good, true},
      {"bytes after the block", [&] {
         std::vector<BYTE> bytes = good;
         bytes.insert(bytes.end(), 8, 0xEE);
         return bytes;
       }(),
       true},
      {"empty", {}, false},
      {"header only", std::vector<BYTE>(good.begin(), good.begin() + 32), false},
      {"one rectangle short", std::vector<BYTE>(good.begin(), good.end() - 16), false},
      {"count beyond the stream", with(8, 3), false},
      {"count beyond any region", with(8, 0xFFFFFFF0u), false},
      {"header size not 32", with(0, 16), false},
  };
  for (const Case& c : cases) {
    PanelFile file("control_streams_shape");
    file.Write(ctlkit::kWindowShapeStream, c.bytes);
    AttributeControl control;
    control.state_.region_data = good;  // a shape from before the load never survives it
    // A damaged shape does not fail the load; the control just ends up without region data. The
    // file has no attributes stream either, and that is no error.
    ASSERT_EQ(ctlkit::LoadControl(file.control.get(), control), S_OK) << c.name;
    // For the block with trailing bytes the result must equal good, so the 8 extra bytes are not
    // kept.
    EXPECT_EQ(control.state_.region_data, c.shaped ? good : std::vector<BYTE>{}) << c.name;
  }
}

TEST(ControlStreams, StringIdFillsTheTextOnLoad) {
  HRESULT hr = S_OK;
  auto* table = static_cast<ctlkit::NorvStringTable*>(ctlkit::NorvStringTable::CreateObject(nullptr, &hr));
  // The test holds its own reference, given back at the end, so the table lasts through both
  // loads.
  table->NonDelegatingAddRef();
  table->SetString(40, "Pause");
  PanelFile file("control_streams_string");
  AttributeControl saved;
  saved.look_.string_id = 40;
  ctlkit::CopyLookText(saved.look_.text, ctlkit::kLookTextMax, "Old");
  ASSERT_EQ(ctlkit::SaveControl(file.control.get(), 1, saved.look_, saved.state_, saved.pictures_), S_OK);

  AttributeControl outside;  // no panel: the stored text stays
  outside.strings = table;
  ASSERT_EQ(ctlkit::LoadControl(file.control.get(), outside), S_OK);
  EXPECT_STREQ(outside.look_.text, "Old");

  AttributeControl inside;
  CountingPanel panel;
  inside.state_.panel = &panel;
  inside.strings = table;
  ASSERT_EQ(ctlkit::LoadControl(file.control.get(), inside), S_OK);
  EXPECT_STREQ(inside.look_.text, "Pause");
  // The renderer must have been given the text from the table last, not the stored "Old".
  EXPECT_EQ(inside.renderer.texts.back(), "Pause");
  table->NonDelegatingRelease();
}

}  // namespace
