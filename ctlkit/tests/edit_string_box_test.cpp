// The edit string box: sizes, values and text through its edit text, alignment and where the edit
// text lies, its stream, the events of an edit made with the mouse and the keyboard on the
// headless desktop, an edit started and ended through SetState, and a linked slider.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "ctlkit/notify_sink.h"
#include "edit/norv_edit_string_box.h"
#include "edit/norv_edit_text.h"
#include "norv/test_support.h"
#include "slider/norv_slider.h"
#include "panel_fixture.h"
#include "panel/norv_panel.h"
#include "text_box_fixture.h"
#include "win/storage.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using button_test::ControlPtr;
using button_test::EventSink;
using button_test::MakeControl;
using ctlkit::NorvEditStringBox;
using ctlkit::NorvEditText;
namespace desktop = norv::desktop;
using Events = std::vector<std::string>;
using text_box_test::TextOf;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

struct Scene : text_box_test::Scene {
  Scene() : text_box_test::Scene(CLSID_NorvEditStringBox) {}
  NorvEditStringBox* box_object() { return concrete<NorvEditStringBox>(); }
  NorvEditText* edit() { return static_cast<NorvEditText*>(box_object()->edit()); }
};

std::int32_t Attribute(INorvControl* box, long id) {
  std::int32_t value = -7;
  EXPECT_EQ(box->GetAttribute(id, &value), S_OK) << id;
  return value;
}

IStorage* FreshStorage(const char* name) {
  const std::u16string file = (norv::test::fresh_dir("edit_string_box") / name).u16string();
  IStorage* storage = nullptr;
  EXPECT_EQ(StgCreateDocfile(file.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage), S_OK);
  return storage;
}

TEST(EditStringBoxObject, SizesValuesAndText) {
  ControlPtr box = MakeControl(CLSID_NorvEditStringBox);
  EXPECT_EQ(box->GetType(), ctlkit::kTypeStringBox);
  SIZE size{};
  box->GetSize(ctlkit::kSizeHandle, &size);
  EXPECT_EQ(size.cx, 170);
  EXPECT_EQ(size.cy, 18);
  ControlPtr frameless = MakeControl(CLSID_NorvEditStringBox);
  frameless->SetAttribute(ctlkit::kAttrEditBoxFrameless, 1);
  const SIZE none{0, 0};
  frameless->SetSize(ctlkit::kSizeHandle, &none);
  frameless->GetSize(ctlkit::kSizeHandle, &size);
  EXPECT_EQ(size.cx, 170);
  EXPECT_EQ(size.cy, 24);

  EXPECT_EQ(box->SetInt(-42), S_OK);
  EXPECT_EQ(TextOf(box.get()), "-42");
  box->SetText("12abc");
  EXPECT_EQ(box->GetInt(), 12);
  box->SetDouble(1.5);
  EXPECT_EQ(TextOf(box.get()), "1.500000");
  double value = 0;
  EXPECT_EQ(box->GetDouble(&value), S_OK);
  EXPECT_DOUBLE_EQ(value, 1.5);
  char buffer[4] = {};
  EXPECT_EQ(box->GetText(nullptr, 4), E_INVALIDARG);
  EXPECT_EQ(box->GetText(buffer, 0), E_INVALIDARG);
  // No length limit: a text longer than any of the other boxes' buffers comes back whole.
  const std::string long_text(300, 'w');
  box->SetText(long_text.c_str());
  std::vector<char> read(400);
  EXPECT_EQ(box->GetText(read.data(), long(read.size())), S_OK);
  EXPECT_EQ(std::string(read.data()), long_text);
}

