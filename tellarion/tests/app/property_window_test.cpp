// The property window of the selection: which panel opens for what, the old window kept until the
// new one has its panel and none left by a failed open, closing with the narration file, where a
// double click opens, Tab and Shift+Tab, and the undo of the panel's edits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app_fakes.h"
#include "panel_fakes.h"
#include "panelbuild/panel_rows.h"
#include "program/tellarion_program.h"
#include "program_fixture.h"
#include "recording_ui.h"
#include "sink_fixture.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "test_paths.h"
#include "win/file.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;
using test::Lines;

// Runs a program object with real Win32 windows but recorded panels, and checks what opening,
// closing, selecting and undoing leave behind in window handles, call logs and files.
// PropertyWindowTest builds a PanelProgram over a show of four items, and its tests first set a
// selection on the fake strips and then open a panel, because the selection tells later steps
// which object the panel belongs to. Panel builds land in ui_, while calls to the program and the
// fake controls land in log_, whose order the Run comparisons check. The two environment variables
// are set during static initialisation, before any test body runs.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0 && setenv("NORV_AUDIO", "null", 1) == 0; }();

// The real property window on recording panels; the opens can be recorded instead, and what
// the undo gives back to the engine is recorded.
class PanelProgram final : public TellarionProgram {
 public:
  // The log is borrowed and not owned, so it must outlive the program; the fixture passes its own.
  PanelProgram(const StartValues& start, test::CallLog* log) : TellarionProgram(start), log_(log) {}
  // While false, an open builds a real window on recording panels. When true, an open is just one
  // log line and a success, so tests of clicks and Tab see which panel was asked for without a
  // window being made.
  bool record_opens = false;
  bool OpenPropertyPanel(int index, bool audio, bool whole) override {
    if (!record_opens) return TellarionProgram::OpenPropertyPanel(index, audio, whole);
    // The two bools print as 0 or 1, so OpenPropertyPanel(2,1,0) reads as item 2, its sound, and
    // not the whole show.
    log_->Add("OpenPropertyPanel(" + std::to_string(index) + "," + std::to_string(audio) + "," +
              std::to_string(whole) + ")");
    return true;
  }
  // Swallows the report without a log line, so a failure adds nothing to the call lists that the
  // tests compare.
  bool ReportError(HRESULT, const char*, const char*, int, const char*, bool, bool, bool) override { return true; }
  // Logs the values in place of passing them on to the base class. The fixed format makes them
  // comparable as text, for example 0.750 and 0.250.
  bool SetMasterAudio(double volume, double balance) override {
    log_->Add("SetMasterAudio(" + test::Fixed(volume) + "," + test::Fixed(balance) + ")");
    return true;
  }
  void SetDepthChoice(int mode) override { log_->Add("SetDepthChoice(" + std::to_string(mode) + ")"); }

 private:
  test::CallLog* log_;
};

