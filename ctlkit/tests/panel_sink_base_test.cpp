// A sink built on the programs' base sink, handed to a button of the controls library: the
// library reaches the events the sink took over through the base's table, hears "not handled"
// for the rest, and the sink ends once the button and the program have both let it go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctlkit/control.h"
#include "ctlkit/panel_sink_base.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {
namespace {

namespace desktop = norv::desktop;

// Takes over the press and the click only; says when it ends.
class PressAndClickSink final : public PanelSinkBase {
 public:
  PressAndClickSink(std::vector<std::string>* events, bool* ended) : events_(events), ended_(ended) {}
  HRESULT OnDown(INorvControl* control) override { return Note("down", control); }
  HRESULT OnClick(INorvControl* control) override { return Note("click", control); }

 private:
  ~PressAndClickSink() override { *ended_ = true; }
  HRESULT Note(const char* event, INorvControl* control) {
    LONG_PTR id = 0;
    control->GetAttribute(kAttrControlId, &id);
    events_->push_back(std::string(event) + " " + std::to_string(id));
    return S_OK;
  }
  std::vector<std::string>* events_;
  bool* ended_;
};

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST(PanelSinkBase, AControlOfTheLibraryCallsTheEventsADerivedSinkTakesOver) {
  ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                  (norv::test::bin_dir() / "ctlkit2.so").string()}),
            0);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = PlainProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "PanelSinkBaseHost";
  ASSERT_NE(RegisterClassA(&window_class), 0);
  HWND host = CreateWindowExA(0, "PanelSinkBaseHost", "host", WS_POPUP | WS_VISIBLE, 100, 100, 200, 120, nullptr,
                              nullptr, window_class.hInstance, nullptr);
  ASSERT_NE(host, nullptr);

  std::vector<std::string> events;
  bool ended = false;
  auto* sink = new PressAndClickSink(&events, &ended);
  INorvControl* button = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_NorvButton, nullptr, CLSCTX_INPROC_SERVER, IID_INorvControl,
                             reinterpret_cast<void**>(&button)),
            S_OK);
  button->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Go"));
  button->SetAttribute(kAttrControlId, 1170);
  ASSERT_EQ(button->SetNotify(sink), S_OK);
  ASSERT_EQ(button->CreateWindow(host, 20, 20), S_OK);
  desktop::run_until_idle();
  RECT rect{};
  ASSERT_EQ(button->GetRect(&rect), S_OK);
  const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  desktop::mouse_down(centre.x, centre.y);
  desktop::run_until_idle();
  desktop::mouse_up(centre.x, centre.y);
  desktop::run_until_idle();
  // The press, track and release events the sink left to the base answered "not handled" and
  // changed nothing in the button's own behaviour.
  EXPECT_EQ(events, (std::vector<std::string>{"down 1170", "click 1170"}));

  // The button holds its own reference: the program's release leaves the sink alive for it.
  EXPECT_EQ(sink->Release(), 1u);
  EXPECT_FALSE(ended);
  button->DestroyWindow();
  button->Release();
  desktop::run_until_idle();
  EXPECT_TRUE(ended) << "the button's release was the last one";
  DestroyWindow(host);
  CoUninitialize();
}

}  // namespace
}  // namespace ctlkit