TEST(EditStringBoxObject, AttributesAndTheirDefaults) {
  ControlPtr box = MakeControl(CLSID_NorvEditStringBox);
  EXPECT_EQ(Attribute(box.get(), ctlkit::kAttrEditBoxAlign), 1) << "left by default";
  box->SetAttribute(ctlkit::kAttrEditBoxAlign, 6);
  EXPECT_EQ(Attribute(box.get(), ctlkit::kAttrEditBoxAlign), 2);
  // The colours start as the edit text's own and reach it when set.
  EXPECT_EQ(Attribute(box.get(), ctlkit::kAttrBoxTextColor), 0x000000);
  EXPECT_EQ(Attribute(box.get(), ctlkit::kAttrBoxTextColorHigh), 0x0000FF);
  box->SetAttribute(ctlkit::kAttrBoxTextColorExcited, 0x123456);
  COLORREF normal = 0, editing = 0, excited = 0;
  static_cast<NorvEditStringBox*>(static_cast<ctlkit::NorvControl*>(box.get()))
      ->edit()
      ->GetColors(&normal, &editing, &excited);
  EXPECT_EQ(excited, 0x123456u);
  std::int16_t font_size = 0;
  box->GetAttribute(ctlkit::kAttrBoxFontSize, &font_size);
  EXPECT_EQ(font_size, 18);
  box->SetAttribute(ctlkit::kAttrBoxFontSize, 0x8010);
  box->GetAttribute(ctlkit::kAttrBoxFontSize, &font_size);
  EXPECT_EQ(font_size, 0x10);
  // Style flag bit 0 makes the box frameless; the spare value is only kept.
  box->SetAttribute(ctlkit::kAttrEditBoxStyleFlags, 3);
  EXPECT_EQ(Attribute(box.get(), ctlkit::kAttrEditBoxFrameless), 1);
  EXPECT_EQ(Attribute(box.get(), ctlkit::kAttrEditBoxStyleFlags), 3);
  box->SetAttribute(ctlkit::kAttrEditBoxSpare, 44);
  EXPECT_EQ(Attribute(box.get(), ctlkit::kAttrEditBoxSpare), 44);
  for (long quiet : {57L, 59L}) EXPECT_EQ(box->SetAttribute(quiet, 1), S_OK) << quiet;
}

TEST(EditStringBoxStream, FiftySixBytesWithTheMarkedAlignment) {
  ControlPtr box = MakeControl(CLSID_NorvEditStringBox);
  box->SetAttribute(ctlkit::kAttrBoxTextColor, 0x010203);
  box->SetAttribute(ctlkit::kAttrEditBoxAlign, 2);
  IStorage* storage = FreshStorage("box.stg");
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(box->Save(storage), S_OK);
  ctlkit::TextBoxStyle saved;
  ASSERT_EQ(ctlkit::LoadTextBoxStream(storage, &saved), S_OK);
  EXPECT_EQ(std::uint32_t(saved.alignment), 0x80000002u);
  ControlPtr loaded = MakeControl(CLSID_NorvEditStringBox);
  EXPECT_EQ(loaded->Load(storage), S_OK);
  EXPECT_EQ(Attribute(loaded.get(), ctlkit::kAttrEditBoxAlign), 2);
  EXPECT_EQ(Attribute(loaded.get(), ctlkit::kAttrBoxTextColor), 0x010203);
  storage->Release();
  // A stream whose alignment lacks the mark (a string box's) loads as left.
  IStorage* plain = FreshStorage("plain.stg");
  ASSERT_NE(plain, nullptr);
  saved.alignment = 2;
  ASSERT_EQ(ctlkit::SaveTextBoxStream(plain, ctlkit::kTypeStringBox, saved), S_OK);
  ControlPtr from_plain = MakeControl(CLSID_NorvEditStringBox);
  from_plain->Load(plain);
  EXPECT_EQ(Attribute(from_plain.get(), ctlkit::kAttrEditBoxAlign), 1);
  plain->Release();
  // Without the stream the base's streams are not read, and the error comes back.
  IStorage* empty = FreshStorage("empty.stg");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(FAILED(from_plain->Load(empty)));
  empty->Release();
  EXPECT_EQ(box->Save(nullptr), E_INVALIDARG);
  EXPECT_EQ(box->Load(nullptr), E_INVALIDARG);
}