class PropertyWindowTest : public test::ProgramFixture<PanelProgram> {
 protected:
  // Gives the program the same log that the fake Options button writes to, so that one list shows
  // the order of calls across both.
  std::unique_ptr<PanelProgram> MakeProgram(const StartValues& start) override {
    return std::make_unique<PanelProgram>(start, &log_);
  }
  // The base set-up has to come first, since the folder, the program and the fake strips used here
  // come from it.
  void SetUp() override {
    ProgramFixture::SetUp();
    Factories().create_ui_object = test::RecordingUiFactory(&ui_);
    // A picture, a colour, a fade and an effect, the picture and the fade with sounds.
    for (const char* name : {"a.jpg", "b.clr", "c.fde", "d.dve"}) {
      // All four files hold the same single byte, so nothing in their content tells one kind from
      // another; the names differ in their extensions.
      tellarion::test::WriteBytes(folder_ / "Pictures" / name, "x");
      program_->show()->AppendFile(tellarion::test::WinPath(folder_ / "Pictures" / name).c_str());
    }
    // Items 1 and 3 stay without a sound on purpose: the Tab test needs gaps to skip, and the
    // recording test needs an item that starts silent.
    for (int index : {0, 2}) program_->show()->GetObject(index)->sound_file = "C:\\Sounds\\bell.wav";
    // The fake storyboard does not count the show's items here, so its number is set by hand and
    // must match the four files appended above.
    board_->items = 4;
  }
  // The panel is closed while the program and the fixture's other parts still exist; the base then
  // takes those down.
  void TearDown() override {
    program_->ClosePropertyPanel();
    ProgramFixture::TearDown();
  }
  // Keeps the rule that just one strip holds the selection: -1 means none, and the tile is
  // selected with index 0. Leaving the storyboard's index set would make the current object
  // ambiguous.
  void SelectTile(bool audio) {
    board_->selected = -1;
    tile_->selected = 0;
    tile_->audio_cell = audio;
  }
  // The counterpart for the storyboard. The index is not checked, which the failed-open test uses
  // to select item 9 of a four-item show.
  void SelectItem(int index, bool audio) {
    tile_->selected = -1;
    board_->selected = index;
    board_->audio_cell = audio;
  }
  // Searches the log from its end, so after several opens it gives the name of the latest panel
  // put in a window, or "none". The 18 characters cut off are the prefix, including its trailing
  // space.
  std::string PlacedPanel() {
    for (auto line = ui_.lines.rbegin(); line != ui_.lines.rend(); ++line)
      if (line->starts_with("panel.PutInWindow ")) return line->substr(18);
    return "none";
  }
  // Gives null when no property window exists, so callers can pass the result straight to IsWindow
  // and get false.
  HWND PropertyHwnd() { return program_->property_window != nullptr ? program_->property_window->hwnd() : nullptr; }
  // The recorded-sounds folder on the host (drive C: is the host's root).
  fs::path Recorded() {
    // Drops the two characters of the drive and turns the backslashes round, so C:\a\b becomes
    // /a/b. The folder text must therefore begin with a drive letter and a colon.
    std::string text = program_->recorded_sounds_folder().substr(2);
    for (char& c : text)
      if (c == '\\') c = '/';
    // Creates the folder if needed, so a test can write into it at once; calling it again on an
    // existing folder does no harm.
    fs::create_directories(text);
    return text;
  }
  // The Windows spelling of the file that Recorded() / "tmp.wav" names on the host. Item fields
  // hold this form, while file checks use the other.
  std::string Temp() { return program_->recorded_sounds_folder() + "\\tmp.wav"; }

  test::UiLog ui_;
  test::FakeControl options_{&log_, "options", 1171};
  test::FakeControl file_label_{&log_, "file name", 1304};
  test::FakeControl sound_label_{&log_, "sound name", 1319};
};

// The cases share one program and do not close in between, so from the second case on each open
// also replaces the panel before it.
TEST_F(PropertyWindowTest, EachSelectionOpensItsPanelInAPopupOwnedByTheMainWindow) {
  struct Case {
    bool show_wide;
    bool audio;
    int index;
    const char* panel;
  };
  const Case cases[] = {
      {true, false, 0, "TellarionShowProperties"},     {true, true, 0, "TellarionAudioProperties"},
      {false, false, 0, "TellarionPictureProperties"}, {false, false, 1, "TellarionColorProperties"},
      {false, false, 2, "TellarionFadeProperties"},    {false, false, 3, "TellarionEffectProperties"},
      {false, true, 2, "TellarionAudioProperties"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel + std::string(c.audio ? " (sound)" : ""));
    // The index has no meaning for the show's own rows, where the tile is selected instead and the
    // index stays 0.
    c.show_wide ? SelectTile(c.audio) : SelectItem(c.index, c.audio);
    ASSERT_TRUE(program_->OpenPropertyPanel(c.index, c.audio, c.show_wide));
    EXPECT_EQ(PlacedPanel(), c.panel);
    EXPECT_TRUE(program_->property_panel_open);
    HWND window = PropertyHwnd();
    ASSERT_TRUE(IsWindow(window));
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ(name, "TellarionPropertyWindow");
    // An owned popup stays above its owner and is destroyed with it, which is why the owner is
    // checked and not just the window's existence.
    EXPECT_EQ(GetWindow(window, GW_OWNER), program_->main_hwnd());
    EXPECT_TRUE(IsWindowVisible(window));
  }
}

