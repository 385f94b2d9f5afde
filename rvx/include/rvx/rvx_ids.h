// Class identifiers of the bin browser library rvx: {914F84xx-FF2F-11CF-AB8F-0080AD1F62AD}.
#pragma once

#include "win/guid.h"

namespace rvx {
constexpr CLSID class_id(DWORD data1) { return {data1, 0xFF2F, 0x11CF, {0xAB, 0x8F, 0x00, 0x80, 0xAD, 0x1F, 0x62, 0xAD}}; }
}  // namespace rvx

inline constexpr CLSID CLSID_BinTileView = rvx::class_id(0x914F8440);
inline constexpr CLSID CLSID_BinBrowser = rvx::class_id(0x914F8400);
inline constexpr CLSID CLSID_PiconCache = rvx::class_id(0x914F8480);
