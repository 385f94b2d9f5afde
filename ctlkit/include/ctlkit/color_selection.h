// The colour chooser: three sliders with digit boxes for the red, green and blue components, a
// swatch of the colour, a mode button and a close button, built into a window its caller
// supplies.
#pragma once

#include "ctlkit/control.h"

inline constexpr CLSID CLSID_NorvColorSelection = ctlkit::look_class_id(0xB4);
inline constexpr CLSID CLSID_OlderNorvColorSelection = ctlkit::older_class_id(0x62);
inline constexpr IID IID_INorvColorSelection = ctlkit::interface_id(0x430);

struct INorvColorSelection : IUnknown {
  // Builds the chooser's panel on the first call and puts it into `window`, loading
  // `panel_file` when one is named; answers the panel's PutInWindow. A chooser that cannot be
  // built shows nothing and answers S_OK. The chooser's close button destroys `window`.
  virtual HRESULT Select(HWND window, const char* panel_file) = 0;
};