// Looks at the old window from inside the factory, at the moment the new panel is requested,
// because afterwards it is too late to tell whether the old one was still there.
TEST_F(PropertyWindowTest, TheOpenWindowStaysUntilTheNewOneHasItsPanel) {
  SelectItem(0, false);
  ASSERT_TRUE(program_->OpenPropertyPanel(0, false, false));
  HWND old_window = PropertyHwnd();
  bool old_shown_during_build = false;
  auto recording = test::RecordingUiFactory(&ui_);
  // Wraps the recording factory: it takes its reading when a panel is created and then forwards
  // every request unchanged.
  Factories().create_ui_object = [&](const CLSID& clsid, const IID& iid, void** out) {
    if (clsid == CLSID_NorvPanel) old_shown_during_build = IsWindow(old_window) != FALSE;
    return recording(clsid, iid, out);
  };
  SelectItem(1, false);
  ASSERT_TRUE(program_->OpenPropertyPanel(1, false, false));
  EXPECT_TRUE(old_shown_during_build);
  EXPECT_FALSE(IsWindow(old_window));
  EXPECT_TRUE(IsWindow(PropertyHwnd()));
  // Both windows exist together during the swap, so the new handle cannot be the old one's value
  // used again.
  EXPECT_NE(PropertyHwnd(), old_window);
}

// Each case begins with a successful open, so there is an old window that the failed open has to
// take away. The two cases fail for different reasons: the missing item 9 with a working factory,
// and the existing item 1 with a factory that refuses the panel.
TEST_F(PropertyWindowTest, AFailedOpenLeavesNoPropertyWindowAtAll) {
  struct Case {
    const char* what;
    int index;
    bool panel_fails;
  };
  for (const Case& c : {Case{"no item there", 9, false}, Case{"no panel", 1, true}}) {
    SCOPED_TRACE(c.what);
    // Puts back a working factory, so the first open of a case does not depend on what the case
    // before it installed.
    Factories().create_ui_object = test::RecordingUiFactory(&ui_);
    SelectItem(0, false);
    ASSERT_TRUE(program_->OpenPropertyPanel(0, false, false));
    HWND old_window = PropertyHwnd();
    Factories().create_ui_object = test::RecordingUiFactory(&ui_, c.panel_fails);
    SelectItem(c.index, false);
    EXPECT_FALSE(program_->OpenPropertyPanel(c.index, false, false));
    EXPECT_FALSE(IsWindow(old_window));
    EXPECT_EQ(program_->property_window, nullptr);
    EXPECT_FALSE(program_->property_panel_open);
  }
}

// Places an unrelated window between the two and expects the program to close the gap. Raising
// main, other and property in turn would by itself give the order property, other, main; the
// expected order has main right after property.
TEST_F(PropertyWindowTest, TheMainWindowStaysDirectlyBehindThePropertyWindow) {
  SelectItem(0, false);
  ASSERT_TRUE(program_->OpenPropertyPanel(0, false, false));
  HWND window = PropertyHwnd();
  // This popup has no owner, so its place in the stacking order is not tied to the main window.
  // Its class must already be registered, or the creation fails and the assertion below stops the
  // test.
  HWND other = CreateWindowExA(0, "TellarionSaveAsWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  for (HWND top : {program_->main_hwnd(), other, window})
    SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(window, GW_HWNDNEXT), program_->main_hwnd());
  DestroyWindow(other);
}

