// The colour chooser: its ten controls built on the first Select, the red slider dragged to its
// end making the colour and the swatch red, a value typed into a digit box moving its slider
// and the colour, the mode menu that only relabels, the close button destroying the window
// given to Select, and the chooser released while its panel and its sink live on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "button_fixture.h"
#include "colour/norv_color_selection.h"
#include "ctlkit/classes.h"
#include "ctlkit/color_selection.h"
#include "edit/norv_digit_box.h"
#include "label/norv_label.h"
#include "lists/norv_popup_menu.h"
#include "norv/desktop_test.h"
#include "panel/norv_panel.h"
#include "panel_fixture.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using ctlkit::NorvColorSelection;
using panel_test::Host;
namespace desktop = norv::desktop;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

constexpr COLORREF kRed = 0x0000FF;

// A chooser of the library's class, with one reference; the picture library registered.
struct ChooserPtr {
  ChooserPtr() {
    INorvColorSelection* made = nullptr;
    EXPECT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvColorSelection, IID_INorvColorSelection,
                                          reinterpret_cast<void**>(&made)),
              S_OK);
    chooser = static_cast<NorvColorSelection*>(made);
  }
  ~ChooserPtr() { Reset(); }
  ChooserPtr(const ChooserPtr&) = delete;
  ChooserPtr& operator=(const ChooserPtr&) = delete;
  void Reset() {
    if (chooser != nullptr) static_cast<INorvColorSelection*>(chooser)->Release();
    chooser = nullptr;
  }
  NorvColorSelection* operator->() const { return chooser; }

  panel_test::Pictures pictures;
  NorvColorSelection* chooser = nullptr;
};

