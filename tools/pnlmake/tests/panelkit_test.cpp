// The compiler and the dump in the test process, with the control tests' control class joined to
// the tools' classes beside the library's: what each control key sets on the control, the dump
// giving it all back, the dump with its pictures compiling to the same dump, and refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "compiler.h"
#include "ctlkit/panel_file.h"
#include "dump.h"
#include "norv/test_support.h"
#include "panel_fixture.h"

namespace {

namespace fs = std::filesystem;
using panel_test::TestControl;
using panelkit::Json;

// The stored control type the test class goes by.
constexpr long kTestType = 0x7E;

// SetUp calls this before each test, since a description can name TestControl only once the class
// is known to the tools.
void JoinTestClass() {
  panelkit::AddDesignClass({"TestControl",
                            []() -> INorvControl* {
                              TestControl* control = TestControl::Make();
                              // The type set here is what the test function below compares, and so
                              // how a dump can tell from a stored control that it is a
                              // TestControl.
                              control->set_class_type(kTestType);
                              return control;
                            },
                            [](std::int32_t type, const ctlkit::LookBlock&) { return type == kTestType; },
                            {},
                            nullptr,
                            nullptr});
}

// A failed ASSERT only leaves this helper; SetUp goes on, and the test then fails where it needs
// the picture.
void WriteBmp(const fs::path& path, int width, int height, int bits, COLORREF colour) {
  fs::create_directories(path.parent_path());
  Dib dib;
  ASSERT_TRUE(dib.Create(width, height, bits));
  // A COLORREF leaves its top byte zero, so a 32-bit picture gets 0xFF there: RGB(200, 100, 50) is
  // 0x003264C8 and becomes 0xFF3264C8.
  dib.Clear(bits == 32 ? colour | 0xFF000000u : colour);
  ASSERT_EQ(dib.WriteBMPFile(path.string().c_str()), 0);
}

// Gives each test a fresh folder with three pictures: a 24-bit one, a 32-bit one and an 8-bit
// mask. The two colour depths are deliberate inputs, as the panel stores them in different forms
// and the dump reports different formats.
class Panelkit : public testing::Test {
 protected:
  void SetUp() override {
    JoinTestClass();
    folder_ = norv::test::fresh_dir("panelkit");
    WriteBmp(folder_ / "art" / "up.bmp", 6, 4, 24, RGB(10, 20, 30));
    WriteBmp(folder_ / "art" / "glow.bmp", 5, 5, 32, RGB(200, 100, 50));
    Dib mask;
    mask.Create(12, 8, 8);
    mask.Clear(0);
    // The arguments are left, top, width and height, so the shape's bounds are 2, 1, 2 + 6 = 8 and
    // 1 + 5 = 6, the numbers the tests look for.
    mask.FillRect(2, 1, 6, 5, RGB(255, 255, 255));
    ASSERT_EQ(mask.WriteBMPFile((folder_ / "art" / "mask.bmp").string().c_str()), 0);
  }

  // Picture paths in the description, such as art/up.bmp, are found from the test's folder. A
  // mistake in the description comes out as a std::runtime_error.
  panelkit::PanelRef Compile(const std::string& description) {
    return panelkit::CompilePanel(Json::parse(description), folder_, folder_);
  }
  // Borrows the panel, which the caller must keep alive during the call. The path is returned even
  // when saving failed, with the failure recorded.
  std::string Save(INorvPanel* panel, const std::string& name) {
    const std::string file = (folder_ / name).string();
    EXPECT_EQ(ctlkit::PanelDesign::Of(panel)->SaveToFile(file.c_str()), S_OK);
    return file;
  }

  panel_test::Pictures pictures_;
  fs::path folder_;
};

// The first control carries nearly every key, the second takes its text from the string table and
// is hidden, and the third is a child panel. The file art/up.bmp is used twice in the first
// control and once in the child, to show what is shared and where.
const char* const kDescription = R"({
  "strings": {"5": "From the table"},
  "controls": [
    {"class": "TestControl", "text": "Play", "id": 7, "command": 9, "layout": 1, "at": [3, 4], "size": [50, 20],
     "state": 32, "attributes": {"28": "#112233", "8": "Verdana", "9": 12, "77": [2, 3], "11": 4},
     "pictures": {"up": "art/up.bmp", "down": {"file": "art/glow.bmp", "name": "Glow"}, "0x5": "art/up.bmp"},
     "region": "art/mask.bmp"},
    {"class": "TestControl", "stringId": 5, "hidden": true},
    {"class": "NorvPanel", "controls": [{"class": "TestControl", "text": "Inner", "pictures": {"ghosted": "art/up.bmp"}}]}
  ]
})";

