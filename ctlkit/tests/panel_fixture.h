// What the panel tests drive: panels made through the library's class table, the control tests'
// control class as children, a host window that records the messages the panel passes on, a
// popup stand-in, and pictures of the picture library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "ctlkit/popup.h"
#include "panel/norv_panel.h"

namespace panel_test {

using ctlkit::NorvPanel;
using control_test::TestControl;

// Gives one reference back.
struct Released {
  template <class Object>
  void operator()(Object* object) const {
    object->Release();
  }
};
using PanelPtr = std::unique_ptr<NorvPanel, Released>;
using ControlPtr = std::unique_ptr<TestControl, Released>;

// A panel of the library's class, with one reference (through INorvPanel).
PanelPtr MakePanel();
// A child for the tests, `width` x `height` when laid out, with one reference.
ControlPtr MakeChild(LONG width = 20, LONG height = 20);
// Gives the panel's last child a stored position, which keeps the arrangement from moving anyone.
void FixLastChild(NorvPanel& panel, LONG x, LONG y);
// The references an object holds now.
template <class Object>
ULONG References(Object* object) {
  object->AddRef();
  return object->Release();
}
// What the test process wrote as debug output so far.
std::string DebugOutput();
// Pumps messages until nothing is left to do.
void Settle();

// A frameless top-level window of that client size, on the headless desktop, or a child window
// of `parent` at (x, y); its own procedure records what reaches it.
class Host {
 public:
  Host(int width, int height, int x = 50, int y = 40, HWND parent = nullptr);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  HWND hwnd() const { return hwnd_; }
  const std::vector<UINT>& messages() const;
  // Whether the host's own procedure got the message since the log was last cleared.
  bool Reached(UINT message) const;
  void ClearLog();
  // Called by the host's own procedure with each message it gets (after logging it); an empty
  // function removes it.
  using Watch = std::function<void(HWND, UINT, WPARAM, LPARAM)>;
  static void SetWatch(Watch watch);
  void Resize(int width, int height);

 private:
  HWND hwnd_ = nullptr;
};

// The popup menu's place in the panel: answers its sink (attribute 36) as told and counts its
// references.
class FakePopup final : public INorvPopup {
 public:
  explicit FakePopup(bool has_sink) : has_sink_(has_sink) {}
  HRESULT QueryInterface(REFIID iid, void** ppv) override;
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT AddItem(const char*, long) override { return E_NOTIMPL; }
  HRESULT GetItemText(long, char*, long) override { return E_NOTIMPL; }
  HRESULT RemoveItem(long) override { return E_NOTIMPL; }
  // Records where it was asked to show; nothing is chosen.
  HRESULT Track(long x, long y, long* chosen) override;
  HRESULT SetAttribute(long, LONG_PTR) override { return E_NOTIMPL; }
  HRESULT GetAttribute(long id, void* out) override;
  HRESULT SetNotify(IUnknown*) override { return E_NOTIMPL; }
  HRESULT SetNextMenu(INorvPopup*) override { return E_NOTIMPL; }
  HRESULT SelectOnly(long) override { return E_NOTIMPL; }
  HRESULT ToggleCheck(long) override { return E_NOTIMPL; }
  HRESULT SetCheck(long, long) override { return E_NOTIMPL; }
  HRESULT GetCheck(long, long*) override { return E_NOTIMPL; }
  HRESULT SetFlags(long) override { return E_NOTIMPL; }
  HRESULT SetItemDisabled(long, long) override { return E_NOTIMPL; }
  HRESULT SetItemFlags(long, long) override { return E_NOTIMPL; }

  ULONG references = 1;
  int tracks = 0;
  POINT tracked_at{0, 0};

 private:
  bool has_sink_;
};

// Pictures of the picture library (its server registered once per process), released at the
// fixture's end.
class Pictures {
 public:
  Pictures();
  ~Pictures();
  // A 24-bit picture whose pixel (x, y) is `colour(x, y)`.
  template <class Colour>
  IPixvertImage* Make(LONG width, LONG height, Colour colour, DWORD format = ctlkit::kBitmapRgb24) {
    IPixvertImage* picture = Blank(width, height, format);
    if (picture == nullptr) return nullptr;
    SNorvBitMap* map = nullptr;
    picture->GetSNorvBitMap(&map);
    const int bytes = format == ctlkit::kBitmapAlpha32 ? 4 : 3;
    const std::size_t stride = (std::size_t(width) * std::size_t(bytes) + 3) & ~std::size_t(3);
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) {
        BYTE* p = static_cast<BYTE*>(map->bits) + std::size_t(height - 1 - y) * stride + std::size_t(x) * std::size_t(bytes);
        const COLORREF c = colour(x, y);
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
        if (bytes == 4) p[3] = 255;
      }
    return picture;
  }
  IPixvertImage* Blank(LONG width, LONG height, DWORD format);

 private:
  std::vector<IPixvertImage*> made_;
};

// A window shape of width x height with its four corners rounded off at `radius`, one reference.
INorvRegion* RoundedRegion(int width, int height, int radius);

// The colour at (x, y) of a picture, as 0x00RRGGBB.
std::uint32_t PixelOf(IPixvertImage* picture, LONG x, LONG y);
// The colour at (x, y) of a 24-bit Dib, as 0x00RRGGBB.
std::uint32_t PixelOf(const Dib& dib, LONG x, LONG y);

}  // namespace panel_test
