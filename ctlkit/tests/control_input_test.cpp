// Message scripts on the headless desktop: clicks, hovers, keys and drops reach the test control
// through its window, and the control hands them to its host, passes them on, or lets them be.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "norv/desktop_test.h"
#include "win/memory.h"
#include "win/timing.h"
#include "win/user_constants.h"

namespace {

using control_test::Backdrop;
using control_test::backdrop_log;
using control_test::FakePanel;
using control_test::RecordingSink;
using control_test::TestControl;
namespace desktop = norv::desktop;

struct Released {
  void operator()(TestControl* c) const { c->Release(); }
};
using ControlPtr = std::unique_ptr<TestControl, Released>;

// A backdrop at (100, 100) with a child window below the control (the click-through target) and
// the control at (20, 20) of the backdrop, 40 x 30: its centre is (140, 135) on the screen.
struct Scene {
  Scene() : backdrop(100, 100, 200, 150), control(TestControl::Make()) {
    below = CreateWindowExA(0, "CtlBackdrop", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, backdrop.hwnd, nullptr,
                            nullptr, nullptr);
    control->SetNotify(&sink);
    EXPECT_EQ(control->CreateWindow(backdrop.hwnd, 20, 20), S_OK);
    desktop::run_until_idle();
    backdrop_log() = {};
  }
  ~Scene() {
    control->SetNotify(nullptr);
    control->DestroyWindow();
    desktop::run_until_idle();
  }
  Backdrop backdrop;
  HWND below = nullptr;
  RecordingSink sink;
  ControlPtr control;
};

constexpr int kCentreX = 140, kCentreY = 135;

TEST(ControlInput, ClicksGoToTheHostOrThroughToTheWindowBelow) {
  struct Case {
    const char* name;
    int button;
    HRESULT answer;
    std::vector<std::string> events;
    std::vector<UINT> below;  // what the window under the control received
  };
  const Case cases[] = {
      {"left, handled", 0, S_OK, {"press", "release"}, {}},
      {"left, handled with S_FALSE", 0, S_FALSE, {"press", "release"}, {}},
      {"left, refused: passed through", 0, E_FAIL, {"press", "release"}, {WM_LBUTTONDOWN}},
      {"right, handled", 1, S_OK, {"right-press", "right-click"}, {}},
      {"right, refused: default processing", 1, E_FAIL, {"right-press", "right-click"}, {}},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.sink.answer = c.answer;
    desktop::click(kCentreX, kCentreY, c.button);
    desktop::run_until_idle();
    std::vector<std::string> clicks;
    for (const auto& e : scene.sink.events)
      if (e != "hover") clicks.push_back(e);
    EXPECT_EQ(clicks, c.events) << c.name;
    EXPECT_EQ(backdrop_log().messages, c.below) << c.name;
    if (!c.below.empty()) {
      // The point in the client coordinates of the window below, which starts at (110, 110).
      ASSERT_EQ(backdrop_log().clicks.size(), 1u) << c.name;
      EXPECT_EQ(backdrop_log().clicks[0].x, kCentreX - 110) << c.name;
      EXPECT_EQ(backdrop_log().clicks[0].y, kCentreY - 110) << c.name;
    }
  }
}

TEST(ControlInput, InactiveControlsTakeNoButtonsAndHoverOnlyWhenDimmed) {
  Scene scene;
  scene.control->SetState(ctlkit::kStateDisabled, ctlkit::kStateDisabled);
  desktop::click(kCentreX, kCentreY);
  desktop::mouse_move(kCentreX + 1, kCentreY);
  desktop::run_until_idle();
  EXPECT_TRUE(scene.sink.events.empty());
  EXPECT_TRUE(backdrop_log().messages.empty());  // no click-through either
  EXPECT_FALSE(scene.control->GetState() & ctlkit::kStateExcited);

  scene.control->SetState(ctlkit::kStateGhosted, ctlkit::kStateGhosted);
  desktop::mouse_move(kCentreX + 2, kCentreY);
  desktop::run_until_idle();
  EXPECT_EQ(scene.sink.events, std::vector<std::string>{"hover"});
}

TEST(ControlInput, HoverExcitesUntilTheCursorLeavesAndThePanelKeepsOneFocusControl) {
  FakePanel panel(100, 100, 200, 150);
  RecordingSink sink;
  ControlPtr first(TestControl::Make()), second(TestControl::Make());
  for (auto* c : {first.get(), second.get()}) {
    panel.AddControl(c, 0);
    c->SetNotify(&sink);
  }
  EXPECT_EQ(panel.AddControl(first.get(), 0), 1);  // already in a panel
  first->CreateWindow(panel.hwnd(), 20, 20);
  second->CreateWindow(panel.hwnd(), 100, 20);
  desktop::run_until_idle();

  desktop::mouse_move(kCentreX, kCentreY);
  desktop::run_until_idle();
  EXPECT_TRUE(first->GetState() & ctlkit::kStateExcited);
  EXPECT_EQ(sink.events, std::vector<std::string>{"hover"});
  ASSERT_EQ(panel.focus_calls.size(), 1u);
  EXPECT_EQ(panel.focus_calls[0], static_cast<INorvControl*>(first.get()));

  // Straight onto the second control: the panel ends the first one's highlight.
  desktop::mouse_move(220, kCentreY);
  desktop::run_until_idle();
  EXPECT_FALSE(first->GetState() & ctlkit::kStateExcited);
  EXPECT_TRUE(second->GetState() & ctlkit::kStateExcited);

  // Off every control: the next tick of the timer ends the highlight.
  desktop::mouse_move(105, 240);
  desktop::run_until_idle();
  EXPECT_TRUE(second->GetState() & ctlkit::kStateExcited);
  Sleep(2 * ctlkit::ExcitementPeriod());
  desktop::run_until_idle();
  EXPECT_FALSE(second->GetState() & ctlkit::kStateExcited);

  // With the period at 0 the highlight is off.
  LookConfig no_highlight;
  ASSERT_EQ(no_highlight.Parse("control.excitement.timeout=0\n"), S_OK);
  ctlkit::ReadLookDefaults(&no_highlight);
  desktop::mouse_move(kCentreX, kCentreY);
  desktop::run_until_idle();
  EXPECT_FALSE(first->GetState() & ctlkit::kStateExcited);
  EXPECT_EQ(first->SetState(ctlkit::kStateExcited, ctlkit::kStateExcited), S_OK);
  EXPECT_FALSE(first->GetState() & ctlkit::kStateExcited);
  ctlkit::ReadLookDefaults(nullptr);

  for (auto* c : {first.get(), second.get()}) {
    c->SetNotify(nullptr);
    c->DestroyWindow();
  }
}

TEST(ControlInput, HoverAsksTheClassHitTestAtTheMouseAndCursorPoints) {
  Scene scene;
  // Only the left half of the face (client x 0..19, screen x 120..139) is the class's part.
  scene.control->hit_area = RECT{0, 0, 20, 30};
  struct Step {
    const char* name;
    int x, y;
    bool wait_a_tick;
    bool excited;
  };
  const Step steps[] = {
      {"over the window, off the part", kCentreX + 10, kCentreY, false, false},
      {"over the part", kCentreX - 10, kCentreY, false, true},
      {"off the part again: the tick ends it", kCentreX + 10, kCentreY, true, false},
  };
  for (const Step& s : steps) {
    desktop::mouse_move(s.x, s.y);
    desktop::run_until_idle();
    if (s.wait_a_tick) {
      Sleep(2 * ctlkit::ExcitementPeriod());
      desktop::run_until_idle();
    }
    EXPECT_EQ((scene.control->GetState() & ctlkit::kStateExcited) != 0, s.excited) << s.name;
  }
}

TEST(ControlInput, KeyUpAndCharactersGoToTheParentUntilTheControlIsKeyboardActive) {
  Scene scene;
  HWND hwnd = scene.control->window();
  SetFocus(hwnd);
  desktop::key_press('A');
  desktop::run_until_idle();
  EXPECT_EQ(backdrop_log().messages, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  EXPECT_TRUE(scene.control->own_keys.empty());

  backdrop_log() = {};
  scene.control->set_keyboard_active(true);
  desktop::key_press('B');
  desktop::run_until_idle();
  EXPECT_EQ(backdrop_log().messages, std::vector<UINT>{WM_KEYDOWN});
  EXPECT_EQ(scene.control->own_keys, (std::vector<UINT>{WM_CHAR, WM_KEYUP}));

  // Inactive controls pass them on whatever the keyboard bit says.
  backdrop_log() = {};
  scene.control->SetState(ctlkit::kStateDisabled, ctlkit::kStateDisabled);
  desktop::key_press('C');
  desktop::run_until_idle();
  EXPECT_EQ(backdrop_log().messages, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));

  // Losing the focus ends the keyboard state.
  scene.control->SetState(0, ctlkit::kStateDisabled);
  SetFocus(scene.backdrop.hwnd);
  desktop::run_until_idle();
  EXPECT_FALSE(scene.control->GetState() & ctlkit::kStateFocused);
}

TEST(ControlInput, WindowProcedureLeavesErasingAndItsOwnPaletteChangesAlone) {
  Scene scene;
  HWND hwnd = scene.control->window();
  const int renders = scene.control->renders;
  EXPECT_EQ(SendMessageA(hwnd, WM_ERASEBKGND, 0, 0), -1);
  EXPECT_EQ(SendMessageA(hwnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(hwnd), 0), 0);
  EXPECT_EQ(SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), 0), 1);
  desktop::run_until_idle();
  EXPECT_EQ(scene.control->renders, renders);
  // Another window's palette change realises the library palette again; the control stays whole.
  SendMessageA(hwnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(scene.backdrop.hwnd), 0);
  SendMessageA(hwnd, WM_QUERYNEWPALETTE, 0, 0);
  desktop::run_until_idle();
  EXPECT_EQ(scene.control->window(), hwnd);
}

