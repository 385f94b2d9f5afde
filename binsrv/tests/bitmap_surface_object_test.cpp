// A bitmap surface exists only with the shared blend table: when the table cannot be allocated
// no surface is made, the table keeps no user and the object count does not move; once memory is
// back the next surface makes the table. The table is the one allocation with a 64 KB alignment,
// so this program's aligned allocation refuses while `refuse_aligned` is set.
#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "binsrv/binsrv_ids.h"
#include "frame/class_table.h"
#include "surface/bitmap_surface_object.h"
#include "zxr/kernels/shared_tables.h"

namespace {
std::atomic<bool> refuse_aligned{false};
}  // namespace

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  if (refuse_aligned) return nullptr;
  try {
    return ::operator new(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace binsrv {
namespace {

TEST(BitmapSurfaceObject, NoSurfaceIsMadeWithoutTheBlendTable) {
  ASSERT_EQ(zxr::blend_table_users(), 0);
  const LONG objects = zxr::ServerObjectCount;

  refuse_aligned = true;
  for (KernelTable table : {KernelTable::plain, KernelTable::mmx}) EXPECT_EQ(BitmapSurface::Make(table), nullptr);
  void* out = &out;
  EXPECT_EQ(CreateObjectByClsid(CLSID_BitmapSurface, IID_IBitmapSurface, &out), E_OUTOFMEMORY);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(zxr::blend_table_users(), 0);
  EXPECT_EQ(zxr::ServerObjectCount, objects);
  refuse_aligned = false;

  ASSERT_EQ(CreateObjectByClsid(CLSID_BitmapSurface, IID_IBitmapSurface, &out), S_OK);
  auto* surface = static_cast<IBitmapSurface*>(out);
  EXPECT_EQ(zxr::blend_table_users(), 1);
  EXPECT_EQ(zxr::ServerObjectCount, objects + 1);
  surface->Release();
  EXPECT_EQ(zxr::blend_table_users(), 0);
  EXPECT_EQ(zxr::ServerObjectCount, objects);
}

}  // namespace
}  // namespace binsrv
