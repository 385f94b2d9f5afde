// What the drawing-surface tests share: a drawing surface made through the class table and
// bound to a bitmap surface of the plain table, released at the end of its scope.
#pragma once

#include <gtest/gtest.h>

#include "binsrv/draw_surface.h"
#include "frame/class_table.h"
#include "surface_support.h"

namespace binsrv::test {

class Drawing {
 public:
  Drawing() : bitmap_(KernelTable::plain) {
    EXPECT_EQ(CreateObjectByClsid(CLSID_DrawSurface, IID_IDrawSurface, reinterpret_cast<void**>(&draw_)), S_OK);
    if (draw_ != nullptr) {
      EXPECT_EQ(draw_->Initialize(bitmap_.get()), S_OK);
    }
  }
  ~Drawing() {
    if (draw_ != nullptr) draw_->Release();
  }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
  IDrawSurface* operator->() const { return draw_; }
  IDrawSurface* get() const { return draw_; }
  IBitmapSurface* bitmap() const { return bitmap_.get(); }

 private:
  Surface bitmap_;
  IDrawSurface* draw_ = nullptr;
};

}  // namespace binsrv::test
