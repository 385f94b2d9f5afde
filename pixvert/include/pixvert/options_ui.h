// What the picture library asks of the options dialog object of the options UI library.
#pragma once

#include "pixvert/format.h"

struct IPixvertOptionsUI : IUnknown {
  virtual HRESULT SetPanelFile(const char* panelFile) = 0;
  virtual HRESULT SetMode(LONG mode) = 0;
  // 0 accepted, 1 cancelled, E_FAIL when the panel cannot be shown.
  virtual HRESULT Run(IPixvertFormat* format, IPixvertImage* image, IUnknown* owner) = 0;
  virtual HRESULT SetOptionsRecord(PixvertOptions* record) = 0;
  virtual HRESULT SetShowFlags(LONG flags) = 0;
  virtual HRESULT SetAutoFlag(LONG flag) = 0;
  virtual HRESULT SetPreviewPair(LONG a, LONG b) = 0;
  virtual HRESULT SetOwnerValue(LONG value) = 0;
};
