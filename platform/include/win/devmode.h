// A device's settings record: a printer's paper and orientation (PrintDlgA and PageSetupDlgA hand
// it over in hDevMode, CreateDCA reads it) and a display's mode (EnumDisplaySettingsA,
// ChangeDisplaySettingsA). dmFields says which members hold something; the layer reads only
// those. The record keeps the system's byte layout.
#pragma once

#include <cstdint>

#include "win/types.h"

struct DEVMODEA {
  BYTE dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;  // sizeof(DEVMODEA)
  WORD dmDriverExtra;
  DWORD dmFields;
  // Printers.
  std::int16_t dmOrientation;  // DMORIENT_
  std::int16_t dmPaperSize;    // DMPAPER_
  std::int16_t dmPaperLength;  // tenths of a millimetre, portrait
  std::int16_t dmPaperWidth;
  std::int16_t dmScale;
  std::int16_t dmCopies;
  std::int16_t dmDefaultSource;
  std::int16_t dmPrintQuality;
  std::int16_t dmColor;
  std::int16_t dmDuplex;
  std::int16_t dmYResolution;
  std::int16_t dmTTOption;
  std::int16_t dmCollate;
  BYTE dmFormName[32];
  WORD dmLogPixels;
  // Displays.
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEA) == 156);
using LPDEVMODEA = DEVMODEA*;

inline constexpr DWORD DM_ORIENTATION = 0x00000001;
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PAPERLENGTH = 0x00000004;
inline constexpr DWORD DM_PAPERWIDTH = 0x00000008;
inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

inline constexpr std::int16_t DMORIENT_PORTRAIT = 1;
inline constexpr std::int16_t DMORIENT_LANDSCAPE = 2;

// The papers the layer's printers offer.
inline constexpr std::int16_t DMPAPER_LETTER = 1;  // 8.5 x 11 in
inline constexpr std::int16_t DMPAPER_LEGAL = 5;   // 8.5 x 14 in
inline constexpr std::int16_t DMPAPER_A4 = 9;      // 210 x 297 mm
inline constexpr std::int16_t DMPAPER_A5 = 11;     // 148 x 210 mm