TEST_F(Panelkit, EachControlKeyIsSetThroughTheControlsOwnCalls) {
  const panelkit::PanelRef panel = Compile(kDescription);
  auto* made = static_cast<ctlkit::NorvPanel*>(panel.get());
  ASSERT_EQ(made->children().size(), 3u);
  auto* first = static_cast<TestControl*>(made->children()[0]->control);
  char text[84] = "";
  ASSERT_EQ(first->GetAttribute(ctlkit::kAttrText, text), S_OK);
  EXPECT_STREQ(text, "Play");
  EXPECT_EQ(first->attribute_state().control_id, 7);
  EXPECT_EQ(first->attribute_state().command_id, 9);
  // The text is red, green, blue, while a COLORREF keeps red in the lowest byte: #112233 becomes
  // 0x332211.
  EXPECT_EQ(first->look().face_colour, 0x332211u);
  EXPECT_STREQ(first->look().font_face, "Verdana");
  EXPECT_EQ(first->look().font_size, 12);
  EXPECT_EQ(first->look().border_x, 4);
  EXPECT_EQ(first->look().content_offset.x, 2);
  EXPECT_EQ(first->look().content_offset.y, 3);
  EXPECT_EQ(first->look().handle_width, 50);
  // Only the ghosted bit is compared, so other bits in the control's state do not matter.
  EXPECT_EQ(first->GetState() & ctlkit::kStateGhosted, ctlkit::kStateGhosted);
  // Fatal, because the bytes are read as an RGNDATA header next and an empty buffer has none.
  ASSERT_FALSE(first->attribute_state().region_data.empty());
  const auto* shape = reinterpret_cast<const RGNDATA*>(first->attribute_state().region_data.data());
  EXPECT_EQ(shape->rdh.rcBound.left, 2);
  EXPECT_EQ(shape->rdh.rcBound.right, 8);
  std::vector<std::pair<std::int32_t, std::string>> named;
  for (const auto& entry : first->pictures().entries()) named.emplace_back(entry.kind, entry.name);
  // Entries are compared in the order of the description. A picture without a name of its own goes
  // by its path, and one with a name by that name, so glow.bmp appears only as Glow.
  EXPECT_EQ(named, (std::vector<std::pair<std::int32_t, std::string>>{
                       {ctlkit::kPictureUp, "art/up.bmp"}, {ctlkit::kPictureDown, "Glow"}, {5, "art/up.bmp"}}));
  // Shared pictures stored under their names, in their own forms.
  const auto& shared = made->shared_pictures().pictures();
  // Three uses make two pictures, since "up" and "0x5" name the same one. Fatal because both are
  // indexed below.
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0]->name, "art/up.bmp");
  // The 24-bit file is held as a picture and the 32-bit one as a bitmap.
  EXPECT_NE(shared[0]->picture, nullptr);
  EXPECT_EQ(shared[1]->name, "Glow");
  EXPECT_NE(shared[1]->bitmap, nullptr);

  const ctlkit::PanelPositionInfo& place = made->children()[0]->position;
  EXPECT_EQ(place.layoutFlags, 1u);
  EXPECT_EQ(place.x, 3);
  EXPECT_EQ(place.y, 4);
  // This control has a place given by "at" and is fixed; the second has none and carries the
  // hidden flag instead.
  EXPECT_EQ(place.entryFlags, ctlkit::kEntryFixed);
  EXPECT_STREQ(place.name, "Play");
  auto* second = static_cast<TestControl*>(made->children()[1]->control);
  EXPECT_STREQ(second->look().text, "From the table");
  EXPECT_EQ(made->children()[1]->position.entryFlags, ctlkit::kEntryHidden);
  // A control inside a child panel takes its pictures from that panel.
  auto* inner_panel = static_cast<ctlkit::NorvPanel*>(made->children()[2]->control);
  // The child holds art/up.bmp itself, although the outer panel has a picture of that name too.
  ASSERT_EQ(inner_panel->shared_pictures().pictures().size(), 1u);
}

