// Picture resizing: whole-number box reduction first, so that the two-tap kernels never
// reduce by two or more, then one smooth kernel per axis that still differs.
#pragma once

#include <cstdint>

#include "zxr/kernels/pixel.h"
#include "zxr/kernels/tables.h"

namespace zxr {

enum class AxisScale { same, reduce, enlarge };

struct ResizePlan {
  int boxFactor = 1;        // 1: no box stage
  int boxWidth = 0;         // the box stage's result
  int boxHeight = 0;
  bool boxIntoResult = false;  // the box result already has the asked size
  AxisScale x = AxisScale::same;
  AxisScale y = AxisScale::same;
  std::uint32_t stepX = 0;  // 0.32 steps of the second stage
  std::uint32_t stepY = 0;
};

// The plan for a source of a x b pixels and a target of c x d. `alphaSteps` selects the 32-bit
// form, whose reduction steps also use c / (width - 1).
ResizePlan plan_resize(int a, int b, int c, int d, bool alphaSteps);

// A new buffer (alloc_buffer) holding the resized picture, rows bottom-up when asked; null when
// memory is short.
std::uint8_t* resize_image_24(ConstPlane<Px24> src, int width, int height, bool bottomUp);
std::uint8_t* resize_image_32(const BlendTable& t, ConstPlane<Px32> src, int width, int height, bool bottomUp);

}  // namespace zxr
