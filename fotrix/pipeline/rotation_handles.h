// The two handles of the rotation line that the power preview draws over its picture, shared by
// the whole module: the control files them with each snap and puts them back when a snap is
// reopened.
#pragma once

#include <cstdint>

namespace fotrix {

struct RotationHandles {
  std::int32_t x1 = 4, y1 = 82, x2 = 204, y2 = 82;
};

// The module's handles (the power preview's defaults until someone moves them).
RotationHandles& ModuleRotationHandles();

}  // namespace fotrix
