// A panel answering as a control through the base implementation: the operations that keep the
// control's meaning, those that a panel does not implement, its own hover timer and repaints,
// and the warning when it ends while still recorded in a parent panel.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ctlkit/panel_control_defaults.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

namespace desktop = norv::desktop;

// A panel as the panels library makes one: its own window, whose procedure passes what it does
// not handle to the defaults.
class TestPanel final : public ctlkit::NorvControlImpl {
 public:
  // Hands out the pointer without counting a reference, which fits the constant AddRef and Release
  // below.
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (iid != IID_IUnknown && iid != IID_INorvControl) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = static_cast<INorvControl*>(this);
    return S_OK;
  }
  // The tests keep the panel on the stack, so its life ends with the scope and never through
  // Release.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT CreateWindow(HWND parent, long x, long y) override {
    // The static local registers the window class once per process; later panels reuse it.
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "CtlTestPanel";
      return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    // Without a parent the window is a popup, so x and y are screen coordinates. The 80 by 60
    // given here is what GetSize reports later, until SetSize changes it.
    HWND hwnd = CreateWindowExA(0, "CtlTestPanel", "", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x, y, 80, 60,
                                parent, nullptr, nullptr, nullptr);
    // The pointer is stored only after creation, so messages sent while the window is being
    // created find null in Proc and go to DefWindowProcA.
    SetWindowLongPtrA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    set_window(hwnd);
    return hwnd ? S_OK : E_FAIL;
  }
  HRESULT Paint(BITMAPINFO*, void*, const RECT*, const POINT*) override { return S_OK; }
  // Virtual, so calls made by the base class itself are counted too. SetState's repaints are
  // measured this way.
  HRESULT Invalidate(const RECT* area, BOOL update_now) override {
    ++invalidations;
    return NorvControlImpl::Invalidate(area, update_now);
  }
  int invalidations = 0;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* panel = reinterpret_cast<TestPanel*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
    // The handle is forgotten while the window is going away, so window() does not return a dead
    // one. The message still goes on to HandleDefault.
    if (message == WM_DESTROY && panel) panel->set_window(nullptr);
    // The system's default paint validates the update region. That is enough here, because Paint
    // draws nothing.
    if (message == WM_PAINT || panel == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    return panel->HandleDefault(hwnd, message, wparam, lparam);
  }
};

TEST(PanelControlDefaults, AnswersAsAControlWhereItCanAndNotImplementedElsewhere) {
  TestPanel panel;
  SIZE size{}, wanted{120, 90};
  RECT rect{};
  POINT point{};
  struct Case {
    const char* name;
    HRESULT got, expected;
  };
  // The calls run while this list is built, and a braced list is evaluated from first to last. The
  // order matters: "set size before a window" stores the 120 by 90 that is read back below, and
  // every row must come before CreateWindow.
  const Case cases[] = {
      {"link", panel.SetLink(nullptr, 0), E_NOTIMPL},
      {"attribute 24", panel.SetAttribute(24, 1), E_NOTIMPL},
      {"get attribute, no out", panel.GetAttribute(23, nullptr), E_INVALIDARG},
      {"get attribute 21", panel.GetAttribute(21, &point), E_NOTIMPL},
      {"save", panel.Save(nullptr), E_NOTIMPL},
      {"size, no out", panel.GetSize(0, nullptr), E_FAIL},
      {"size kind 3", panel.GetSize(3, &size), E_NOTIMPL},
      {"size kind 4", panel.GetSize(4, &size), E_INVALIDARG},
      {"set size kind 2", panel.SetSize(2, &wanted), E_NOTIMPL},
      {"set size kind -1", panel.SetSize(-1, &wanted), E_INVALIDARG},
      {"set size, no size", panel.SetSize(0, nullptr), E_FAIL},
      {"set size before a window", panel.SetSize(1, &wanted), S_OK},
      {"rect, no out", panel.GetRect(nullptr), E_INVALIDARG},
      {"rect before a window", panel.GetRect(&rect), E_FAIL},
      {"position before a window", panel.GetPosition(&point), E_FAIL},
      {"notify", panel.SetNotify(nullptr), E_NOTIMPL},
      {"text", panel.SetText("x"), E_NOTIMPL},
      {"pictures", panel.SetPictures(2, 0, nullptr), E_NOTIMPL},
      {"state outside the mask", panel.SetState(0x1, 0x1), E_NOTIMPL},
      {"invalidate before a window", panel.Invalidate(nullptr, FALSE), E_FAIL},
      {"destroy before a window", panel.DestroyWindow(), S_OK},
  };
  // By now all the calls have been made; the loop only compares their results.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  EXPECT_EQ(panel.GetType(), -1);
  EXPECT_EQ(panel.GetInt(), 0);
  ASSERT_EQ(panel.GetSize(0, &size), S_OK);  // the stored size while there is no window
  EXPECT_EQ(size.cx, 120);
  EXPECT_EQ(size.cy, 90);
  // Highlighting without a window leaves the bit clear.
  EXPECT_EQ(panel.SetState(ctlkit::kStateExcited, ctlkit::kStateExcited), S_OK);
  EXPECT_EQ(panel.GetState(), 0u);

  ASSERT_EQ(panel.CreateWindow(nullptr, 30, 40), S_OK);
  // The window's own 80 wins over the stored 120 as soon as there is a window.
  ASSERT_EQ(panel.GetSize(1, &size), S_OK);  // now the window's
  EXPECT_EQ(size.cx, 80);
  // With a window, setting the size resizes it and leaves its corner at (30, 40), so the right
  // edge is 30 + 120 = 150 and the bottom 40 + 90 = 130.
  EXPECT_EQ(panel.SetSize(0, &wanted), S_OK);
  ASSERT_EQ(panel.GetRect(&rect), S_OK);
  EXPECT_EQ(rect.left, 30);
  EXPECT_EQ(rect.right, 150);
  EXPECT_EQ(rect.bottom, 130);
  INorvPanel* parent = reinterpret_cast<INorvPanel*>(&panel);  // any pointer: it is only kept
  EXPECT_EQ(panel.SetAttribute(23, reinterpret_cast<LONG_PTR>(parent)), S_OK);
  INorvPanel* got = nullptr;
  EXPECT_EQ(panel.GetAttribute(23, &got), S_OK);
  EXPECT_EQ(got, parent);
  // The parent has to be cleared before the panel ends, or its destructor would write the warning
  // that the last test of this file counts.
  panel.SetAttribute(23, 0);
  EXPECT_EQ(panel.DestroyWindow(), S_OK);
  // Proc cleared the handle on WM_DESTROY.
  EXPECT_EQ(panel.window(), nullptr);
}

