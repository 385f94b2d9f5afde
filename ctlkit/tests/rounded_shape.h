// A window shape for skinned-panel tests and checks: a rectangle with its four corners rounded.
#pragma once

#include "ctlkit/classes.h"
#include "ctlkit/region.h"
#include "foundation/dib.h"

namespace ctlkit::test {

// A shape of width x height with its corners rounded off at `radius`, one reference; null when
// the region object cannot be made.
inline INorvRegion* MakeRoundedRegion(int width, int height, int radius) {
  INorvRegion* region = nullptr;
  if (FAILED(CreateObjectByClass(CLSID_NorvRegion, IID_INorvRegion, reinterpret_cast<void**>(&region)))) return nullptr;
  Dib mask(width, height, 8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int cx = x < radius ? radius - x : x >= width - radius ? x - (width - radius - 1) : 0;
      const int cy = y < radius ? radius - y : y >= height - radius ? y - (height - radius - 1) : 0;
      mask.Row(y)[x] = cx * cx + cy * cy > radius * radius ? 0 : 255;
    }
  const SNorvBitMap record{&mask.GetInfo()->bmiHeader, 1, mask.GetBits()};
  if (FAILED(region->SetMask(&record))) {
    region->Release();
    return nullptr;
  }
  return region;
}

}  // namespace ctlkit::test
