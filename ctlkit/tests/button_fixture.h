// What the button, label and message box tests drive: objects of the library's classes made
// through its class table, a host sink that records every event by name with an answer for
// each, and a stand-in for a knob or slider as a link source.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "ctlkit/control_base.h"
#include "foundation/dib.h"
#include "norv/desktop_test.h"
#include "panel_fixture.h"

namespace button_test {

using ControlPtr = std::unique_ptr<INorvControl, panel_test::Released>;

// A control of the library's class, through its class table (so the classes have started).
ControlPtr MakeControl(const CLSID& clsid);
template <class Concrete>
Concrete* As(const ControlPtr& control) {
  return static_cast<Concrete*>(static_cast<ctlkit::NorvControl*>(control.get()));
}

// The host's sink: records each event ("down", "track", "click", "release", "press",
// "right-click", "right-press", "hover" when `hovers` is set, "unchanged"); answers what
// `answers` holds for the event, else E_NOTIMPL.
class EventSink final : public INorvNotify2 {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override;
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT OnDown(INorvControl*) override { return Note("down"); }
  HRESULT OnTrack(INorvControl*) override { return Note("track"); }
  HRESULT OnClick(INorvControl*) override { return Note("click"); }
  HRESULT OnRelease(INorvControl*) override { return Note("release"); }
  HRESULT OnPress(INorvControl*) override { return Note("press"); }
  HRESULT OnRightClick(INorvControl*) override { return Note("right-click"); }
  HRESULT OnRightPress(INorvControl*) override { return Note("right-press"); }
  HRESULT OnHover(INorvControl*, WPARAM, LPARAM) override;
  HRESULT OnDropFiles(INorvControl*, HDROP, IDataObject*) override { return E_NOTIMPL; }
  HRESULT OnReleaseUnchanged(INorvControl*) override { return Note("unchanged"); }

  std::vector<std::string> events;
  std::map<std::string, HRESULT> answers;
  bool hovers = false;
  ULONG references = 0;

 private:
  HRESULT Note(const char* event);
};

// A sink that answers only the first notification interface, recording into another sink.
class PlainSink final : public INorvNotify {
 public:
  explicit PlainSink(EventSink& record) : record_(record) {}
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    *ppv = nullptr;
    if (iid != IID_IUnknown && iid != IID_INorvNotify) return E_NOINTERFACE;
    *ppv = static_cast<INorvNotify*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT OnDown(INorvControl* c) override { return record_.OnDown(c); }
  HRESULT OnTrack(INorvControl* c) override { return record_.OnTrack(c); }
  HRESULT OnClick(INorvControl* c) override { return record_.OnClick(c); }
  HRESULT OnRelease(INorvControl* c) override { return record_.OnRelease(c); }
  HRESULT OnPress(INorvControl* c) override { return record_.OnPress(c); }
  HRESULT OnRightClick(INorvControl* c) override { return record_.OnRightClick(c); }
  HRESULT OnRightPress(INorvControl* c) override { return record_.OnRightPress(c); }
  HRESULT OnHover(INorvControl* c, WPARAM w, LPARAM l) override { return record_.OnHover(c, w, l); }
  HRESULT OnDropFiles(INorvControl*, HDROP, IDataObject*) override { return E_NOTIMPL; }

 private:
  EventSink& record_;
};

// A knob (type 3) or slider (type 4) as the source of a link: its value is what GetDouble
// answers; Change tells the control linked to it.
class ValueSource final : public ctlkit::NorvControl {
 public:
  static ValueSource* Make(long type, double value);  // one reference for the caller
  HRESULT CreateWindow(HWND, long, long) override { return E_NOTIMPL; }
  HRESULT Render(Dib*, const RECT*, const POINT*) override { return S_OK; }
  HRESULT GetPreferredSize(SIZE* out) override;
  HRESULT OnLinkedChange(NorvLinkRecord*, long) override { return S_OK; }
  HRESULT GetDouble(double* out) override;
  void Change() { NotifyLinked(nullptr); }
  double value = 0;

 private:
  ValueSource();
};

// A 32-bit picture of a disc of `colour` whose alpha falls off at its rim; an 8-bit mask of a
// ring. Both belong to `pictures`.
IPixvertImage* Disc(panel_test::Pictures& pictures, LONG width, LONG height, COLORREF colour);
IPixvertImage* Ring(panel_test::Pictures& pictures, LONG width, LONG height);
// Images side by side, top-aligned, on black.
norv::desktop::Image SideBySide(const std::vector<norv::desktop::Image>& images);

using control_test::ImageOf;
// The control's face rendered over the backdrop (at (x, y) of it), laid out first; the canvas
// is the control's size.
norv::desktop::Image FaceOver(INorvControl* control, int x, int y);
// The control's face on black, laid out first; the canvas is the control's size.
Dib OnBlack(INorvControl* control);

}  // namespace button_test
