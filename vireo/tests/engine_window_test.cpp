// Bringing the engine window to the front, on the virtual clock: a window that comes to the front
// at once is not waited for, however often play mode brings it up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "engine/engine_runtime.h"
#include "norv/clock.h"
#include "win/user.h"

namespace vireo {
namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

HWND Popup(const char* name) {
  return CreateWindowExA(0, "EngineWindowTest", name, WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
}

TEST(EngineWindowTest, AWindowThatComesToTheFrontAtOnceIsNotWaitedFor) {
  ASSERT_TRUE(g_virtual && norv::clock::is_virtual());
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "EngineWindowTest";
  ASSERT_TRUE(RegisterClassA(&windowClass));
  HWND engine = Popup("engine");
  HWND other = Popup("other");
  ASSERT_TRUE(engine && other);
  struct Case {
    const char* what;
    HWND inFront;
  };
  for (const Case& c : {Case{"another window in front", other}, Case{"already in front", engine},
                        Case{"brought up again", engine}}) {
    SCOPED_TRACE(c.what);
    SetForegroundWindow(c.inFront);
    ASSERT_EQ(GetForegroundWindow(), c.inFront);
    const std::int64_t before = norv::clock::now_ns();
    engine::WindowToTop(engine);
    EXPECT_EQ(norv::clock::now_ns() - before, 0);
    EXPECT_EQ(GetForegroundWindow(), engine);
    EXPECT_EQ(GetActiveWindow(), engine);
  }
  DestroyWindow(other);
  DestroyWindow(engine);
}

}  // namespace
}  // namespace vireo
