// The shared render engine and cursor provider taken and given back by controls on many
// threads at once (also run under ThreadSanitizer). The cursor provider and the controls are
// small stand-ins for the panels-and-controls library's classes.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "ctlkit/look_config.h"

namespace {

std::atomic<int> g_cursor_providers_made{0};

// A stand-in for the outside cursor provider class.
class FakeCursors final : public ComUtilsObject, public INorvCursors {
 public:
  FakeCursors(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) { ++g_cursor_providers_made; }
  static ComUtilsObject* Create(IUnknown* outer, HRESULT* hr) { return new (std::nothrow) FakeCursors(outer, hr); }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    if (iid == IID_INorvCursors) return ComUtilsGetInterface(static_cast<INorvCursors*>(this), ppv);
    return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
  }
  COMUTILS_FORWARD_IUNKNOWN
  HCURSOR GetCursor(LONG) override { return nullptr; }
  HRESULT Init(LONG, LONG*) override { return E_NOTIMPL; }
};

ComUtilsClassEntry g_fake_cursors(&CLSID_NorvCursors, FakeCursors::Create, nullptr, nullptr);

// What a control does with the shared objects: takes both when constructed, loads the look
// configuration, and gives both back when destroyed.
class FakeControl {
 public:
  FakeControl() : engine_(GetRenderEngine()), cursors_(GetCursorProvider()) { LoadLookConfig(); }
  ~FakeControl() {
    if (engine_ != nullptr) ReleaseRenderEngine();
    if (cursors_ != nullptr) ReleaseCursorProvider();
  }
  FakeControl(const FakeControl&) = delete;
  FakeControl& operator=(const FakeControl&) = delete;
  INorvRenderEngine* engine() const { return engine_; }
  INorvCursors* cursors() const { return cursors_; }

 private:
  INorvRenderEngine* engine_;
  INorvCursors* cursors_;
};

TEST(SharedLook, ControlsOnManyThreadsShareOneEngineAndProvider) {
  const int made_before = g_cursor_providers_made.load();
  const FakeControl panel;  // holds the shared objects for the whole run
  ASSERT_NE(panel.engine(), nullptr);
  ASSERT_NE(panel.cursors(), nullptr);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        const FakeControl control;
        if (control.engine() != panel.engine() || control.cursors() != panel.cursors()) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(g_cursor_providers_made.load(), made_before + 1);
}

TEST(SharedLook, LastReleaseLetsTheNextUserMakeThemAgain) {
  std::vector<std::thread> threads;
  std::atomic<int> missing{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        const FakeControl control;
        if (control.engine() == nullptr || control.cursors() == nullptr) ++missing;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(missing.load(), 0);
  // Every reference went back: nothing is kept.
  EXPECT_EQ(ReleaseRenderEngine(), 0u);
  EXPECT_EQ(ReleaseCursorProvider(), 0u);
  EXPECT_EQ(ReleaseLookConfig(), 0);
}

}  // namespace
