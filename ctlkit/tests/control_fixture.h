// What the control tests drive: a small control class over the control base (its face is a
// translucent disc whose colour follows the state bits), a host sink that records its events, a
// backdrop window that paints a gradient, and a fake panel that composes the same gradient with
// its child controls.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ctlkit/control_base.h"
#include "foundation/dib.h"
#include "norv/desktop_test.h"
#include "site_without_sequences.h"
#include "win/user.h"

namespace control_test {

// Registers a window class of the tests, and the controls' window class unless it exists: the
// library's button class registers that one when the library's classes start.
bool RegisterWithControlClass(const WNDCLASSA& wc);

// The backdrop's colour at a point of its client area.
COLORREF BackdropColour(int x, int y);
// Fills `target` with the backdrop of the area whose top-left corner is (x, y).
void PaintBackdrop(Dib& target, int x, int y);

// A control class for the tests: a disc of 32-bit pixels with alpha blended over what lies
// behind, blue normally, yellow while excited, red while pressed.
class TestControl final : public ctlkit::NorvControl {
 public:
  static TestControl* Make();  // one reference for the caller
  HRESULT CreateWindow(HWND parent, long x, long y) override;
  HRESULT Render(Dib* target, const RECT* area, const POINT* offset) override;
  HRESULT GetPreferredSize(SIZE* out) override;
  // The face size the layout places the content in: `minimum` when set, else the content's.
  HRESULT GetMinimumSize(SIZE* out) override;
  HRESULT OnLinkedChange(NorvLinkRecord* record, long cookie) override;
  // Like a class with a part of its own (a slider's knob): only `hit_area`, when set, counts.
  BOOL HitTest(POINT point) override;
  LRESULT OnKeyUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnChar(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  void set_keyboard_active(bool on) { state_ = on ? (state_ | ctlkit::kStateFocused) : (state_ & ~ctlkit::kStateFocused); }
  void Change() { NotifyLinked(nullptr); }
  void set_class_type(long type) { set_type(type); }

  SIZE preferred{40, 30};
  SIZE minimum{-1, -1};
  RECT hit_area{};
  std::vector<long> linked_cookies;
  std::vector<UINT> own_keys;
  int renders = 0;
  // Called (once) from the next render, while the control is being painted.
  std::function<void()> during_next_render;

 private:
  TestControl();
};

// The host's event sink: records every event; each answer can be set.
class RecordingSink : public INorvNotify {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override;
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT OnDown(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnTrack(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnClick(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnRelease(INorvControl*) override { return Note("release"); }
  HRESULT OnPress(INorvControl*) override { return Note("press"); }
  HRESULT OnRightClick(INorvControl*) override { return Note("right-click"); }
  HRESULT OnRightPress(INorvControl*) override { return Note("right-press"); }
  HRESULT OnHover(INorvControl*, WPARAM, LPARAM point) override;
  HRESULT OnDropFiles(INorvControl* control, HDROP drop, IDataObject* data) override;

  HRESULT answer = S_OK;
  HRESULT drop_answer = S_OK;
  std::vector<std::string> events;
  std::vector<std::string> dropped;
  bool dropped_with_data = false;
  ULONG references = 0;

 private:
  HRESULT Note(const char* event) {
    events.emplace_back(event);
    return answer;
  }
};

// A top-level window painting the backdrop; it records the keys, characters and dropped files
// its controls pass up, and the clicks that reach it.
struct Backdrop {
  Backdrop(int x, int y, int width, int height);
  ~Backdrop();
  HWND hwnd = nullptr;
};
struct BackdropLog {
  std::vector<UINT> messages;
  std::vector<POINT> clicks;
};
BackdropLog& backdrop_log();

// The panel's picture store: logs each call ("reload:NAME", "get:NAME", "addref:NAME",
// "release:NAME"); knows the names in `known` and hands out no objects for them, and hands out
// the objects of `objects` (the test keeps them) by their names.
class FakePictureSite final : public ctlkit::test::SiteWithoutSequences {
 public:
  explicit FakePictureSite(INorvPanel* panel) : panel_(panel) {}
  HRESULT QueryInterface(REFIID iid, void** ppv) override { return panel_->QueryInterface(iid, ppv); }
  ULONG AddRef() override { return panel_->AddRef(); }
  ULONG Release() override { return panel_->Release(); }
  HRESULT GetPicture(const char* name, IPixvertImage** picture, INorvBitmap** bitmap) override;
  HRESULT AddRefPicture(const char* name) override { return Note("addref:", name); }
  HRESULT ReleasePicture(const char* name) override { return Note("release:", name); }
  HRESULT ReloadPicture(const char* name) override { return Note("reload:", name); }

  struct Objects {
    IPixvertImage* picture = nullptr;
    INorvBitmap* bitmap = nullptr;
  };
  std::vector<std::string> known;
  std::map<std::string, Objects> objects;
  std::vector<std::string> calls;

 private:
  HRESULT Note(const char* what, const char* name) {
    calls.push_back(std::string(what) + name);
    return S_OK;
  }
  INorvPanel* panel_;
};

// A panel over a backdrop window: composes the backdrop and its controls into one picture.
class FakePanel final : public INorvPanel {
 public:
  FakePanel(int x, int y, int width, int height);
  ~FakePanel();
  HRESULT QueryInterface(REFIID iid, void** ppv) override;
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT AddControl(INorvControl* control, long layout_flags) override;
  HRESULT PutInWindow(HWND, const char*) override { return E_NOTIMPL; }
  HRESULT ResetControls() override { return E_NOTIMPL; }
  HRESULT SetPanelValue(long, long, void*) override { return E_NOTIMPL; }
  HRESULT GetPanelValue(long, long, void*) override { return E_NOTIMPL; }
  HRESULT Reserved8(long, long, long) override { return E_NOTIMPL; }
  HRESULT RemoveFromWindow() override { return E_NOTIMPL; }
  HRESULT Paint(BITMAPINFO* info, void* bits, const RECT* area, const POINT* offset) override;
  HRESULT SetControlsHidden(INorvControl**, long, INorvControl**, long) override { return E_NOTIMPL; }
  HRESULT GetStringTable(INorvStringTable** out) override;
  HRESULT SetPanelPath(const char*) override { return E_NOTIMPL; }
  HRESULT SetFocusControl(INorvControl* control) override;
  INorvControl* FindControlByCommand(long) override { return nullptr; }
  INorvControl* FindControlById(long) override { return nullptr; }
  HRESULT SetBackground(IPixvertImage*) override { return E_NOTIMPL; }

  HWND hwnd() const { return window_.hwnd; }
  FakePictureSite site{this};
  std::vector<INorvControl*> focus_calls;
  ULONG references = 0;

 private:
  Backdrop window_;
  std::vector<ctlkit::NorvControl*> children_;
  INorvControl* focus_ = nullptr;
};

// A 24-bit picture as an image of 0x00RRGGBB pixels.
norv::desktop::Image ImageOf(const Dib& dib);
// A window's pixels in a rectangle of its top-level window's client area.
norv::desktop::Image Crop(const norv::desktop::Image& image, const RECT& area);
// The control's on-screen pixels (its window rectangle within its top-level window).
norv::desktop::Image PictureOf(HWND control);

}  // namespace control_test
