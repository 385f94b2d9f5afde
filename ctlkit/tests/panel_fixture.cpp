// Panels, children, host windows, the popup stand-in and pictures for the panel tests.
#include "panel_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ctlkit/classes.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "picture_library.h"
#include "pictures/picture_dib.h"
#include "rounded_shape.h"
#include "win/com.h"
#include "win/user_constants.h"

namespace panel_test {
namespace {

// One log for the whole process: every Host writes to it, so with two hosts open their messages
// are mixed in order of arrival.
std::vector<UINT>& HostLog() {
  static std::vector<UINT> log;
  return log;
}

// Shared by all hosts and not reset when one is destroyed. A test whose watch captures local
// variables must set an empty function before they go out of scope.
Host::Watch& HostWatch() {
  static Host::Watch watch;
  return watch;
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  HostLog().push_back(message);
  // Runs after the push, so a watch that asks Reached() about the current message already gets
  // true.
  if (HostWatch()) HostWatch()(hwnd, message, wparam, lparam);
  // Nonzero tells Windows the background is done, so DefWindowProcA never handles erasing.
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

PanelPtr MakePanel() {
  INorvPanel* panel = nullptr;
  EXPECT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvPanel, IID_INorvPanel, reinterpret_cast<void**>(&panel)), S_OK);
  // The out pointer is an INorvPanel, so it is cast down from that type and not straight from
  // void*. The PanelPtr takes over the one reference.
  return PanelPtr(static_cast<NorvPanel*>(panel));
}

ControlPtr MakeChild(LONG width, LONG height) {
  ControlPtr child(TestControl::Make());
  child->preferred = SIZE{width, height};
  return child;
}

void FixLastChild(NorvPanel& panel, LONG x, LONG y) {
  // Needs at least one child, as back() on an empty list is undefined.
  ctlkit::PanelPositionInfo& place = panel.children().back()->position;
  place.entryFlags = ctlkit::kEntryFixed;
  place.x = x;
  place.y = y;
}

std::string DebugOutput() {
  std::ifstream in(norv::test::root() / "debug.log");
  std::stringstream text;
  // If the log can't be opened nothing is copied, and the result is an empty string.
  text << in.rdbuf();
  return text.str();
}

void Settle() { norv::desktop::run_until_idle(); }

Host::Host(int width, int height, int x, int y, HWND parent) {
  // A window class name can be registered only once per process, so the result is kept for later
  // hosts.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "CtlPanelHost";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    return control_test::RegisterWithControlClass(wc);
  }();
  EXPECT_TRUE(registered);
  // Cleared before the window is created, so the log holds this host's creation messages but
  // nothing from an earlier one.
  HostLog().clear();
  const DWORD style = (parent != nullptr ? WS_CHILD : WS_POPUP) | WS_VISIBLE;
  hwnd_ = CreateWindowExA(0, "CtlPanelHost", "", style, x, y, width, height, parent, nullptr, nullptr, nullptr);
  EXPECT_NE(hwnd_, nullptr);
}

Host::~Host() {
  // A child host may already be gone, destroyed along with its parent window.
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

const std::vector<UINT>& Host::messages() const { return HostLog(); }

bool Host::Reached(UINT message) const {
  return std::find(HostLog().begin(), HostLog().end(), message) != HostLog().end();
}

void Host::ClearLog() { HostLog().clear(); }

void Host::SetWatch(Watch watch) { HostWatch() = std::move(watch); }

void Host::Resize(int width, int height) {
  SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HRESULT FakePopup::QueryInterface(REFIID iid, void** ppv) {
  if (iid != IID_IUnknown && iid != IID_INorvPopup) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  *ppv = static_cast<INorvPopup*>(this);
  AddRef();
  return S_OK;
}

HRESULT FakePopup::Track(long x, long y, long* chosen) {
  ++tracks;
  tracked_at = POINT{LONG(x), LONG(y)};
  if (chosen != nullptr) *chosen = -1;
  return E_FAIL;
}

HRESULT FakePopup::GetAttribute(long id, void* out) {
  if (out == nullptr) return E_INVALIDARG;
  // A popup without a sink still succeeds and hands out null; only other attributes fail. The
  // pointer is given without AddRef, so reading it leaves `references` unchanged.
  if (id != ctlkit::kPopupAttrSink) return E_FAIL;
  *static_cast<void**>(out) = has_sink_ ? this : nullptr;
  return S_OK;
}

Pictures::Pictures() {
  // S_FALSE, for a thread already initialised, also passes and also needs its own CoUninitialize.
  EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  static const bool registered = [] {
    ctlkit::test::RegisterPictureLibrary();
    return !::testing::Test::HasFatalFailure();
  }();
  EXPECT_TRUE(registered);
}

Pictures::~Pictures() {
  // The pictures go first, while COM is still initialised on this thread.
  for (IPixvertImage* picture : made_) picture->Release();
  CoUninitialize();
}

IPixvertImage* Pictures::Blank(LONG width, LONG height, DWORD format) {
  IPixvertImage* picture = ctlkit::test::NewPicture(width, height, format);
  // The fixture owns this reference, so callers must not release the picture themselves.
  if (picture != nullptr) made_.push_back(picture);
  return picture;
}

INorvRegion* RoundedRegion(int width, int height, int radius) {
  INorvRegion* region = ctlkit::test::MakeRoundedRegion(width, height, radius);
  EXPECT_NE(region, nullptr);
  return region;
}

std::uint32_t PixelOf(IPixvertImage* picture, LONG x, LONG y) {
  SNorvBitMap* map = nullptr;
  picture->GetSNorvBitMap(&map);
  const ctlkit::PictureDib dib(*map);
  return PixelOf(dib.dib(), x, y);
}

std::uint32_t PixelOf(const Dib& dib, LONG x, LONG y) {
  const int bytes = dib.GetBitCount() / 8;
  const BYTE* p = dib.Row(int(y)) + std::size_t(x) * std::size_t(bytes);
  // Bytes are stored blue, green, red: 30 20 10 in hex gives 0x102030. A fourth byte, if present,
  // is ignored.
  return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

}  // namespace panel_test
