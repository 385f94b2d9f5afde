// Class and interface identifiers of the UI-controls library's look engine. Classes are
// {E20239xx-1AB9-11D2-858D-0000B468276B}, interfaces {8335E4xx/6xx-AB3B-11CE-8468-0000B468276B};
// the cursor provider is an outside class of the {C50058xx-AB3B-...} family.
#pragma once

#include "win/guid.h"

namespace ctlkit {

constexpr GUID look_class_id(BYTE low) {
  return GUID{0xE2023900u | low, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
}
constexpr GUID interface_id(DWORD low) {
  return GUID{0x8335E000u | low, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
}

}  // namespace ctlkit

inline constexpr CLSID CLSID_NorvHeightMap = ctlkit::look_class_id(0x80);
inline constexpr CLSID CLSID_NorvRenderEngine = ctlkit::look_class_id(0x81);
inline constexpr CLSID CLSID_NorvXEng = ctlkit::look_class_id(0x82);
inline constexpr CLSID CLSID_NorvCursors =
    GUID{0xC50058F5u, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};

inline constexpr IID IID_INorvHeightMap = ctlkit::interface_id(0x618);
// The render engine answers both identifiers with one table.
inline constexpr IID IID_INorvRenderEngine = ctlkit::interface_id(0x606);
inline constexpr IID IID_INorvRenderEngine2 = ctlkit::interface_id(0x619);
inline constexpr IID IID_INorvXEng = ctlkit::interface_id(0x429);
inline constexpr IID IID_INorvCursors = ctlkit::interface_id(0x45C);
