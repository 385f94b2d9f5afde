// Bitmap surfaces made and released on several threads at once while other threads run kernels
// through the shared blend table: one table at a time, never freed under a surface that uses it,
// and its entries right on every thread. Runs under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "zxr/kernels/shared_tables.h"

#include "surface_support.h"

namespace binsrv {
namespace {

using namespace test;

constexpr int kCreators = 8;
constexpr int kRunners = 4;
constexpr int kRounds = 150;

// BlendConstTable24 of the plain table over one row: each byte T[255 - a][s] + T[a][d]. True
// when every byte came out as the table's formula says.
bool blend_row_is_right(IBitmapSurface* surface, std::uint32_t seed) {
  constexpr int kWidth = 37;
  std::vector<BYTE> source(kWidth * 3), destination(kWidth * 3), expected(kWidth * 3);
  const unsigned opacity = seed % 256;
  for (int i = 0; i < kWidth * 3; ++i) {
    source[i] = BYTE(seed * 7 + i * 13);
    destination[i] = BYTE(seed * 3 + i * 29);
    expected[i] = BYTE(T(255 - opacity, source[i]) + T(opacity, destination[i]));
  }
  const BlitBlock block{destination.data(), kWidth * 3, kWidth, 1, source.data(), kWidth * 3, 0, 0, 0, 0};
  surface->BlendConstTable24(&block, LONG(opacity));
  return destination == expected;
}

// `creators` threads make and release surfaces while `runners` threads run the blend kernel,
// each through a surface of its own made once (held) or per round.
struct Churn {
  bool runnersHoldTheirSurface;
  std::atomic<int> wrongRows{0};
  std::atomic<int> failedCreations{0};
  std::atomic<int> otherTables{0};
  const zxr::BlendTable* heldTable = nullptr;

  void run() {
    std::vector<std::thread> threads;
    for (int c = 0; c < kCreators; ++c)
      threads.emplace_back([this, c] {
        for (int round = 0; round < kRounds; ++round) {
          BitmapSurface* surface = BitmapSurface::Make(c % 2 ? KernelTable::mmx : KernelTable::plain);
          if (surface == nullptr) {
            ++failedCreations;
            continue;
          }
          surface->AddRef();
          if (heldTable != nullptr && surface->blend_table() != heldTable) ++otherTables;
          surface->Release();
        }
      });
    for (int r = 0; r < kRunners; ++r)
      threads.emplace_back([this, r] {
        Surface held(KernelTable::plain);
        for (int round = 0; round < kRounds; ++round) {
          const std::uint32_t seed = std::uint32_t(r * 1000 + round);
          if (runnersHoldTheirSurface) {
            if (!blend_row_is_right(held.get(), seed)) ++wrongRows;
          } else {
            Surface own(KernelTable::plain);
            if (own.get() == nullptr || !blend_row_is_right(own.get(), seed)) ++wrongRows;
          }
        }
      });
    for (std::thread& t : threads) t.join();
  }
};

TEST(SurfaceThreads, ASurfaceHeldThroughTheChurnKeepsTheOneBlendTable) {
  Surface keeper(KernelTable::plain);
  ASSERT_NE(keeper.get(), nullptr);
  Churn churn{true};
  churn.heldTable = static_cast<BitmapSurface*>(keeper.get())->blend_table();
  churn.run();
  EXPECT_EQ(churn.wrongRows.load(), 0);
  EXPECT_EQ(churn.failedCreations.load(), 0);
  EXPECT_EQ(churn.otherTables.load(), 0);
  EXPECT_EQ(zxr::blend_table_users(), 1);
}

TEST(SurfaceThreads, TablesMadeAndFreedWhileKernelsRunAreRightEveryTime) {
  ASSERT_EQ(zxr::blend_table_users(), 0);
  Churn churn{false};
  churn.run();
  EXPECT_EQ(churn.wrongRows.load(), 0);
  EXPECT_EQ(churn.failedCreations.load(), 0);
  // The last surface freed the table.
  EXPECT_EQ(zxr::blend_table_users(), 0);
}

}  // namespace
}  // namespace binsrv
