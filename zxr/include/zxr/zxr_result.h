// Result codes of the raster (customer bit and severity set).
#pragma once

#include "win/types.h"

inline constexpr HRESULT ZXR_E_FONT_MEMORY = static_cast<HRESULT>(0xE8210001u);
inline constexpr HRESULT ZXR_E_FONT_DC = static_cast<HRESULT>(0xE8210002u);
inline constexpr HRESULT ZXR_E_FONT_CREATE = static_cast<HRESULT>(0xE8210003u);
inline constexpr HRESULT ZXR_E_FONT_SELECT = static_cast<HRESULT>(0xE8210004u);
inline constexpr HRESULT ZXR_E_OUTOFMEMORY = static_cast<HRESULT>(0xE8210005u);
inline constexpr HRESULT ZXR_E_FORMAT = static_cast<HRESULT>(0xE8210006u);
// Several operations answer a plain -1 (unsupported, size mismatch, 24/16/8-bit buffer creators
// out of memory).
inline constexpr HRESULT ZXR_FAILED = -1;