TEST(EditStringBoxLayout, AlignmentPlacesTheEditTextInTheBody) {
  struct Case {
    long alignment;
    const char* name;
  };
  for (const Case& c : {Case{0, "centred"}, Case{1, "left"}, Case{2, "right"}}) {
    Scene scene;
    scene.box->SetText("ab");
    scene.box->SetAttribute(ctlkit::kAttrEditBoxAlign, c.alignment);
    long x = 0, y = 0;
    scene.box_object()->PlaceEditText(&x, &y);
    const long width = scene.edit()->GetTextWidth();
    ASSERT_GT(width, 0);
    const long wanted = c.alignment == 0 ? (170 - width) / 2 : c.alignment == 1 ? 5 : 170 - 2 * 5 - width;
    EXPECT_EQ(x, wanted) << c.name;
    RECT rect{};
    GetWindowRect(scene.edit()->window(), &rect);
    EXPECT_EQ(rect.left - 120, x) << c.name;
  }
}

TEST(EditStringBoxEditing, AClickEditsAndAClickOutsideEndsKeepingTheText) {
  Scene scene;
  scene.box->SetText("abc");
  scene.ClickAt(100);
  EXPECT_EQ(GetFocus(), scene.edit()->window());
  EXPECT_TRUE(scene.box->GetState() & ctlkit::kStateFocused);
  scene.Type("de");
  EXPECT_EQ(TextOf(scene.box.get()), "abcde");
  desktop::click(380, 180);  // on the backdrop
  desktop::run_until_idle();
  EXPECT_EQ(TextOf(scene.box.get()), "abcde");
  EXPECT_FALSE(scene.box->GetState() & ctlkit::kStateFocused);
  EXPECT_EQ(GetFocus(), scene.backdrop.hwnd);
  EXPECT_EQ(scene.sink.events, (Events{"down", "release", "click"}));
}

TEST(EditStringBoxEditing, EveryEndOfAnEditIsAClickAndEscapeRestores) {
  for (const int key : {VK_RETURN, VK_ESCAPE}) {
    Scene scene;
    scene.box->SetText("same");
    scene.ClickAt(100);
    if (key == VK_ESCAPE) scene.Type("xyz");
    scene.Key(key);
    EXPECT_EQ(TextOf(scene.box.get()), "same") << key;
    EXPECT_EQ(scene.sink.events, (Events{"down", "release", "click"})) << key;
  }
}

// A host told of an edit's end (OnClick) asks the box how it ended: Return and Escape say so, an
// edit left by a click elsewhere says neither, also right after one that Return ended.
TEST(EditStringBoxEditing, TheHostToldOfAnEndAsksWhichKeyEndedIt) {
  // Reads the box's end key while the box tells it of the end.
  struct EndSink final : ctlkit::NorvNotifySink {
    std::vector<std::int32_t> ends;
    HRESULT OnClick(INorvControl* control) override {
      std::int32_t key = -1;
      EXPECT_EQ(control->GetAttribute(ctlkit::kAttrEditBoxEndKey, &key), S_OK);
      ends.push_back(key);
      return S_OK;
    }
  };
  const struct {
    const char* name;
    int key;  // 0: a click on the backdrop
    std::int32_t end;
    const char* text;
  } kEnds[] = {
      {"Return", VK_RETURN, VK_RETURN, "ax"},
      {"a click elsewhere", 0, 0, "axx"},
      {"Escape", VK_ESCAPE, VK_ESCAPE, "axx"},
      {"Return again", VK_RETURN, VK_RETURN, "axxx"},
      {"a click elsewhere again", 0, 0, "axxxx"},
  };
  Scene scene;
  auto* sink = new EndSink;  // the box's reference and this one; Release ends it
  scene.box->SetNotify(sink);
  scene.box->SetText("a");
  std::int32_t before = -1;
  EXPECT_EQ(scene.box->GetAttribute(ctlkit::kAttrEditBoxEndKey, &before), S_OK);
  EXPECT_EQ(before, 0) << "no edit has ended";
  EXPECT_EQ(scene.box->SetAttribute(ctlkit::kAttrEditBoxEndKey, VK_RETURN), E_FAIL) << "the attribute is read-only";
  std::vector<std::int32_t> wanted;
  for (const auto& end : kEnds) {
    SCOPED_TRACE(end.name);
    scene.ClickAt(100);
    ASSERT_EQ(GetFocus(), scene.edit()->window());
    scene.Key(VK_END);
    scene.Type("x");
    if (end.key != 0) {
      scene.Key(end.key);
    } else {
      desktop::click(380, 180);
      desktop::run_until_idle();
    }
    wanted.push_back(end.end);
    EXPECT_EQ(sink->ends, wanted);
    EXPECT_EQ(TextOf(scene.box.get()), end.text);
    std::int32_t after = -1;
    EXPECT_EQ(scene.box->GetAttribute(ctlkit::kAttrEditBoxEndKey, &after), S_OK);
    EXPECT_EQ(after, end.end) << "the answer stays until the next edit";
  }
  scene.box->SetNotify(nullptr);
  sink->Release();
}