TEST_F(Panelkit, TheDumpGivesBackWhatTheFileHolds) {
  const panelkit::PanelRef panel = Compile(kDescription);
  const std::string file = Save(panel.get(), "made.pnl");
  std::vector<std::string> warnings;
  const Json dump = panelkit::DumpPanelFile(file, {}, &warnings);
  EXPECT_TRUE(warnings.empty());
  const Json& first = dump["controls"][0];
  EXPECT_EQ(first["class"], "TestControl");
  EXPECT_EQ(first["text"], "Play");
  EXPECT_EQ(first["layout"], 1);
  EXPECT_EQ(first["at"], Json::array({3, 4}));
  EXPECT_EQ(first["size"], Json::array({50, 20}));
  // Attributes come back in the form they were written in: the colour as #112233 rather than a
  // number, the offset as a pair.
  EXPECT_EQ(first["attributes"], Json::parse(R"({"8": "Verdana", "9": 12, "11": 4, "28": "#112233", "77": [2, 3]})"));
  EXPECT_EQ(first["pictures"]["up"]["name"], "art/up.bmp");
  EXPECT_EQ(first["pictures"]["up"]["width"], 6);
  // The format tells the two stored forms apart: 0x400 for the 24-bit picture here, 0x800 for the
  // 32-bit one below.
  EXPECT_EQ(first["pictures"]["up"]["format"], "0x400");
  EXPECT_EQ(first["pictures"]["down"]["name"], "Glow");
  EXPECT_EQ(first["pictures"]["down"]["format"], "0x800");
  EXPECT_EQ(first["pictures"]["0x5"]["name"], "art/up.bmp");
  EXPECT_EQ(first["region"]["bounds"], Json::array({2, 1, 8, 6}));
  // What the file does not hold: the ids, the command and the state.
  for (const char* absent : {"id", "command", "state", "hidden", "stringId"}) EXPECT_FALSE(first.contains(absent)) << absent;
  const Json& second = dump["controls"][1];
  // Both the number in the string table and the text it stands for are given.
  EXPECT_EQ(second["stringId"], 5);
  EXPECT_EQ(second["text"], "From the table");
  EXPECT_EQ(second["hidden"], true);
  EXPECT_EQ(dump["controls"][2]["controls"][0]["pictures"]["ghosted"]["name"], "art/up.bmp");
  EXPECT_EQ(dump["streams"]["Control000/LittleDipper"], 32 + 16);
}

TEST_F(Panelkit, ADumpWithItsPicturesCompilesToTheSameDump) {
  // The compiled panel is a temporary that lives until the end of this statement, long enough for
  // Save to use the bare pointer.
  const std::string file = Save(Compile(kDescription).get(), "first.pnl");
  // This dump sums pictures up instead of naming written files, so it can be compared with the
  // dump of the second file at the end.
  const Json first = panelkit::DumpPanelFile(file, {}, nullptr);
  panelkit::DumpOptions options;
  options.pictures = (folder_ / "dumped").string();
  const Json described = panelkit::DumpPanelFile(file, options, nullptr);
  // Named pictures keep their names; the files are the dumped ones.
  EXPECT_EQ(described["controls"][0]["pictures"]["down"]["name"], "Glow");
  EXPECT_EQ(described["controls"][0]["pictures"]["up"]["file"], options.pictures.value() + "/up.png");
  // Both uses of the shared picture point to one written file, named after the last part of its
  // name with the extension png.
  EXPECT_EQ(described["controls"][0]["pictures"]["0x5"]["file"], options.pictures.value() + "/up.png");
  EXPECT_EQ(described["controls"][0]["region"], options.pictures.value() + "/control000-region.png");
  const std::string again = Save(panelkit::CompilePanel(described, folder_, folder_).get(), "again.pnl");
  // Compared as indented text, so a difference shows up as readable lines in the failure message.
  EXPECT_EQ(panelkit::DumpPanelFile(again, {}, nullptr).dump(2), first.dump(2));
}

// Each message must begin with or contain the place of the mistake, such as controls[0].region, so
// that it can be found in a long description. In the second case the first control has already
// taken art/up.bmp as a name through its path, and the other control claims it for glow.bmp.
TEST_F(Panelkit, MistakesAreNamed) {
  struct Case {
    const char* description;
    const char* message;
  };
  const Case cases[] = {
      {R"({"controls": [{"class": "TestControl", "sequence": "frames%d.bmp"}]})",
       "controls[0].sequence: the class \"TestControl\" shows no picture sequence"},
      {R"({"controls": [{"class": "TestControl", "pictures": {"up": "art/up.bmp"}},
                        {"class": "TestControl", "pictures": {"up": {"file": "art/glow.bmp", "name": "art/up.bmp"}}}]})",
       "controls[1].pictures.up: the name \"art/up.bmp\" stands for another file already"},
      {R"({"controls": [{"class": "TestControl", "pictures": {"sideways": "art/up.bmp"}}]})",
       "controls[0].pictures.sideways: a picture kind is"},
      {R"({"controls": [{"class": "TestControl", "attributes": {"93": 1}}]})", "controls[0].attributes.93: an attribute"},
      {R"({"controls": [{"class": "TestControl", "attributes": {"47": "#zzzzzz"}}]})",
       "controls[0].attributes.47: a colour"},
      {R"({"controls": [{"class": "TestControl", "attributes": {"4": 1}}]})",
       "controls[0].attributes.4: setting the attribute failed (0x80004005)"},
      {R"({"controls": [{"class": "TestControl", "region": "art/up.bmp"}]})", "controls[0].region: the mask gives no window shape"},
      {R"({"controls": [{"class": "NorvBitmap"}]})", "controls[0].class: unknown class \"NorvBitmap\""},
  };
  for (const Case& c : cases) {
    try {
      Compile(c.description);
      // Not fatal, so the remaining cases still run. An exception of a type other than
      // std::runtime_error is not caught here and fails the test.
      ADD_FAILURE() << "compiled: " << c.description;
    } catch (const std::runtime_error& e) {
      // A part of the message is enough, as several cases give only its beginning.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
