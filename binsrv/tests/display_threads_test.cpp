// The display window shared by two threads: one moves, hides and re-layers sprites and updates
// while the other composes, presents and hit-tests; a sprite's Lock holds the display across
// calls. Runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "binsrv/display_list.h"
#include "binsrv/display_window.h"
#include "frame/class_table.h"
#include "win/user.h"
#include "wmx_harness.h"

namespace {

// Counts notifications; they arrive under the display's lock, from either thread.
struct Counter final : IDisplayOwner {
  // Atomic because the test reads them without taking the display's lock.
  std::atomic<int> shown{0}, hidden{0};
  void SpriteShown(IDisplaySprite*) override { ++shown; }
  void SpriteHidden(IDisplaySprite*) override { ++hidden; }
};

TEST(DisplayThreads, ASecondThreadMovesSpritesWhileTheFirstComposes) {
  HWND window = zxr::test::make_window(20, 20, 120, 90);
  IDisplayView* view = nullptr;
  ASSERT_EQ(binsrv::CreateObjectByClsid(CLSID_DisplayWindow, IID_IDisplayView, reinterpret_cast<void**>(&view)), S_OK);
  IDisplayWindow* binding = nullptr;
  ASSERT_EQ(view->QueryInterface(IID_IDisplayWindow, reinterpret_cast<void**>(&binding)), S_OK);
  ASSERT_EQ(binding->Initialize(window, 0, nullptr, 0, 0, 0), S_OK);
  Counter owner;
  view->SetOwner(&owner);
  const RECT clip{0, 0, 120, 90};
  view->SetLayerRect(1, &clip);

  // One record serves all twelve sprites and has to outlive them. Its alpha of 0xFF fills the
  // whole 30 x 20, as the sprites flagged opaque need.
  const BinRectRecord fill{0, 0, 30, 20, 0x40C080FF};
  const BinElementHeader header{BIN_ELEMENT_RECTS, 1, &fill};
  std::vector<IDisplaySprite*> sprites;
  for (int i = 0; i < 12; ++i) {
    IDisplaySprite* s = nullptr;
    ASSERT_EQ(view->CreateSprite(static_cast<DWORD>(i), &s, 1, i * 10, i * 5, 30, 20, i % 3 == 0 ? BIN_SPRITE_OPAQUE : 0),
              S_OK);
    s->SetElements(&header);
    sprites.push_back(s);
  }

  std::atomic<bool> stop{false};
  std::thread mover([&] {
    for (int step = 0; step < 300; ++step) {
      // Takes the sprites in turn, so each of the twelve gets 25 of the 300 steps.
      IDisplaySprite* s = sprites[static_cast<std::size_t>(step) % sprites.size()];
      s->Lock();
      // Invalidated before and after the change, so that both the old and the new place are
      // redrawn.
      s->Invalidate();
      // x runs from -20 to 129 and y from -10 to 99, so sprites also leave the 120 x 90 clip.
      s->MoveTo((step * 7) % 150 - 20, (step * 3) % 110 - 10);
      // Sprite 0 is hidden at step 0 and shown again at its next turn, step 12.
      s->SetFlags(step % 5 == 0 ? BIN_SPRITE_HIDDEN : 0, step % 5 == 0 ? 0 : BIN_SPRITE_HIDDEN);
      step % 2 == 0 ? s->MoveToFront() : s->MoveBackward();
      s->Invalidate();
      s->Unlock();
      // Called after Unlock, so the other thread can get in between the change and the update.
      view->Update();
    }
    stop = true;
  });
  int composed = 0;
  while (!stop) {
    const RECT all{0, 0, 120, 90};
    view->InvalidateRect(&all);
    view->InvalidateWindowRect(&all);
    view->Update();
    DWORD value = 0;
    IDisplaySprite* hit = nullptr;
    view->SpriteFromPoint(&value, &hit, 50, 40);
    ++composed;
  }
  // The thread uses the sprites and locals by reference, so it must end before they are released.
  mover.join();
  EXPECT_GT(composed, 0);
  EXPECT_GT(owner.shown.load(), 0);
  EXPECT_GT(owner.hidden.load(), 0);

  for (IDisplaySprite* s : sprites) s->Release();
  view->SetOwner(nullptr);
  binding->Release();
  // Zero only because the binding, a second reference to the same object, was released first.
  EXPECT_EQ(view->Release(), 0u);
  DestroyWindow(window);
}

}  // namespace