// A dragged object that stands for one picture file.
class PictureFileData final : public IDataObject, public INorvPictureFile {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (iid == IID_INorvPictureFile && offers_picture) {
      *ppv = static_cast<INorvPictureFile*>(this);
    } else if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *ppv = static_cast<IDataObject*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    ++references;
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT GetPath(char* path) override {
    std::snprintf(path, 260, "%s", name.c_str());
    return S_OK;
  }
  std::string name;
  bool offers_picture = true;
  ULONG references = 0;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(ControlInput, FilesDroppedFromTheDesktopReachTheHostOrTheParent) {
  struct Case {
    const char* name;
    HRESULT answer;
    bool parent_gets_it;
  };
  const Case cases[] = {{"handled", S_OK, false}, {"S_FALSE is not handled", S_FALSE, true}, {"refused", E_FAIL, true}};
  for (const Case& c : cases) {
    Scene scene;
    scene.sink.drop_answer = c.answer;
    ASSERT_TRUE(desktop::drop_files(kCentreX, kCentreY, {"/tmp/first.bmp", "/tmp/second.png"})) << c.name;
    desktop::run_until_idle();
    ASSERT_EQ(scene.sink.dropped.size(), 2u) << c.name;
    EXPECT_TRUE(EndsWith(scene.sink.dropped[0], "first.bmp")) << scene.sink.dropped[0];
    EXPECT_FALSE(scene.sink.dropped_with_data) << c.name;
    EXPECT_EQ(backdrop_log().messages == std::vector<UINT>{WM_DROPFILES}, c.parent_gets_it) << c.name;
  }
}

TEST(ControlInput, OleDropsReachTheHostAsDroppedFiles) {
  Scene scene;
  // Files dragged in from outside: CF_HDROP handed over with the data object.
  desktop::drag_enter(kCentreX, kCentreY, {"/tmp/dragged.jpg"});
  desktop::drag_over(kCentreX + 1, kCentreY);
  desktop::drag_drop(kCentreX + 1, kCentreY);
  desktop::run_until_idle();
  ASSERT_EQ(scene.sink.dropped.size(), 1u);
  EXPECT_TRUE(EndsWith(scene.sink.dropped[0], "dragged.jpg")) << scene.sink.dropped[0];
  EXPECT_TRUE(scene.sink.dropped_with_data);

  // A picture object: its path in a drop block of its own, and the effect becomes copy.
  PictureFileData picture;
  picture.name = "C:\\Pictures\\sunset.bmp";
  DWORD effect = DROPEFFECT_MOVE;
  scene.sink.dropped.clear();
  EXPECT_EQ(scene.control->Drop(&picture, 0, POINTL{kCentreX, kCentreY}, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(scene.sink.dropped, std::vector<std::string>{"C:\\Pictures\\sunset.bmp"});
  EXPECT_EQ(picture.references, 0u);
  // A path of more than the block's room is cut, never written past it.
  picture.name = std::string(300, 'x');
  scene.sink.dropped.clear();
  scene.control->Drop(&picture, 0, POINTL{0, 0}, &effect);
  ASSERT_EQ(scene.sink.dropped.size(), 1u);
  EXPECT_EQ(scene.sink.dropped[0].size(), 259u);

  // A host that is a drop target itself takes the drop as it comes.
  struct TargetSink final : public RecordingSink, public IDropTarget {
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
      if (iid != IID_IDropTarget) return RecordingSink::QueryInterface(iid, ppv);
      *ppv = static_cast<IDropTarget*>(this);
      RecordingSink::AddRef();
      return S_OK;
    }
    ULONG AddRef() override { return RecordingSink::AddRef(); }
    ULONG Release() override { return RecordingSink::Release(); }
    HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject* data, DWORD, POINTL point, DWORD* drop_effect) override {
      dropped_with_data = data != nullptr;
      dropped_at = point;
      *drop_effect = DROPEFFECT_LINK;
      return S_FALSE;
    }
    POINTL dropped_at{};
  } host;
  PictureFileData data;
  data.offers_picture = false;
  scene.control->SetNotify(static_cast<RecordingSink*>(&host));
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(scene.control->Drop(&data, 0, POINTL{7, 9}, &effect), S_FALSE);
  EXPECT_EQ(effect, DROPEFFECT_LINK);
  EXPECT_EQ(host.dropped_at.x, 7);
  EXPECT_EQ(host.dropped_at.y, 9);
  EXPECT_TRUE(host.dropped_with_data);
  EXPECT_TRUE(host.events.empty());  // not as dropped files
  scene.control->SetNotify(&scene.sink);
  EXPECT_EQ(host.references, 0u);

  // Data that offers no files: the host hears of the drop with no handle; the effect is the caller's.
  scene.sink.events.clear();
  scene.sink.dropped.clear();
  effect = DROPEFFECT_MOVE;
  EXPECT_EQ(scene.control->Drop(&data, 0, POINTL{0, 0}, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  EXPECT_EQ(scene.sink.events, std::vector<std::string>{"drop"});
  EXPECT_TRUE(scene.sink.dropped.empty());
  EXPECT_TRUE(scene.sink.dropped_with_data);

  // Refusing drops answers not implemented without looking at the data or the host.
  scene.control->SetAttribute(82, TRUE);
  effect = DROPEFFECT_MOVE;
  const std::size_t events = scene.sink.events.size();
  EXPECT_EQ(scene.control->DragEnter(&picture, 0, POINTL{0, 0}, &effect), E_NOTIMPL);
  EXPECT_EQ(scene.control->Drop(&picture, 0, POINTL{0, 0}, &effect), E_NOTIMPL);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  EXPECT_EQ(scene.sink.events.size(), events);
  // So does a control without a host.
  scene.control->SetAttribute(82, FALSE);
  scene.control->SetNotify(nullptr);
  EXPECT_EQ(scene.control->Drop(&picture, 0, POINTL{0, 0}, &effect), E_NOTIMPL);
}

}  // namespace