TEST(PanelControlDefaults, RepaintsOnHidingButNotOnSelectionAndEndsItsHighlightOnItsOwnTimer) {
  TestPanel panel;
  ASSERT_EQ(panel.CreateWindow(nullptr, 300, 300), S_OK);
  // Lets the messages from creating the window run out before repaints are counted.
  desktop::run_until_idle();
  struct Case {
    const char* name;
    DWORD bits, mask;
    int repaints;
    bool visible;
  };
  // The rows share one panel, and each starts from the state the row before left. "Showing" needs
  // the hidden bit set by "hiding", and the last row needs it already cleared. It shows that a
  // repaint follows from the mask, not from a change of the bit.
  const Case cases[] = {
      {"selected alone does not repaint", 0x200, 0x200, 0, true},
      {"look bit repaints", 0x80, 0x80, 1, true},
      {"hiding repaints", 0x100, 0x100, 1, false},
      {"showing repaints", 0, 0x100, 1, true},
      {"a hidden mask bit already clear still repaints", 0, 0x100, 1, true},
  };
  for (const Case& c : cases) {
    // The counter is never reset, so each row compares the difference.
    const int before = panel.invalidations;
    EXPECT_EQ(panel.SetState(c.bits, c.mask), S_OK) << c.name;
    EXPECT_EQ(panel.invalidations - before, c.repaints) << c.name;
    EXPECT_EQ(IsWindowVisible(panel.window()) != FALSE, c.visible) << c.name;
  }

  // Highlighted with the cursor inside: the tick keeps it; outside: the tick ends it.
  desktop::mouse_move(310, 310);
  EXPECT_EQ(panel.SetState(ctlkit::kStateExcited, ctlkit::kStateExcited), S_OK);
  // Two periods make sure that at least one tick falls due; run_until_idle then delivers it. The
  // window covers 300 to 380 by 300 to 360, so (310, 310) is inside and (10, 10) below is outside.
  Sleep(2 * ctlkit::kPanelExcitementPeriod);
  desktop::run_until_idle();
  EXPECT_TRUE(panel.GetState() & ctlkit::kStateExcited);
  desktop::mouse_move(10, 10);
  Sleep(2 * ctlkit::kPanelExcitementPeriod);
  desktop::run_until_idle();
  EXPECT_FALSE(panel.GetState() & ctlkit::kStateExcited);
  panel.DestroyWindow();
}

// Reads the whole log at once. A missing file gives an empty string, so a count taken before
// anything was logged is 0.
std::string DebugLog() {
  std::ifstream in(norv::test::root() / "debug.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The search goes on one character after each hit, so overlapping matches would count too: "aa"
// occurs twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PanelControlDefaults, EndingWhileStillInAParentPanelIsReportedOnce) {
  const std::string warning =
      "PROGRAMMER ERROR: Baseclass implemented NorvControl has been deleted out from under its panel!  (too many "
      "releases called)\n";
  // Earlier tests may have written to the same log, so only the growth from this count is judged.
  const std::size_t before = Count(DebugLog(), warning);
  {
    TestPanel taken_out;  // ends after leaving its parent: no warning
    // Attribute 23 only keeps the value and does not use it as a pointer here, so any nonzero
    // number stands for a parent.
    taken_out.SetAttribute(23, 1);
    taken_out.SetAttribute(23, 0);
  }
  EXPECT_EQ(Count(DebugLog(), warning), before);
  {
    TestPanel still_inside;
    still_inside.SetAttribute(23, 1);
    // This panel also has a window when it ends. Its destruction must not add a second report,
    // hence exactly one more below.
    ASSERT_EQ(still_inside.CreateWindow(nullptr, 0, 0), S_OK);
  }
  EXPECT_EQ(Count(DebugLog(), warning), before + 1);
}

}  // namespace
