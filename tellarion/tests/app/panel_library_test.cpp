// The main panel and the property panels built with the controls library itself and loaded from
// the compiled panel files, in windows on the headless desktop: every child sits where its
// panel's description puts it, the string table's texts replace captions, linked toggles release
// each other when pressed, and each panel looks as its golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_fakes.h"
#include "ctlkit/control.h"
#include "mainwindow/tellarion_window.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "program/package_panel.h"
#include "program/tellarion_program.h"
#include "tellarion/packager.h"
#include "tellarion/tellarion_show.h"
#include "test_paths.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;
namespace desktop = norv::desktop;
using Json = nlohmann::ordered_json;

Json Description(const std::string& name) {
  std::ifstream in(norv::test::source_dir() / "tellarion/panels" / (name + ".json"));
  return Json::parse(in);
}

struct PanelKind {
  int kind;
  const char* name;
};

constexpr PanelKind kPanelKinds[] = {
    {kPanelShow, "TellarionShowProperties"},     {kPanelPicture, "TellarionPictureProperties"},
    {kPanelColour, "TellarionColorProperties"},  {kPanelFade, "TellarionFadeProperties"},
    {kPanelEffect, "TellarionEffectProperties"}, {kPanelUnknownFile, "TellarionUnknownProperties"},
    {kPanelItemSound, "TellarionAudioProperties"}};

// A plain popup for a property panel, as large as the property window.
class PropertyHost final : public WindowBase {
 public:
  explicit PropertyHost(ApplicationBase* program) : WindowBase(program) {}
  bool Prepare() override {
    class_name_ = "TellarionPanelTestHost";
    style_ = WS_POPUP;
    x_ = 40;
    y_ = 40;
    width_ = 380;
    height_ = 275;
    return WindowBase::Prepare();
  }
};

class QuietProgram final : public TellarionProgram {
 public:
  using TellarionProgram::TellarionProgram;
  bool ReportError(HRESULT, const char*, const char*, int, const char*, bool, bool, bool) override { return true; }
};

class PanelLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The controls, and the picture library through which panels read their pictures.
    for (const char* server : {"ctlkit2.so", "pixvert2.so"}) {
      ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                      (norv::test::bin_dir() / server).string()}),
                0);
    }
  }
  void SetUp() override {
    folder_ = norv::test::fresh_dir("tellarion-panel-library");
    fs::current_path(folder_);
    ResetAppFactories();
    // The strips draw on the main display, which these panels go without.
    Factories().create_storyboards = [](TellarionProgram&) { return false; };
    StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    start.module_path = tellarion::test::WinPath(folder_ / "TELLARION.EXE");
    start.command_line = "";
    program_ = std::make_unique<QuietProgram>(start);
    // The panel files are in the build's program folder.
    const std::string bin = tellarion::test::WinPath(norv::test::bin_dir()) + "\\";
    program_->SetFolders(bin, bin);
    ASSERT_TRUE(program_->Initialize());
    ASSERT_TRUE(program_->Setup());
    ASSERT_TRUE(program_->CreateMainWindow());
  }
  void TearDown() override {
    hosts_.clear();
    program_.reset();
    ResetAppFactories();
  }

  // Every child at the place its description gives, inside the window, clear of the others and,
  // on the main panel, of the show tile, the storyboard and the bin.
  static void ExpectDescribedPlaces(INorvPanel* panel, const std::string& name) {
    const Json description = Description(name);
    const bool main = name == "Tellarion";
    const RECT window = main ? RECT{0, 0, 640, 480} : RECT{0, 0, 380, 275};
    const RECT strips[] = {{63, 142, 127, 217}, {50, 24, 592, 117}, {208, 192, 564, 467}};
    long count = 0;
    ASSERT_EQ(panel->GetPanelValue(ctlkit::kPanelValueChildCount, 0, &count), S_OK);
    ASSERT_EQ(std::size_t(count), description["controls"].size()) << name;
    std::vector<RECT> places;
    for (long i = 0; i < count; ++i) {
      INorvControl* child = nullptr;
      ASSERT_EQ(panel->GetPanelValue(ctlkit::kPanelValueChildAt, i, &child), S_OK);
      POINT at{};
      RECT screen{};
      child->GetPosition(&at);
      child->GetRect(&screen);
      child->Release();
      const Json& entry = description["controls"][std::size_t(i)];
      EXPECT_EQ(at.x, entry["at"][0].get<int>()) << name << " child " << i;
      EXPECT_EQ(at.y, entry["at"][1].get<int>()) << name << " child " << i;
      const RECT place{at.x, at.y, at.x + screen.right - screen.left, at.y + screen.bottom - screen.top};
      EXPECT_TRUE(place.left >= window.left && place.top >= window.top && place.right <= window.right &&
                  place.bottom <= window.bottom)
          << name << " child " << i;
      RECT common{};
      for (std::size_t k = 0; k < places.size(); ++k)
        EXPECT_FALSE(IntersectRect(&common, &place, &places[k])) << name << " children " << k << " and " << i;
      if (main) {
        for (const RECT& strip : strips) EXPECT_FALSE(IntersectRect(&common, &place, &strip)) << "child " << i;
      }
      places.push_back(place);
    }
  }
  static INorvControl* Child(INorvPanel* panel, long index) {
    INorvControl* child = nullptr;
    panel->GetPanelValue(ctlkit::kPanelValueChildAt, index, &child);
    if (child != nullptr) child->Release();  // the panel keeps it
    return child;
  }
  static std::string Text(INorvControl* control) {
    char text[100] = {};
    control->GetAttribute(ctlkit::kAttrText, text);
    return text;
  }
  static bool Down(INorvControl* control) { return (control->GetState() & ctlkit::kStateOn) != 0; }
  static void Press(INorvControl* control) {
    RECT rect{};
    control->GetRect(&rect);
    desktop::click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    desktop::run_until_idle();
  }

  // A property panel of `kind` for the show (kind 1 and 7) or the storyboard's only item.
  INorvPanel* OpenProperties(int kind, const char* item_file) {
    auto show_tile = std::make_unique<test::FakeStrip>(&strips_, "show tile");
    auto storyboard = std::make_unique<test::FakeStrip>(&strips_, "storyboard");
    const bool show_wide = kind == kPanelShow || kind == kPanelShowSound;
    if (!show_wide) {
      ShowObject item(item_file);
      program_->show()->AppendObject(&item);
      storyboard->items = program_->show()->GetObjectCount();
      storyboard->selected = storyboard->items - 1;
    } else {
      show_tile->selected = 0;
    }
    program_->set_storyboards(std::move(show_tile), std::move(storyboard));
    auto host = std::make_unique<PropertyHost>(program_.get());
    // The class stays registered from the first host on.
    host->Prepare();
    host->RegisterClass();
    if (!host->Create()) return ADD_FAILURE() << "no host window", nullptr;
    PropertyPanelSlots slots;
    if (!program_->BuildPropertyPanel(*host, slots, kind)) return ADD_FAILURE() << "no panel", nullptr;
    desktop::run_until_idle();
    auto* panel = reinterpret_cast<INorvPanel*>(GetPropA(host->hwnd(), "INorvPanel*"));
    hosts_.push_back(std::move(host));
    slots_ = slots;
    return panel;
  }

  fs::path folder_;
  test::CallLog strips_;
  std::unique_ptr<QuietProgram> program_;
  std::vector<std::unique_ptr<PropertyHost>> hosts_;
  PropertyPanelSlots slots_;
};

