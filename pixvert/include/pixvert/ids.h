// Class and interface identifiers of the picture library. Classes are
// {C50060xx-AB3B-11CE-8468-0000B468276B}, interfaces {8335E6xx-AB3B-11CE-8468-0000B468276B};
// a few later classes use the {E2023Axx-1AB9-11D2-858D-0000B468276B} family.
#pragma once

#include "win/guid.h"

namespace pixvert {

// Builds the library's class and interface identifiers from three fixed GUID patterns, each
// completed by one low byte. The constants below are computed at compile time, and being inline
// they can be defined in a header that many sources include. Clients find classes and interfaces
// by these values, so a byte once given out must stay as it is. For example, class_id(0x05) gives
// C5006005-AB3B-11CE-8468-0000B468276B.
constexpr GUID class_id(BYTE low) {
  return GUID{0xC5006000u | low, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
}
// The last two digits of the base are zero and the argument is a BYTE, so the OR fills exactly
// those digits: 0x90 gives 8335E690.
constexpr GUID interface_id(BYTE low) {
  return GUID{0x8335E600u | low, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
}
// A separate family, so its low bytes cannot clash with those of class_id: 0x26 gives
// E2023A26-1AB9-11D2-858D-0000B468276B.
constexpr GUID later_class_id(BYTE low) {
  return GUID{0xE2023A00u | low, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
}

}  // namespace pixvert

// ---- classes ----------------------------------------------------------------------------
inline constexpr CLSID CLSID_FormatManager = pixvert::class_id(0x05);
inline constexpr CLSID CLSID_PixImage = pixvert::class_id(0x06);
inline constexpr CLSID CLSID_StorageStream = pixvert::class_id(0x07);
inline constexpr CLSID CLSID_PixTranslator = pixvert::class_id(0x08);
inline constexpr CLSID CLSID_DitherSettings = pixvert::class_id(0x09);
inline constexpr CLSID CLSID_FileStream = pixvert::class_id(0x27);
inline constexpr CLSID CLSID_PixUtility = pixvert::class_id(0x2D);
inline constexpr CLSID CLSID_PixOptionsUI = pixvert::class_id(0x2E);
inline constexpr CLSID CLSID_OptionList = pixvert::class_id(0x2F);
inline constexpr CLSID CLSID_MemoryStream = pixvert::later_class_id(0x26);

// ---- interfaces -------------------------------------------------------------------------
inline constexpr IID IID_IPixvertFormat = pixvert::interface_id(0x90);
// The bytes have gaps (0x95 is absent, for instance). A new one must be unused within its family:
// a duplicate compiles without complaint, yet QueryInterface could no longer tell the two
// interfaces apart.
inline constexpr IID IID_IPixvertManager = pixvert::interface_id(0x91);
inline constexpr IID IID_IPixvertImage = pixvert::interface_id(0x92);
inline constexpr IID IID_IPixvertFormatInfo = pixvert::interface_id(0x93);
inline constexpr IID IID_IPixvertDither = pixvert::interface_id(0x94);
inline constexpr IID IID_IPixvertStorageStream = pixvert::interface_id(0x96);
inline constexpr IID IID_IPixvertStream = pixvert::interface_id(0x97);
inline constexpr IID IID_IPixvertFormatEnum = pixvert::interface_id(0x98);
inline constexpr IID IID_IFotrixProgress = pixvert::interface_id(0x99);
inline constexpr IID IID_IPixvertTranslator = pixvert::interface_id(0x9A);
inline constexpr IID IID_IPixvertOptionList = pixvert::interface_id(0x9B);
inline constexpr IID IID_IPixvertTranslator2 = pixvert::interface_id(0xA6);
inline constexpr IID IID_IPixvertTranslator3 = pixvert::interface_id(0xA7);
inline constexpr IID IID_IPixvertMovie = pixvert::interface_id(0xA9);
// In C++ this version is only an alias, but clients ask for it by its own identifier. An object
// serving all four versions has to answer 0x90, 0xAB, 0xB8 and 0xBB, and can return the same table
// for each.
inline constexpr IID IID_IPixvertFormat2 = pixvert::interface_id(0xAB);
// The manager works the same way with 0x91, 0xAC, 0xB9 and 0xBC.
inline constexpr IID IID_IPixvertManager2 = pixvert::interface_id(0xAC);
inline constexpr IID IID_IPixvertFormatInfo2 = pixvert::interface_id(0xAE);
inline constexpr IID IID_IPixvertTranslator4 = pixvert::interface_id(0xAF);
inline constexpr IID IID_IPixvertFormat3 = pixvert::interface_id(0xB8);
inline constexpr IID IID_IPixvertManager3 = pixvert::interface_id(0xB9);
inline constexpr IID IID_IPixvertFormatEnum2 = pixvert::interface_id(0xBA);
inline constexpr IID IID_IPixvertFormat4 = pixvert::interface_id(0xBB);
inline constexpr IID IID_IPixvertManager4 = pixvert::interface_id(0xBC);
// Pairs with 0x92: both identifiers name the one picture table.
inline constexpr IID IID_IPixvertImage2 = pixvert::interface_id(0xBD);
inline constexpr IID IID_IPixvertUtility = pixvert::interface_id(0xBE);
inline constexpr IID IID_IPixvertOptionsUI = pixvert::interface_id(0xBF);
inline constexpr IID IID_IPixvertMemoryStream = pixvert::interface_id(0xC1);
inline constexpr IID IID_IPixvertOptionList2 = pixvert::interface_id(0xC2);
inline constexpr IID IID_IPixvertTranslator5 = pixvert::interface_id(0xC3);
