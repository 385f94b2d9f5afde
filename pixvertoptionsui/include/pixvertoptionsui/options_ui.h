// The options dialog library: the options object the picture library creates for a format
// (IPixvertOptionsUI, declared with the picture library's side of the contract), the listener
// shape its callers hand it, and the outside colour model its colour sub-panel draws through.
#pragma once

#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "pixvert/options.h"
#include "pixvert/options_ui.h"
#include "win/unknown.h"

// Told of every change the dialog applies to the options record. No interface identifier is
// ever asked of a listener; slots 4 and 5 are never called.
struct PixOptionsListener : IUnknown {
  virtual HRESULT OptionsChanged(PixvertOptions* record) = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  // The stored size in bytes of the last preview and how long its first display took.
  virtual HRESULT GetResult(LONG* size, LONG* milliseconds) = 0;
};

// The colour model: converts between colour spaces and draws a colour swatch. Slots after
// IUnknown, in table order; the colour sub-panel calls 10, 12, 14, 15, 16, 18, 27 and 28.
inline constexpr CLSID CLSID_NorvColourModel =
    GUID{0xC50058F6u, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_INorvColourModel =
    GUID{0x8335E451u, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};

// Colour spaces of slot 12: RGB, HSV on 0-255, studio-range YCbCr.
inline constexpr LONG kColourSpaceRgb = 0;
inline constexpr LONG kColourSpaceHsv = 1;
inline constexpr LONG kColourSpaceYCbCr = 2;

struct INorvColourModel : IUnknown {
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT Reserved8() = 0;
  virtual HRESULT Reserved9() = 0;
  virtual HRESULT Setup(LONG value) = 0;                                          // 10
  virtual HRESULT Reserved11() = 0;
  virtual HRESULT SelectSpace(LONG space) = 0;                                    // 12
  virtual HRESULT Reserved13() = 0;
  virtual HRESULT SetupTone(LONG a, LONG b, LONG c, float level) = 0;             // 14
  virtual HRESULT SetComponents(LONG reserved, LONG c0, LONG c1, LONG c2) = 0;    // 15
  virtual HRESULT GetComponents(LONG reserved, LONG* c0, LONG* c1, LONG* c2) = 0; // 16
  virtual HRESULT Reserved17() = 0;
  virtual HRESULT SetupScale(LONG reserved, float scale, LONG* out) = 0;          // 18
  virtual HRESULT Reserved19() = 0;
  virtual HRESULT Reserved20() = 0;
  virtual HRESULT Reserved21() = 0;
  virtual HRESULT Reserved22() = 0;
  virtual HRESULT Reserved23() = 0;
  virtual HRESULT Reserved24() = 0;
  virtual HRESULT Reserved25() = 0;
  virtual HRESULT Reserved26() = 0;
  virtual HRESULT DrawSwatch(IPixvertImage* picture) = 0;                         // 27
  virtual HRESULT GetRgb(LONG reserved, LONG* red, LONG* green, LONG* blue) = 0;  // 28
};