TEST_F(PanelLibraryTest, TheMainPanelTakesItsPlacesAndTextsFromItsFile) {
  ASSERT_TRUE(program_->BuildMainPanel());
  INorvPanel* panel = program_->main_panel();
  ASSERT_NE(panel, nullptr);
  ShowWindow(program_->main_hwnd(), SW_SHOW);
  desktop::run_until_idle();
  ExpectDescribedPlaces(panel, "Tellarion");
  EXPECT_EQ(Text(Child(panel, 3)), "_");
  EXPECT_EQ(Text(Child(panel, 30)), "Bin Slider");
  // The file's string table names the mode button; the help button keeps its caption.
  EXPECT_EQ(Text(Child(panel, 21)), "640 x 480");
  EXPECT_EQ(Text(Child(panel, 22)), "Help");
  // Only the strip above the storyboard drags the window.
  RECT window{};
  GetWindowRect(program_->main_hwnd(), &window);
  auto hit = [&](int x, int y) {
    return SendMessageA(program_->main_hwnd(), WM_NCHITTEST, 0, MAKELPARAM(window.left + x, window.top + y));
  };
  EXPECT_EQ(hit(300, 22), HTCAPTION);
  EXPECT_NE(hit(300, 23), HTCAPTION);
  EXPECT_NE(hit(20, 140), HTCAPTION);

  // "Slide" starts down; pressing "Move" releases it through their link.
  INorvControl* slide = program_->window()->controls[kSlideButton];
  INorvControl* move = program_->window()->controls[kMoveButton];
  ASSERT_NE(slide, nullptr);
  ASSERT_NE(move, nullptr);
  EXPECT_TRUE(Down(slide));
  EXPECT_FALSE(Down(move));
  Press(move);
  EXPECT_TRUE(Down(move));
  EXPECT_FALSE(Down(slide));
}

TEST_F(PanelLibraryTest, EveryPropertyPanelTakesItsPlacesFromItsFile) {
  for (const PanelKind& kind : kPanelKinds) {
    SCOPED_TRACE(kind.name);
    INorvPanel* panel = OpenProperties(kind.kind, "C:\\Content\\Item.bmp");
    ASSERT_NE(panel, nullptr);
    ExpectDescribedPlaces(panel, kind.name);
    // The file-name label keeps the record's path over the file's text.
    if (SlotOf(slots_, kSlotFileNameLabel) != nullptr && kind.kind != kPanelShow) {
      EXPECT_EQ(Text(SlotOf(slots_, kSlotFileNameLabel)), "C:\\Content\\Item.bmp");
    }
  }
}

TEST_F(PanelLibraryTest, TheColourDepthsOfTheShowPanelReleaseEachOther) {
  ASSERT_NE(OpenProperties(kPanelShow, nullptr), nullptr);
  INorvControl* eight = SlotOf(slots_, kSlot8BitButton);
  INorvControl* sixteen = SlotOf(slots_, kSlot16BitButton);
  ASSERT_NE(eight, nullptr);
  ASSERT_NE(sixteen, nullptr);
  ShowWindow(hosts_.back()->hwnd(), SW_SHOW);
  desktop::run_until_idle();
  Press(eight);
  EXPECT_TRUE(Down(eight));
  Press(sixteen);
  EXPECT_TRUE(Down(sixteen));
  EXPECT_FALSE(Down(eight));
  // A radio toggle that is down stays down when pressed again.
  Press(sixteen);
  EXPECT_TRUE(Down(sixteen));
  EXPECT_FALSE(Down(eight));
}

TEST_F(PanelLibraryTest, TheFadeSpeedsFormARingOfWhichOneIsDown) {
  ASSERT_NE(OpenProperties(kPanelFade, "C:\\Content\\Soft.fde"), nullptr);
  INorvControl* slow = SlotOf(slots_, kSlotSlowButton);
  INorvControl* medium = SlotOf(slots_, kSlotMediumButton);
  INorvControl* fast = SlotOf(slots_, kSlotFastButton);
  ASSERT_TRUE(slow != nullptr && medium != nullptr && fast != nullptr);
  ShowWindow(hosts_.back()->hwnd(), SW_SHOW);
  desktop::run_until_idle();
  Press(slow);
  Press(medium);
  EXPECT_TRUE(Down(medium));
  EXPECT_FALSE(Down(slow));
  EXPECT_FALSE(Down(fast));
  Press(fast);
  EXPECT_TRUE(Down(fast));
  EXPECT_FALSE(Down(slow));
  EXPECT_FALSE(Down(medium));
}

