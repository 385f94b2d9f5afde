// A control on the SDL2 display under Xvfb, clicked with xdotool: the click reaches the host,
// which selects the control, and the X screen then shows the same pixels as the same script
// played on the headless desktop (whose picture the first run saves).
// Arguments: the output folder, then the headless picture for the X run. With
// NORV_DISPLAY=headless the program only saves its picture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "control_fixture.h"
#include "norv/desktop_test.h"
#include "norv/headless_twin.h"
#include "norv/screen_check.h"

namespace {

using control_test::Backdrop;
using control_test::TestControl;
using norv::run_program;
using norv::screen_check::pump_messages_until;

constexpr int kBackdropX = 60, kBackdropY = 80, kBackdropWidth = 160, kBackdropHeight = 120;
constexpr int kControlX = 40, kControlY = 30;

// Selects the control it belongs to when the control is pressed.
class SelectingSink final : public INorvNotify {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (iid != IID_IUnknown && iid != IID_INorvNotify) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = this;
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT OnDown(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnTrack(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnClick(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnRelease(INorvControl*) override { return S_OK; }
  HRESULT OnPress(INorvControl* control) override {
    ++presses;
    return control->SetState(ctlkit::kStateHighlighted, ctlkit::kStateHighlighted);
  }
  HRESULT OnRightClick(INorvControl*) override { return E_FAIL; }
  HRESULT OnRightPress(INorvControl*) override { return E_FAIL; }
  HRESULT OnHover(INorvControl*, WPARAM, LPARAM) override { return E_FAIL; }
  HRESULT OnDropFiles(INorvControl*, HDROP, IDataObject*) override { return E_FAIL; }
  int presses = 0;
};

constexpr RECT kBackdrop{kBackdropX, kBackdropY, kBackdropX + kBackdropWidth, kBackdropY + kBackdropHeight};

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(folder);
  const bool headless = norv::headless_twin::is_twin();

  Backdrop backdrop(kBackdropX, kBackdropY, kBackdropWidth, kBackdropHeight);
  SelectingSink sink;
  TestControl* control = TestControl::Make();
  auto finish = [&](int status) {
    control->SetNotify(nullptr);
    control->DestroyWindow();
    control->Release();
    return status;
  };
  control->SetNotify(&sink);
  control->CreateWindow(backdrop.hwnd, kControlX, kControlY);
  norv::desktop::run_until_idle();

  // Click the control's centre once its window is on the screen, then rest the pointer off it
  // until the hover highlight is over: what stays is the selection the host made.
  const int x = kBackdropX + kControlX + 20, y = kBackdropY + kControlY + 15;
  const auto pressed = [&] { return sink.presses > 0; };
  if (headless) {
    norv::desktop::click(x, y);
    pump_messages_until(pressed);
    norv::desktop::mouse_move(5, 5);
  } else if (!norv::screen_check::wait_for_own_window() ||
             !run_program({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}) ||
             (pump_messages_until(pressed), !run_program({"xdotool", "mousemove", "5", "5"}))) {
    std::fprintf(stderr, "the window did not come or xdotool failed\n");
    return finish(1);
  }
  const auto settled = [&] {
    return (control->GetState() & ctlkit::kStateHighlighted) && !(control->GetState() & ctlkit::kStateExcited);
  };
  pump_messages_until(settled);
  if (sink.presses != 1 || !settled()) {
    std::fprintf(stderr, "after the click: %d presses, state 0x%X\n", sink.presses, unsigned(control->GetState()));
    return finish(1);
  }
  if (headless) return finish(norv::headless_twin::save_picture(folder / "headless.png") ? 0 : 1);

  norv::desktop::Image expected;
  if (argc < 3 || !norv::headless_twin::load_picture(argv[2], &expected)) {
    std::fprintf(stderr, "cannot read the headless picture\n");
    return finish(1);
  }
  const long differing = norv::headless_twin::wait_for_picture(folder / "screen.png", [&](const norv::desktop::Image& real) {
    return norv::screen_check::count_differences(real, expected, kBackdrop);
  });
  if (differing == -2) {
    std::fprintf(stderr, "no screenshot\n");
    return finish(1);
  }
  std::fprintf(stderr, "%ld differing pixels\n", differing);
  return finish(differing == 0 ? 0 : 1);
}