// An edit started while Return is held down (the Return that answered a question opened what the
// box is in) goes on when that Return is released; Return pressed in the edit ends it.
TEST(EditStringBoxEditing, TheReleaseOfAReturnHeldAsTheEditBeganDoesNotEndIt) {
  Scene scene;
  scene.box->SetText("name");
  desktop::key_down(VK_RETURN);
  desktop::run_until_idle();
  EXPECT_EQ(scene.box->SetState(ctlkit::kStateFocused, ctlkit::kStateFocused), S_OK);
  desktop::run_until_idle();
  ASSERT_EQ(GetFocus(), scene.edit()->window());
  desktop::key_up(VK_RETURN);
  desktop::run_until_idle();
  EXPECT_EQ(GetFocus(), scene.edit()->window()) << "the release ended the edit";
  EXPECT_EQ(scene.sink.events, (Events{"down"}));
  scene.Type("x");
  scene.Key(VK_RETURN);
  EXPECT_NE(GetFocus(), scene.edit()->window());
  EXPECT_EQ(scene.sink.events, (Events{"down", "click"}));
  std::int32_t key = 0;
  EXPECT_EQ(scene.box->GetAttribute(ctlkit::kAttrEditBoxEndKey, &key), S_OK);
  EXPECT_EQ(key, VK_RETURN);
}

// What is typed shows while the edit goes on, also in a panel that shows its kept picture again
// while nothing it shows has changed: the window shows what a box that held the typed text from
// the start shows.
TEST(EditStringBoxEditing, TypedTextShowsWhileTheEditGoesOnInAPanel) {
  // The box holding `text`, clicked, the keys pressed and `typed` typed, to hold `result`.
  auto edited_picture = [](const char* text, const std::vector<int>& keys, const std::string& typed,
                           const std::string& result) {
    panel_test::Pictures pictures;
    panel_test::PanelPtr panel = panel_test::MakePanel();
    ControlPtr box = button_test::MakeControl(CLSID_NorvEditStringBox);
    box->SetText(text);
    EXPECT_EQ(panel->AddControl(box.get(), 0), S_OK);
    panel_test::FixLastChild(*static_cast<ctlkit::NorvPanel*>(panel.get()), 10, 10);
    panel_test::Host host(240, 60);
    EXPECT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
    EXPECT_EQ(panel->SetBackground(pictures.Make(240, 60, [](LONG, LONG) { return RGB(40, 60, 90); })), S_OK);
    panel_test::Settle();
    // Into the box's text, 40 pixels in (the host's client area is at (50, 40) of the screen).
    desktop::click(50 + 10 + 40, 40 + 10 + 10);
    desktop::run_until_idle();
    for (int key : keys) {
      desktop::key_press(key);
      desktop::run_until_idle();
    }
    desktop::type_text(typed);
    desktop::run_until_idle();
    EXPECT_EQ(TextOf(box.get()), result);
    const desktop::Image shown = desktop::capture_window(host.hwnd());
    panel->RemoveFromWindow();
    return shown;
  };
  const desktop::Image typed =
      edited_picture("show_1", {VK_END, VK_BACK, VK_BACK, VK_BACK, VK_BACK, VK_BACK, VK_BACK}, "e2e", "e2e");
  const desktop::Image held = edited_picture("e2e", {VK_END}, "", "e2e");
  // Digits of one width: the caret stands at the same place.
  const desktop::Image other = edited_picture("e3e", {VK_END}, "", "e3e");
  EXPECT_EQ(typed.width, held.width);
  EXPECT_TRUE(typed.pixels == held.pixels) << "the box does not show the typed text";
  EXPECT_FALSE(held.pixels == other.pixels) << "the box shows no text while it is edited";
}