TEST_F(PanelLibraryTest, TheEffectPanelsForwardAndBackwardAreNotLinked) {
  ASSERT_NE(OpenProperties(kPanelEffect, "C:\\Content\\Wipe.fx"), nullptr);
  INorvControl* forward = SlotOf(slots_, kSlotForwardButton);
  INorvControl* backward = SlotOf(slots_, kSlotBackwardButton);
  ASSERT_TRUE(forward != nullptr && backward != nullptr);
  ShowWindow(hosts_.back()->hwnd(), SW_SHOW);
  desktop::run_until_idle();
  Press(forward);
  Press(backward);
  EXPECT_TRUE(Down(forward));
  EXPECT_TRUE(Down(backward));
}

TEST_F(PanelLibraryTest, ThePackagingPanelTakesItsPlacesAndItsQualityButtonsFormTwoRings) {
  ASSERT_TRUE(program_->ShowPackagePanel());
  auto* package = static_cast<PackageShowPanel*>(program_->package_panel.get());
  INorvPanel* panel = package->panel();
  ASSERT_NE(panel, nullptr);
  desktop::run_until_idle();
  ExpectDescribedPlaces(panel, "TellarionPackShow");
  // The read-outs are the library's edit boxes.
  package->set_modem_speed_class(0x2000);
  PackageShowPanel::OnPackagerProgress(7, 1'024'000, 0.375);
  const auto box_text = [&](long id) {
    char text[64] = {};
    INorvControl* box = panel->FindControlById(id);
    if (box == nullptr) return std::string("(none)");
    box->GetText(text, sizeof text);
    box->Release();
    return std::string(text);
  };
  EXPECT_EQ(box_text(1675), "7");
  EXPECT_EQ(box_text(1677), "1000.00 kb");
  EXPECT_EQ(box_text(1679), "4.74 min");
  EXPECT_EQ(box_text(1680), "37.5 %");
  // The rows alternate picture and audio steps: None, Low, Medium, High.
  INorvControl* picture[4] = {Child(panel, 3), Child(panel, 5), Child(panel, 7), Child(panel, 9)};
  INorvControl* audio[4] = {Child(panel, 4), Child(panel, 6), Child(panel, 8), Child(panel, 10)};
  EXPECT_TRUE(Down(picture[2]));
  EXPECT_TRUE(Down(audio[0]));
  Press(picture[1]);
  EXPECT_TRUE(Down(picture[1]));
  EXPECT_FALSE(Down(picture[2]));
  EXPECT_TRUE(Down(audio[0])) << "the rings are apart";
  EXPECT_EQ(GetPackagePictureQuality(), 95);
  Press(audio[3]);
  EXPECT_TRUE(Down(audio[3]));
  EXPECT_FALSE(Down(audio[0]));
  EXPECT_TRUE(Down(picture[1]));
  EXPECT_EQ(GetPackageSoundQuality(), 35);
  package->packager()->SetPictureQuality(75);
  SetPackageSoundQuality(100);
}

}  // namespace
}  // namespace tellarion::app

