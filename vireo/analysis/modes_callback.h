#pragma once
// The display-mode analysis: called once per mode DirectDraw enumerates, it measures the 640 x 480
// modes of 8 and 16 bits and keeps the best result per depth in the mode records.

#include <functional>

#include "analysis/mode_ranking.h"
#include "win/ddraw.h"

namespace vireo {

struct ModeAnalysis {
  IDirectDraw* directDraw = nullptr;    // for the surface helpers
  IDirectDraw2* directDraw2 = nullptr;  // for mode switches with a refresh rate
  HWND window = nullptr;                // takes the exclusive cooperative level
  std::function<void()> windowToTop;    // brings the engine window to the foreground
  ModeRecords* records = nullptr;
  double* maxAllowedRefresh = nullptr;  // 0 until the first move benchmark
  int analysedModes = 0;                // numbers the report sections
};

// Enumeration callback; `context` is a ModeAnalysis. Always continues the enumeration.
HRESULT CALLBACK ModesCallback(LPDDSURFACEDESC mode, LPVOID context);

}  // namespace vireo