// The chooser shown in a host window.
struct Shown {
  Shown() {
    EXPECT_EQ(chooser->Select(host.hwnd(), nullptr), S_OK);
    desktop::run_until_idle();
  }
  // The control of that command id, without a reference.
  INorvControl* control(long command) const {
    INorvControl* found = chooser->panel()->FindControlByCommand(command);
    if (found != nullptr) found->Release();
    return found;
  }
  // A screen point `dx` pixels right of the control's left edge, on its middle line.
  POINT At(long command, LONG dx) const {
    RECT rect{};
    GetWindowRect(static_cast<ctlkit::NorvControl*>(control(command))->window(), &rect);
    return POINT{rect.left + dx, (rect.top + rect.bottom) / 2};
  }
  POINT Middle(long command) const {
    RECT rect{};
    GetWindowRect(static_cast<ctlkit::NorvControl*>(control(command))->window(), &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
  // Presses the slider's knob at its left end and drags it far past its right end.
  void DragToEnd(long slider) const {
    const POINT press = At(slider, 5);
    desktop::mouse_down(press.x, press.y);
    desktop::run_until_idle();
    desktop::mouse_move(press.x + 600, press.y);
    desktop::run_until_idle();
    desktop::mouse_up(press.x + 600, press.y);
    desktop::run_until_idle();
  }

  ChooserPtr chooser;
  Host host{360, 320};
};

std::string TextOf(INorvControl* control) {
  char text[64] = {};
  control->GetAttribute(ctlkit::kAttrText, text);
  return text;
}

// The references an object holds now.
ULONG References(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// The colour in the middle of the swatch picture and of the swatch label's face, as 0xRRGGBB.
std::uint32_t SwatchPixel(NorvColorSelection* chooser) {
  return panel_test::PixelOf(static_cast<IPixvertImage*>(chooser->swatch()), 32, 24);
}
std::uint32_t LabelPixel(INorvControl* label) {
  const Dib face = button_test::OnBlack(label);
  return panel_test::PixelOf(face, face.GetWidth() / 2, face.Rows() / 2);
}
// The label blends its picture at full opacity, which may leave a channel a step or two short.
::testing::AssertionResult LabelShows(INorvControl* label, std::uint32_t wanted) {
  const std::uint32_t shown = LabelPixel(label);
  for (int shift : {0, 8, 16}) {
    const int difference = int((shown >> shift) & 0xFF) - int((wanted >> shift) & 0xFF);
    if (difference < -3 || difference > 0)
      return ::testing::AssertionFailure() << std::hex << "the label shows " << shown << ", not " << wanted;
  }
  return ::testing::AssertionSuccess();
}

TEST(ColorSelectionObject, IsInTheClassTableAndStartsBlackWithItsModeMenu) {
  EXPECT_EQ(ctlkit::FindLibraryClass(CLSID_OlderNorvColorSelection), ctlkit::FindLibraryClass("NorvColorSelection"));
  EXPECT_EQ(ctlkit::FindLibraryClass(CLSID_NorvColorSelection), ctlkit::FindLibraryClass("NorvColorSelection"));
  ChooserPtr chooser;
  ASSERT_NE(chooser.chooser, nullptr);
  auto* unknown = static_cast<INorvColorSelection*>(chooser.chooser);
  void* found = nullptr;
  for (const IID& iid : {IID_IUnknown, IID_INorvColorSelection}) {
    EXPECT_EQ(unknown->QueryInterface(iid, &found), S_OK);
    static_cast<IUnknown*>(found)->Release();
  }
  EXPECT_EQ(unknown->QueryInterface(IID_INorvNotify, &found), E_NOINTERFACE);

  EXPECT_EQ(chooser->colour(), 0u);
  EXPECT_EQ(chooser->panel(), nullptr) << "built on the first Select";
  char text[8];
  const char* const modes[] = {"RGB", "HSV", "YUV"};
  for (long index = 0; index < 3; ++index) {
    ASSERT_EQ(chooser->mode_menu()->GetItemText(index, text, sizeof text), S_OK);
    EXPECT_STREQ(text, modes[index]);
  }
  EXPECT_NE(chooser->mode_menu()->GetItemText(3, text, sizeof text), S_OK);

  SNorvBitMap* map = nullptr;
  ASSERT_NE(chooser->swatch(), nullptr);
  ASSERT_EQ(static_cast<IPixvertImage*>(chooser->swatch())->GetSNorvBitMap(&map), S_OK);
  EXPECT_EQ(map->pixelFormat, ctlkit::kBitmapAlpha32);
  EXPECT_EQ(map->header->biWidth, 64);
  EXPECT_EQ(std::abs(map->header->biHeight), 48);
  EXPECT_EQ(SwatchPixel(chooser.chooser), 0u);
}

TEST(ColorSelectionObject, EachCommandEditsItsOwnByte) {
  struct Case {
    long command;
    long value;
    COLORREF result;
  };
  constexpr COLORREF kStart = 0x123456;
  const Case cases[] = {
      {2, 0xFF, 0x1234FF}, {3, 0x00, 0x123400}, {4, 0xAB, 0x12AB56}, {5, 0x00, 0x120056},
      {6, 0x9A, 0x9A3456}, {7, 0x00, 0x003456}, {1, 0xFF, kStart},   {8, 0xFF, kStart},
      {9, 0xFF, kStart},   {2, 300, 0x1234FF},  {6, -4, 0x003456},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ctlkit::WithComponent(kStart, c.command, c.value), c.result) << c.command << " " << c.value;
}

TEST(ColorSelectionBuild, TheFirstSelectBuildsTheTenControlsInOrder) {
  Shown shown;
  auto* panel = static_cast<ctlkit::NorvPanel*>(shown.chooser->panel());
  ASSERT_NE(panel, nullptr);
  struct Want {
    long type;
    long command;
  };
  const Want wanted[] = {
      {ctlkit::kTypePushButton, 1}, {ctlkit::kTypeLabel, -1},    {ctlkit::kTypeSlider, 2}, {ctlkit::kTypeDigitBox, 3},
      {ctlkit::kTypeSlider, 4},     {ctlkit::kTypeDigitBox, 5}, {ctlkit::kTypeSlider, 6}, {ctlkit::kTypeDigitBox, 7},
      {ctlkit::kTypeLabel, 8},      {ctlkit::kTypePushButton, 9},
  };
  ASSERT_EQ(panel->children().size(), std::size(wanted));
  for (std::size_t i = 0; i < std::size(wanted); ++i) {
    SCOPED_TRACE(i);
    INorvControl* control = panel->children()[i]->control;
    EXPECT_EQ(control->GetType(), wanted[i].type);
    std::int32_t command = 0;
    control->GetAttribute(ctlkit::kAttrCommandId, &command);
    EXPECT_EQ(command, wanted[i].command);
    EXPECT_EQ(panel->children()[i]->position.layoutFlags, 1u);
  }
  // The close button, the three sliders and the mode button hold the sink, beside the chooser;
  // the sink holds no reference on the chooser.
  EXPECT_EQ(References(shown.chooser->sink()), 6u);
  EXPECT_EQ(References(static_cast<INorvColorSelection*>(shown.chooser.chooser)), 1u);
  EXPECT_EQ(TextOf(panel->children()[1]->control), "Color Selection");
  EXPECT_EQ(TextOf(shown.chooser->mode_button()), "RGB");
  EXPECT_EQ(shown.chooser->window(), shown.host.hwnd());

  // Already in a window, the panel refuses another; the chooser keeps the window it has.
  Host other(200, 200, 500, 40);
  EXPECT_EQ(shown.chooser->Select(other.hwnd(), nullptr), E_FAIL);
  EXPECT_EQ(shown.chooser->window(), shown.host.hwnd());
  EXPECT_EQ(static_cast<ctlkit::NorvPanel*>(shown.chooser->panel()), panel) << "built once";
}

TEST(ColorSelectionBuild, ASelectIntoNoWindowIsRefusedAndRemembersNothing) {
  ChooserPtr chooser;
  EXPECT_EQ(chooser->Select(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(chooser->window(), nullptr);
  EXPECT_NE(chooser->panel(), nullptr);
}

TEST(ColorSelectionEditing, TheRedSliderAtItsEndMakesTheColourAndTheSwatchRed) {
  Shown shown;
  shown.DragToEnd(ctlkit::kChooserRedSlider);
  EXPECT_EQ(shown.control(ctlkit::kChooserRedSlider)->GetInt(), 255);
  EXPECT_EQ(shown.control(ctlkit::kChooserRedDigits)->GetInt(), 255) << "the digit box follows";
  EXPECT_EQ(shown.chooser->colour(), kRed);
  EXPECT_EQ(SwatchPixel(shown.chooser.chooser), 0xFF0000u);
  EXPECT_TRUE(LabelShows(shown.chooser->swatch_label(), 0xFF0000u));
  // The green slider adds its own byte only.
  shown.DragToEnd(ctlkit::kChooserGreenSlider);
  EXPECT_EQ(shown.chooser->colour(), 0x00FFFFu);
  EXPECT_TRUE(LabelShows(shown.chooser->swatch_label(), 0xFFFF00u));
}

TEST(ColorSelectionEditing, AValueTypedIntoADigitBoxMovesItsSliderAndTheColour) {
  Shown shown;
  const POINT box = shown.Middle(ctlkit::kChooserGreenDigits);
  desktop::click(box.x, box.y);
  desktop::run_until_idle();
  for (const int key : {VK_END, VK_BACK}) {
    desktop::key_press(key);
    desktop::run_until_idle();
  }
  desktop::type_text("128");
  desktop::run_until_idle();
  desktop::key_press(VK_RETURN);
  desktop::run_until_idle();
  EXPECT_EQ(shown.control(ctlkit::kChooserGreenDigits)->GetInt(), 128);
  EXPECT_EQ(shown.control(ctlkit::kChooserGreenSlider)->GetInt(), 128);
  EXPECT_EQ(shown.chooser->colour(), 0x008000u);
  EXPECT_TRUE(LabelShows(shown.chooser->swatch_label(), 0x008000u));
}

// What a click of the mode button does; while its menu is up, the row `choose` is taken with the keys (-1:
// the menu is left with Escape). One step each time the menu's loop has nothing to do.
void ChooseMode(Shown& shown, long choose) {
  auto* menu = static_cast<ctlkit::NorvPopupMenu*>(shown.chooser->mode_menu());
  std::vector<std::function<void()>> steps;
  if (choose < 0) {
    steps.push_back([] { desktop::key_press(VK_ESCAPE); });
  } else {
    for (long row = 0; row <= choose; ++row) steps.push_back([] { desktop::key_press(VK_DOWN); });
    steps.push_back([] { desktop::key_press(VK_RETURN); });
  }
  std::size_t next = 0;
  desktop::set_idle_hook([&](const desktop::IdleLoop&) {
    if (menu->window() == nullptr || next >= steps.size()) return;
    steps[next++]();
    if (HWND window = menu->window()) PostMessageA(window, WM_NULL, 0, 0);
  });
  EXPECT_EQ(shown.chooser->Clicked(shown.chooser->mode_button()), S_OK);
  desktop::set_idle_hook(nullptr);
  EXPECT_EQ(next, steps.size()) << "steps left undone";
}

TEST(ColorSelectionMode, TheMenuOnlyRelabelsTheModeButton) {
  Shown shown;
  shown.DragToEnd(ctlkit::kChooserRedSlider);
  ChooseMode(shown, 1);
  EXPECT_EQ(TextOf(shown.chooser->mode_button()), "HSV");
  EXPECT_EQ(shown.chooser->mode(), 1);
  EXPECT_EQ(shown.chooser->colour(), kRed) << "the colour stays";
  // The sliders still edit red, green and blue.
  shown.DragToEnd(ctlkit::kChooserBlueSlider);
  EXPECT_EQ(shown.chooser->colour(), 0xFF00FFu);
  // A menu left without a choice changes nothing.
  ChooseMode(shown, -1);
  EXPECT_EQ(TextOf(shown.chooser->mode_button()), "HSV");
  ChooseMode(shown, 2);
  EXPECT_EQ(TextOf(shown.chooser->mode_button()), "YUV");
  EXPECT_EQ(shown.chooser->mode(), 2);
}

TEST(ColorSelectionClose, TheCloseButtonDestroysTheWindowGivenToSelect) {
  Shown shown;
  HWND window = shown.host.hwnd();
  const POINT close = shown.Middle(ctlkit::kChooserClose);
  desktop::click(close.x, close.y);
  desktop::run_until_idle();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(shown.chooser->window(), nullptr);
  // The panel stays with the chooser and goes into the next window.
  Host again(360, 320);
  EXPECT_EQ(shown.chooser->Select(again.hwnd(), nullptr), S_OK);
  desktop::run_until_idle();
  shown.DragToEnd(ctlkit::kChooserRedSlider);
  EXPECT_EQ(shown.chooser->colour(), kRed);
}

TEST(ColorSelectionSink, AnswersOnlyWhatTheChooserHandles) {
  Shown shown;
  INorvControl* slider = shown.control(ctlkit::kChooserRedSlider);
  INorvNotify2* sink = shown.chooser->sink();
  EXPECT_EQ(sink->OnTrack(nullptr), E_FAIL);
  EXPECT_EQ(sink->OnClick(nullptr), E_FAIL);
  for (const IID& iid : {IID_IUnknown, IID_INorvNotify, IID_INorvNotify2}) {
    void* found = nullptr;
    EXPECT_EQ(sink->QueryInterface(iid, &found), S_OK);
    static_cast<IUnknown*>(found)->Release();
  }
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(sink->QueryInterface(IID_INorvColorSelection, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(sink->OnDown(slider), E_NOTIMPL);
  EXPECT_EQ(sink->OnRelease(slider), E_NOTIMPL);
  // A track from something that is no component changes nothing.
  EXPECT_EQ(sink->OnTrack(shown.chooser->mode_button()), S_OK);
  EXPECT_EQ(shown.chooser->colour(), 0u);
}

TEST(ColorSelectionLifetime, ReleasedWhileItsPanelIsShownTheControlsCallNothingFreed) {
  panel_test::Pictures pictures;
  Host host(360, 320);
  INorvControl* slider = nullptr;
  INorvControl* label = nullptr;
  INorvNotify2* sink = nullptr;
  {
    ChooserPtr chooser;
    ASSERT_EQ(chooser->Select(host.hwnd(), nullptr), S_OK);
    desktop::run_until_idle();
    slider = chooser->panel()->FindControlByCommand(ctlkit::kChooserRedSlider);
    label = chooser->swatch_label();
    label->AddRef();
    sink = chooser->sink();
  }
  // The window keeps the panel: its label no longer shows the swatch, and the controls' sink
  // reaches no chooser.
  InvalidateRect(host.hwnd(), nullptr, FALSE);
  desktop::run_until_idle();
  EXPECT_EQ(LabelPixel(label), 0u);
  RECT rect{};
  GetWindowRect(static_cast<ctlkit::NorvControl*>(slider)->window(), &rect);
  const POINT press{rect.left + 5, (rect.top + rect.bottom) / 2};
  desktop::mouse_down(press.x, press.y);
  desktop::mouse_move(press.x + 600, press.y);
  desktop::mouse_up(press.x + 600, press.y);
  desktop::run_until_idle();
  EXPECT_EQ(slider->GetInt(), 255);
  // The window goes with the panel; the slider still holds the sink, which goes with it.
  DestroyWindow(host.hwnd());
  desktop::run_until_idle();
  EXPECT_EQ(References(sink), 1u);
  EXPECT_EQ(sink->OnTrack(slider), S_OK);
  label->Release();
  slider->Release();
}

TEST(ColorSelectionLifetime, ReleasedFromTheCloseButtonsClick) {
  // The host lets go of the chooser as its window goes: the click ends inside a chooser that
  // stays whole until the click is done.
  panel_test::Pictures pictures;
  Host host(360, 320);
  INorvColorSelection* chooser = nullptr;
  ASSERT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvColorSelection, IID_INorvColorSelection,
                                        reinterpret_cast<void**>(&chooser)),
            S_OK);
  ASSERT_EQ(chooser->Select(host.hwnd(), nullptr), S_OK);
  desktop::run_until_idle();
  Host::SetWatch([&](HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_DESTROY && chooser != nullptr) std::exchange(chooser, nullptr)->Release();
  });
  auto* concrete = static_cast<NorvColorSelection*>(chooser);
  INorvControl* close = concrete->panel()->FindControlByCommand(ctlkit::kChooserClose);
  RECT rect{};
  GetWindowRect(static_cast<ctlkit::NorvControl*>(close)->window(), &rect);
  close->Release();
  desktop::click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  desktop::run_until_idle();
  Host::SetWatch(nullptr);
  EXPECT_EQ(chooser, nullptr);
  EXPECT_FALSE(IsWindow(host.hwnd()));
}

}  // namespace