namespace tellarion::app {
namespace {

::testing::AssertionResult LooksAsGolden(HWND window, const std::string& name) {
  const desktop::Image picture = desktop::capture_window(window);
  return norv::test::matches_golden(picture.pixels, picture.width, picture.height,
                                    fs::path("tellarion/tests/golden/panels") / (name + ".png"));
}

TEST_F(PanelLibraryTest, EachPanelLooksAsItsGoldenPicture) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  ASSERT_TRUE(program_->BuildMainPanel());
  ShowWindow(program_->main_hwnd(), SW_SHOW);
  desktop::run_until_idle();
  EXPECT_TRUE(LooksAsGolden(program_->main_hwnd(), "Tellarion"));
  ShowWindow(program_->main_hwnd(), SW_HIDE);
  for (const PanelKind& kind : kPanelKinds) {
    ASSERT_NE(OpenProperties(kind.kind, "C:\\Content\\Item.bmp"), nullptr) << kind.name;
    HWND host = hosts_.back()->hwnd();
    desktop::run_until_idle();
    EXPECT_TRUE(LooksAsGolden(host, kind.name));
    DestroyWindow(host);
    desktop::run_until_idle();
  }
}

}  // namespace
}  // namespace tellarion::app


// The property panels can be read: every label's box in its file holds its text (or its
// picture), the picture a label stands for is drawn, and every label stands beside what it
// names (a title in the caption strip).
namespace tellarion::app {
namespace {

// What a label names: a control by id, or another child by its text in the description.
struct Naming {
  const char* label;
  long id;                  // 0: `target` names the child
  const char* target = "";  // a child's text in the description
};

constexpr long kTitle = -1;  // the panel's title, in its caption strip

const std::map<std::string, std::vector<Naming>>& Namings() {
  static const std::map<std::string, std::vector<Naming>> namings = {
      {"TellarionShowProperties",
       {{"Show Options", kTitle},
        {"Filename:", 1304},
        {"Repeat show until Escape", 1306},
        {"Background Color", 1295},
        {"Display Pictures", 1281},
        {"Limit show to 256 colors", 1281},
        {"Use 65,000 colors", 1282},
        {"L", 1294},
        {"R", 1294}}},
      {"TellarionPictureProperties",
       {{"Picture Options", kTitle},
        {"Filename:", 1304},
        {"Duration:", 1302},
        {"Seconds", 1302},
        {"Pause on this picture until mouse click", 1335},
        {"Resize pictures to fit the screen by:", 1315},
        {"<Fill picon>", 1315},
        {"Make picture fill entire screen", 0, "<Fill picon>"},
        {"<Full picon>", 1316},
        {"Stretch picture as large as possible", 0, "<Full picon>"},
        {"<Center picon>", 1314},
        {"Just center pictures", 0, "<Center picon>"}}},
      {"TellarionColorProperties",
       {{"Color Options", kTitle},
        {"Filename:", 1304},
        {"Duration:", 1302},
        {"seconds", 1302},
        {"Pause on this picture until mouse click", 1335}}},
      {"TellarionFadeProperties",
       {{"Fade Options", kTitle}, {"Filename:", 1304}, {"Speed", 1326}, {"Slow", 1327}, {"Medium", 1328}, {"Fast", 1329}}},
      {"TellarionEffectProperties", {{"Effect Options", kTitle}, {"Filename:", 1304}, {"Play effect in reverse", 1292}}},
      {"TellarionUnknownProperties",
       {{"Unknown Content File", kTitle}, {"Filename:", 1304}, {"Play effect in reverse", 1292}}},
      {"TellarionAudioProperties",
       {{"Audio Options", kTitle},
        {"Filename:", 1319},
        {"Duration:", 1283},
        {"Repeat this sound until end of show", 1307},
        {"Wait", 1298},
        {"seconds before playing", 1298},
        {"Recording Quality", 0, "Record Quality"},
        {"Record Quality", 1322},
        {"Music (High Quality)", 1322},
        {"Narration (Normal Quality)", 1323},
        {"Record", 1321},
        {"Stop", 1324},
        {"Play", 1320},
        {"L", 1293},
        {"R", 1293}}},
  };
  return namings;
}

// Two places next to each other: side by side on a row, or one above the other, a small gap
// apart and not overlapping.
bool Beside(const RECT& a, const RECT& b) {
  constexpr LONG kGap = 12;
  const bool rows_meet = a.top < b.bottom && b.top < a.bottom;
  const bool columns_meet = a.left < b.right && b.left < a.right;
  const LONG across = std::max(b.left - a.right, a.left - b.right);
  const LONG down = std::max(b.top - a.bottom, a.top - b.bottom);
  return (rows_meet && across >= 0 && across <= kGap) || (columns_meet && down >= 0 && down <= kGap);
}

std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

RECT PlaceOf(INorvControl* control) {
  POINT at{};
  RECT screen{};
  control->GetPosition(&at);
  control->GetRect(&screen);
  return RECT{at.x, at.y, at.x + screen.right - screen.left, at.y + screen.bottom - screen.top};
}

// What a label shows (its text or its picture) measured without the box its file gives it.
SIZE ContentSize(INorvControl* label) {
  SIZE box{}, content{};
  label->GetSize(ctlkit::kSizeHandle, &box);
  const SIZE none{0, 0};
  label->SetSize(ctlkit::kSizeHandle, &none);
  label->GetSize(ctlkit::kSizePreferred, &content);
  label->SetSize(ctlkit::kSizeHandle, &box);
  return content;
}

fs::path PanelPicture(const std::string& panel, const std::string& file) {
  return fs::path(TELLARION_PANEL_WORK) / (panel + "_pnl") / file;
}

TEST_F(PanelLibraryTest, EveryLabelFitsItsBoxShowsItsPictureAndStandsBesideWhatItNames) {
  for (const PanelKind& kind : kPanelKinds) {
    SCOPED_TRACE(kind.name);
    INorvPanel* panel = OpenProperties(kind.kind, "C:\\Content\\Item.bmp");
    ASSERT_NE(panel, nullptr);
    ShowWindow(hosts_.back()->hwnd(), SW_SHOW);
    desktop::run_until_idle();
    const desktop::Image shown = desktop::capture_window(hosts_.back()->hwnd());
    const Json description = Description(kind.name);
    const std::vector<Naming>& namings = Namings().at(kind.name);
    const auto child_with_text = [&](const std::string& text) -> INorvControl* {
      for (std::size_t i = 0; i < description["controls"].size(); ++i)
        if (description["controls"][i].value("text", std::string()) == text) return Child(panel, long(i));
      return nullptr;
    };
    for (std::size_t i = 0; i < description["controls"].size(); ++i) {
      INorvControl* label = Child(panel, long(i));
      ASSERT_NE(label, nullptr);
      if (label->GetType() != ctlkit::kTypeLabel) continue;
      const Json& entry = description["controls"][i];
      const std::string text = entry.value("text", std::string());
      SCOPED_TRACE("label " + std::to_string(i) + " \"" + text + "\" showing \"" + Text(label) + "\"");
      SIZE box{};
      label->GetSize(ctlkit::kSizeHandle, &box);
      const SIZE content = ContentSize(label);
      EXPECT_TRUE(box.cx >= content.cx && box.cy >= content.cy)
          << "the box " << box.cx << "x" << box.cy << " holds less than " << content.cx << "x" << content.cy;
      const RECT place = PlaceOf(label);

      if (entry.contains("pictures")) {
        desktop::Image picture;
        const fs::path file = PanelPicture(kind.name, entry["pictures"]["up"].get<std::string>());
        ASSERT_TRUE(desktop::load_png(file, &picture)) << file;
        EXPECT_EQ(content.cx, picture.width);
        EXPECT_EQ(content.cy, picture.height);
        long differing = 0;
        for (int y = 0; y < picture.height; ++y)
          for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t want = picture.pixels[std::size_t(y * picture.width + x)] & 0xFFFFFF;
            const std::uint32_t got =
                shown.pixels[std::size_t((place.top + y) * shown.width + place.left + x)] & 0xFFFFFF;
            if (want != got) ++differing;
          }
        EXPECT_EQ(differing, 0) << "the picture " << file << " is not drawn at " << Describe(place);
      }

      if (entry.contains("id")) continue;  // a read-out that names nothing
      const auto naming = std::find_if(namings.begin(), namings.end(),
                                       [&](const Naming& n) { return text == n.label; });
      ASSERT_NE(naming, namings.end()) << "a label that names nothing known";
      if (naming->id == kTitle) {
        EXPECT_LT(place.bottom, 23) << "a title below the caption strip: " << Describe(place);
        continue;
      }
      INorvControl* named = naming->id != 0 ? panel->FindControlById(naming->id) : child_with_text(naming->target);
      ASSERT_NE(named, nullptr);
      const RECT other = PlaceOf(named);
      if (naming->id != 0) named->Release();
      EXPECT_TRUE(Beside(place, other)) << "the label at " << Describe(place) << " is not beside the control at " << Describe(other);
    }
    DestroyWindow(hosts_.back()->hwnd());
    desktop::run_until_idle();
  }
}


// A colour value (red in the low byte) as a pixel (0x00RRGGBB).
std::uint32_t PixelOf(std::int32_t colour) {
  return std::uint32_t(((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
}

TEST_F(PanelLibraryTest, EachColourSwatchShowsItsOwnColourAndOnlyThePressedOneIsChosen) {
  // The program's own property window, whose panel the refresh after each press brings up to date.
  auto show_tile = std::make_unique<test::FakeStrip>(&strips_, "show tile");
  show_tile->selected = 0;
  program_->set_storyboards(std::move(show_tile), std::make_unique<test::FakeStrip>(&strips_, "storyboard"));
  ASSERT_TRUE(program_->OpenPropertyPanel(0, false, true));
  const HWND host = program_->property_window->hwnd();
  desktop::run_until_idle();
  std::vector<INorvControl*> swatches;
  std::vector<std::int32_t> colours;
  for (int k = 0; k < 9; ++k) {
    INorvControl* swatch = SlotOf(program_->property_slots, kSlotColourButton1 + k);
    ASSERT_NE(swatch, nullptr);
    std::int32_t colour = -1;
    ASSERT_EQ(swatch->GetAttribute(ctlkit::kAttrColor, &colour), S_OK);
    swatches.push_back(swatch);
    colours.push_back(colour);
  }
  EXPECT_EQ(std::set<std::int32_t>(colours.begin(), colours.end()).size(), 9u) << "swatches that look alike";

  // Each face shows its own colour, and a white ring marks the chosen one (the show's black at first).
  const auto expect_faces = [&](std::size_t chosen) {
    const desktop::Image shown = desktop::capture_window(host);
    for (std::size_t k = 0; k < swatches.size(); ++k) {
      const RECT place = PlaceOf(swatches[k]);
      EXPECT_EQ(shown.at((place.left + place.right) / 2, (place.top + place.bottom) / 2), PixelOf(colours[k]))
          << "swatch " << k;
      EXPECT_EQ(shown.at(place.left, place.top) == 0xFFFFFF, k == chosen) << "swatch " << k;
    }
  };
  expect_faces(0);

  // A press makes the swatch's colour the show's background, and only that swatch is chosen.
  for (std::size_t k = 0; k < swatches.size(); ++k) {
    Press(swatches[k]);
    std::int32_t background = -1;
    ASSERT_TRUE(program_->GetCurrentObject()->GetLongProperty(property::kBackgroundColor, &background));
    EXPECT_EQ(background, colours[k]) << "swatch " << k;
    for (std::size_t j = 0; j < swatches.size(); ++j)
      EXPECT_EQ(Down(swatches[j]), j == k) << "after swatch " << k << ", swatch " << j;
    // The pointer leaves, so that no swatch shows the hover rim.
    desktop::mouse_move(0, 0);
    desktop::run_until_idle();
    expect_faces(k);
  }
}

}  // namespace
}  // namespace tellarion::app