// A box shows the text it was given before it had a window (as panels give it before they are
// put into a window) without being clicked: as a box given the text afterwards shows it.
TEST(EditStringBoxShowing, TextGivenBeforeTheWindowShowsWithoutAClick) {
  using Give = void (*)(INorvControl* box, int which);
  const struct {
    const char* name;
    CLSID clsid;
    Give give;  // one of two values that look different
  } kBoxes[] = {
      {"edit string box", CLSID_NorvEditStringBox,
       [](INorvControl* box, int which) { box->SetText(which == 0 ? "D:\\" : ""); }},
      {"digit box", CLSID_NorvDigitBox, [](INorvControl* box, int which) { box->SetDouble(which == 0 ? 2 : 7); }},
  };
  // The box in a panel's window, given the value before or after the panel is put in the window.
  auto shown_picture = [](const CLSID& clsid, Give give, int which, bool before) {
    panel_test::Pictures pictures;
    panel_test::PanelPtr panel = panel_test::MakePanel();
    ControlPtr box = button_test::MakeControl(clsid);
    if (before) give(box.get(), which);
    EXPECT_EQ(panel->AddControl(box.get(), 0), S_OK);
    panel_test::FixLastChild(*static_cast<ctlkit::NorvPanel*>(panel.get()), 10, 10);
    panel_test::Host host(240, 60);
    EXPECT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
    EXPECT_EQ(panel->SetBackground(pictures.Make(240, 60, [](LONG, LONG) { return RGB(40, 60, 90); })), S_OK);
    if (!before) give(box.get(), which);
    panel_test::Settle();
    const desktop::Image shown = desktop::capture_window(host.hwnd());
    panel->RemoveFromWindow();
    return shown;
  };
  for (const auto& kind : kBoxes) {
    SCOPED_TRACE(kind.name);
    const desktop::Image before = shown_picture(kind.clsid, kind.give, 0, true);
    const desktop::Image after = shown_picture(kind.clsid, kind.give, 0, false);
    const desktop::Image other = shown_picture(kind.clsid, kind.give, 1, false);
    EXPECT_FALSE(after.pixels == other.pixels) << "the box shows no text at all";
    EXPECT_TRUE(before.pixels == after.pixels) << "the text given before the window does not show";
  }
}

TEST(EditStringBoxEditing, SetStateStartsAnEditWithTheTextSelectedAndEndsItKeepingTheText) {
  Scene scene;
  scene.box->SetText("old");
  scene.box->SetAttribute(ctlkit::kAttrEditBoxSelectAll, 1);
  EXPECT_EQ(scene.box->SetState(ctlkit::kStateFocused, ctlkit::kStateFocused), S_OK);
  desktop::run_until_idle();
  EXPECT_EQ(GetFocus(), scene.edit()->window());
  EXPECT_EQ(scene.edit()->anchor(), 0u);
  EXPECT_EQ(scene.edit()->selection_end(), 3u);
  scene.Type("n");
  EXPECT_EQ(scene.box->SetState(0, ctlkit::kStateFocused), S_OK);
  desktop::run_until_idle();
  EXPECT_EQ(TextOf(scene.box.get()), "n");
  EXPECT_FALSE(scene.box->GetState() & ctlkit::kStateFocused);
  EXPECT_EQ(scene.sink.events, (Events{"down", "click"}));
}

TEST(EditStringBoxLinks, AMirroredSliderAndAnotherBox) {
  ControlPtr box = MakeControl(CLSID_NorvEditStringBox);
  EventSink sink;
  box->SetNotify(&sink);
  ControlPtr slider = MakeControl(CLSID_NorvSlider);
  slider->SetLink(box.get(), 6);
  slider->SetAttribute(ctlkit::kAttrMaximum, 100);
  slider->SetInt(30);
  EXPECT_EQ(TextOf(box.get()), "70");
  EXPECT_EQ(sink.events, (Events{"click"}));
  ControlPtr other = MakeControl(CLSID_NorvStringBox);
  other->SetLink(box.get(), 5);
  other->SetText("followed");
  static_cast<ctlkit::NorvControl*>(other.get())->NotifyLinked(nullptr);
  EXPECT_EQ(TextOf(box.get()), "followed");
  box->SetNotify(nullptr);
}

}  // namespace