// The property window keeps its place beside the bin: it goes where the main window goes, and
// nothing else moves it. The engine's window (at the screen's corner, owned by the main window)
// hands its messages to the main window's procedure, as it does when a sound played through it
// ends and it hides; its moves are not the main window's.
TEST_F(PropertyWindowTest, ThePropertyWindowFollowsTheMainWindowAndNothingElse) {
  SelectItem(0, true);
  ASSERT_TRUE(program_->OpenPropertyPanel(0, true, false));
  HWND main = program_->main_hwnd();
  // The layout entry is used as an offset from the main window's top left corner: with the main
  // window at 101,57 the property window belongs at 101 + x, 57 + y.
  const LayoutRect offset = program_->layout()[kLayoutPropertyWindow];
  auto property_corner = [&] {
    RECT rect{};
    GetWindowRect(PropertyHwnd(), &rect);
    return POINT{rect.left, rect.top};
  };
  auto main_corner = [&] {
    RECT rect{};
    GetWindowRect(main, &rect);
    return POINT{rect.left, rect.top};
  };
  auto expect_beside_main = [&](const char* after) {
    const POINT at = property_corner(), corner = main_corner();
    EXPECT_EQ(at.x, corner.x + offset.x) << after;
    EXPECT_EQ(at.y, corner.y + offset.y) << after;
  };
  expect_beside_main("opening");

  // These are static because a window procedure must be a plain function pointer: the lambda below
  // can capture nothing and reaches them as statics.
  static WNDPROC main_procedure = nullptr;
  static HWND main_window = nullptr;
  main_procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(main, GWL_WNDPROC));
  main_window = main;
  WNDCLASSA engine_class{};
  // Passes the main window's handle in place of its own, so the main procedure cannot tell from
  // the handle that a move or show message came from another window.
  engine_class.lpfnWndProc = [](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    return CallWindowProcA(main_procedure, main_window, message, wparam, lparam);
  };
  engine_class.hInstance = GetModuleHandleA(nullptr);
  engine_class.lpszClassName = "PropertyWindowTestEngine";
  RegisterClassA(&engine_class);
  // The two statics must be set by now, since Windows already sends messages to the procedure
  // while this call runs.
  HWND engine = CreateWindowExA(WS_EX_TOPMOST, "PropertyWindowTestEngine", "", WS_POPUP, 0, 0, 640, 480, main,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(engine, nullptr);

  // The steps build on one another, and the position is checked after each. When the engine's
  // window goes to 3,4, a program that took this for a main window move would put the property
  // window at 3 + x, 4 + y and fail.
  const struct {
    const char* what;
    std::function<void()> step;
  } steps[] = {
      {"the main window moved", [&] { SetWindowPos(main, nullptr, 101, 57, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
      {"the engine's window shown for a sound",
       [&] { SetWindowPos(engine, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW); }},
      {"the engine's window hidden at the sound's end",
       [&] { SetWindowPos(engine, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW); }},
      {"the engine's window moved", [&] { SetWindowPos(engine, nullptr, 3, 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
      {"the main window brought to the front", [&] { SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"the main window moved again", [&] { MoveWindow(main, 7, 9, 640, 480, TRUE); }},
  };
  for (const auto& step : steps) {
    step.step();
    program_->UpdatePropertyPanel();
    expect_beside_main(step.what);
  }
  // Guards the test itself: if the main window were at the left edge like the engine's window at
  // its creation, following the wrong window could go unnoticed.
  EXPECT_NE(main_corner().x, 0) << "the main window is away from the engine window's corner";
  // The window goes before its class, because a class cannot be unregistered while a window of it
  // exists.
  DestroyWindow(engine);
  UnregisterClassA("PropertyWindowTestEngine", GetModuleHandleA(nullptr));
}

// The labels show the file's name (with its extension only where the kind needs one) and the
// full path while the cursor is over them; a mouse move in the window asks for it.
TEST_F(PropertyWindowTest, TheLabelsShowTheNameOfTheFileOrItsSound) {
  program_->show()->SetShowFileName("C:\\Shows\\Trip.tlv");
  program_->show()->GetShowObject()->sound_file = "C:\\Sounds\\tune.wav";
  struct Case {
    const char* what;
    bool tile;
    int index;
    bool audio;
    bool full;
    std::string text;
  };
  // The fade c.fde appears as "c" while the picture keeps its .jpg. The last row asks for the full
  // path directly, so it does not depend on where the cursor is.
  const Case cases[] = {
      {"picture", false, 0, false, false, "a.jpg"},
      {"fade", false, 2, false, false, "c"},
      {"item sound", false, 0, true, false, "bell.wav"},
      {"show", true, 0, false, false, "Trip"},
      {"show sound", true, 0, true, false, "tune.wav"},
      {"full path", false, 0, true, true, "C:\\Sounds\\bell.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.tile ? SelectTile(c.audio) : SelectItem(c.index, c.audio);
    ASSERT_TRUE(program_->OpenPropertyPanel(c.index, c.audio, c.tile));
    // The fakes take the label slots after the open, and their text is cleared for each case, so
    // whatever is read below was written by the one call that follows.
    program_->property_slots.file_name_label = &file_label_;
    program_->property_slots.sound_name_label = &sound_label_;
    file_label_.attribute_text = sound_label_.attribute_text = "";
    if (c.full) {
      EXPECT_TRUE(program_->ShowFileNameInLabel(true));
    } else {
      // The cursor is not over the label: the short name.
      SendMessageA(PropertyHwnd(), WM_MOUSEMOVE, 0, 0);
    }
    EXPECT_EQ((c.audio ? sound_label_ : file_label_).attribute_text, c.text);
    // The other label must stay empty: a sound panel writes its name to the sound label alone, and
    // the other panels to the file label alone.
    EXPECT_EQ((c.audio ? file_label_ : sound_label_).attribute_text, "");
  }
  program_->ClosePropertyPanel();
  // With the window closed the request is refused, even though labels were put in the slots
  // before.
  EXPECT_FALSE(program_->ShowFileNameInLabel(false));
}

// Closing keeps a recording that waits to be kept, and removes the temporary recording unless
// an item still names it (a keep that failed leaves the item on it).
TEST_F(PropertyWindowTest, ClosingKeepsAPendingRecordingAndRemovesTheTemporaryFileNobodyNames) {
  struct Case {
    const char* what;
    bool pending;
    bool item_names_temp;
    bool temp_left;
    // Null stands for the temporary recording's own path, which is known only once the program
    // exists.
    const char* item_sound;  // empty: the kept recording's name
  };
  const Case cases[] = {
      {"left over", false, false, false, "C:\\Sounds\\bell.wav"},
      {"named by the item", false, true, true, nullptr},
      {"pending", true, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectItem(0, false);
    ASSERT_TRUE(program_->OpenPropertyPanel(0, false, false));
    // Written after the open, so that the close is the step that decides what happens to the file.
    tellarion::test::WriteBytes(Recorded() / "tmp.wav", "RIFF");
    ShowObject& item = *program_->show()->GetObject(0);
    item.sound_file = c.item_names_temp ? Temp() : "C:\\Sounds\\bell.wav";
    program_->narration_pending = c.pending;
    program_->ClosePropertyPanel();
    // In the first case the file is unnamed and goes; in the second the item still names it and it
    // stays; in the third it is gone because the recording was kept under a new name.
    EXPECT_EQ(fs::exists(Recorded() / "tmp.wav"), c.temp_left);
    EXPECT_FALSE(program_->narration_pending);
    if (c.item_sound == nullptr) {
      EXPECT_EQ(item.sound_file, Temp());
    } else if (*c.item_sound == '\0') {
      // The kept file is named after the item: a.jpg gives a_1.wav in the same folder, and the
      // item's sound now points there.
      EXPECT_EQ(item.sound_file, program_->recorded_sounds_folder() + "\\a_1.wav");
      EXPECT_TRUE(fs::exists(Recorded() / "a_1.wav"));
    } else {
      EXPECT_EQ(item.sound_file, c.item_sound);
    }
    EXPECT_EQ(program_->property_window, nullptr);
    EXPECT_EQ(program_->saved_item_record(), nullptr);
    EXPECT_FALSE(program_->property_panel_open);
    // The second case leaves the file on purpose, so it is removed here; for the other cases there
    // is nothing to remove, which is not an error.
    fs::remove(Recorded() / "tmp.wav");
  }
}

// Below the picture row and half of the gap under it, a double click opens the slot's sound.
TEST_F(PropertyWindowTest, ADoubleClickOpensThePictureOrTheSoundOfTheSlotUnderIt) {
  program_->record_opens = true;
  program_->set_options_button(&options_);
  board_->row_gap = 8;  // the sound row starts 60 + 12 pixels below the strip's top
  tile_->row_gap = 8;
  const LayoutRect board_area = program_->layout()[kLayoutStoryboard];
  const LayoutRect tile_area = program_->layout()[kLayoutShowTile];
  struct Case {
    const char* what;
    LayoutRect area;
    int dy;
    Lines expected;
  };
  // The offsets 72 and 73 sit on either side of the border: 72 still counts as the picture and 73
  // is the first to count as the sound.
  const Case cases[] = {
      {"storyboard picture", board_area, 72,
       {"storyboard.Select(2)", "OpenPropertyPanel(2,0,0)", "options.SetState(1,1)"}},
      {"storyboard sound", board_area, 73,
       {"storyboard.Select(2)", "OpenPropertyPanel(2,1,0)", "options.SetState(1,1)"}},
      {"show tile picture", tile_area, 10, {"tile.Select(0)", "OpenPropertyPanel(0,0,1)", "options.SetState(1,1)"}},
      {"show tile sound", tile_area, 73, {"tile.Select(0)", "OpenPropertyPanel(0,1,1)", "options.SetState(1,1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board_->selected = tile_->selected = -1;
    // The fake storyboard is told which index to report, so the 5 pixels added to x do not decide
    // the item.
    board_->index_at_point = 2;
    // The layout's areas are relative to the main window's client area, while DoubleClickItem
    // takes a screen point, hence the conversion.
    POINT point{c.area.x + 5, c.area.y + c.dy};
    ClientToScreen(program_->main_hwnd(), &point);
    EXPECT_EQ(Run([&] { program_->DoubleClickItem(point); }), c.expected);
  }
  // Outside both strips nothing happens, not even to the Options button.
  POINT outside{1, 1};
  ClientToScreen(program_->main_hwnd(), &outside);
  EXPECT_EQ(Run([&] { program_->DoubleClickItem(outside); }), Lines{});
}

// From item 0 the next sound is item 2, because item 1 has none; from item 3 the previous sound is
// item 2 as well. There is no wrapping: at either end nothing is selected and nothing opened.
TEST_F(PropertyWindowTest, TabAndShiftTabMoveThePanelToTheNextItemOrTheNextWithASound) {
  program_->record_opens = true;
  struct Case {
    const char* what;
    int selected;
    bool audio;
    int step;
    Lines expected;
  };
  // Items 0 and 2 have sounds.
  const Case cases[] = {
      {"next", 0, false, 1, {"storyboard.Select(1)", "OpenPropertyPanel(1,0,0)"}},
      {"next sound", 0, true, 1, {"storyboard.Select(2)", "OpenPropertyPanel(2,1,0)"}},
      {"previous", 2, false, -1, {"storyboard.Select(1)", "OpenPropertyPanel(1,0,0)"}},
      {"previous sound", 3, true, -1, {"storyboard.Select(2)", "OpenPropertyPanel(2,1,0)"}},
      {"past the last", 3, false, 1, {}},
      {"before the first", 0, false, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets the start afresh for each case, so an earlier case's move has no influence.
    SelectItem(c.selected, c.audio);
    EXPECT_EQ(Run([&] { c.step > 0 ? program_->SelectNextPanelItem() : program_->SelectPreviousPanelItem(); }),
              c.expected);
  }
  // The show's tile is not part of the walk through the items, so Tab does nothing while it is
  // selected.
  SelectTile(false);
  EXPECT_EQ(Run([&] { program_->SelectNextPanelItem(); }), Lines{});
}

// A recording made in the item's panel and then cancelled: the item is back as the panel found
// it, without the recording's name, and the temporary recording is gone.
TEST_F(PropertyWindowTest, CancelAfterARecordingPutsTheItemBackByteForByte) {
  // Called just to create the folder before the recording needs it; the returned path is not used.
  Recorded();
  const std::string show_file = tellarion::test::WinPath(folder_ / "Shows" / "undo.tlv");
  program_->show()->SetShowFileName(show_file.c_str());
  ASSERT_TRUE(program_->show()->WriteShowFile());
  // Comparing the written show file covers whatever the show saves, not just the fields a test
  // would think to check.
  const std::string before = tellarion::test::ReadBytes(folder_ / "Shows" / "undo.tlv");

  SelectItem(1, false);  // the colour, without a sound
  ASSERT_TRUE(program_->OpenPropertyPanel(1, false, false));
  ASSERT_TRUE(program_->StartNarration());
  Sleep(200);
  program_->StopAllSounds();
  // The recording finishes after the stop request, so the item's sound name may be read only once
  // the recorder is idle.
  test::PumpUntilRecorderIdle(*program_);
  ShowObject& item = *program_->show()->GetObject(1);
  // Without this the test could pass on an item the recording had not touched.
  ASSERT_EQ(item.sound_file, Temp());
  // Adds a second change beside the recording, so the undo has to restore more than the sound
  // name.
  item.SetDoubleProperty(property::kDuration, 9.0);

  test::CallLog log;
  test::FakeControl cancel(&log, "cancel", 1296);
  // Sends the click through the event sink, so the cancel, the undo and the closing run as one
  // path.
  sink()->OnClick(&cancel);
  EXPECT_EQ(program_->property_window, nullptr);
  EXPECT_FALSE(fs::exists(Recorded() / "tmp.wav"));
  // Removes the first file, so the comparison cannot pass on its old bytes if the second write
  // produced nothing.
  fs::remove(folder_ / "Shows" / "undo.tlv");
  ASSERT_TRUE(program_->show()->WriteShowFile());
  EXPECT_EQ(tellarion::test::ReadBytes(folder_ / "Shows" / "undo.tlv"), before);
}

TEST_F(PropertyWindowTest, UndoOnTheShowsPanelPutsBackTheMasterAudioAndTheDepth) {
  program_->set_show_controls(std::make_unique<test::MasterSettingsShow>());
  ShowObject& whole = *program_->show()->GetShowObject();
  struct Case {
    const char* what;
    bool audio;
    Lines engine;
  };
  const Case cases[] = {
      {"settings", false, {"SetMasterAudio(0.750,0.250)", "SetDepthChoice(2)"}},
      {"sound", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases work on the one show object, so the starting value is set again before the open,
    // and the change to true follows it.
    whole.Loop = false;
    SelectTile(c.audio);
    ASSERT_TRUE(program_->OpenPropertyPanel(0, c.audio, true));
    whole.Loop = true;
    Run([] {});  // what the open posted
    // The settings panel's undo hands audio and depth back to the engine in that order; the sound
    // panel's undo makes no engine call, yet Loop is restored in both cases.
    EXPECT_EQ(Run([&] { program_->UndoPropertyChanges(); }), c.engine);
    EXPECT_FALSE(program_->show()->GetShowObject()->Loop);
    program_->ClosePropertyPanel();
  }
}

// Without a selection there is nothing to put back: the items stay as they are.
TEST_F(PropertyWindowTest, UndoWithoutASelectionChangesNothing) {
  SelectItem(0, false);
  ASSERT_TRUE(program_->OpenPropertyPanel(0, false, false));
  ShowObject& item = *program_->show()->GetObject(0);
  item.Duration = 7.0;
  // The selection is cleared after the open and the edit, so a window is still there but
  // GetCurrentObject has nothing to give the undo.
  board_->selected = tile_->selected = -1;
  EXPECT_EQ(program_->GetCurrentObject(), nullptr);
  program_->UndoPropertyChanges();
  // The edited 7.0 must survive: the undo may not fall back on the item the panel was opened for.
  EXPECT_EQ(program_->show()->GetObject(0)->Duration, 7.0);
}

}  // namespace
}  // namespace tellarion::app
