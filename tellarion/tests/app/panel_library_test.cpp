// The main panel and the property panels built with the controls library itself and loaded from
// the compiled panel files, in windows on the headless desktop: every child sits where its
// panel's description puts it, the string table's texts replace captions, linked toggles release
// each other when pressed, and each panel looks as its golden picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
