// Result codes of binsrv2's drawing objects (customer bit and severity set).
#pragma once

#include "win/types.h"

// A picture buffer could not be allocated.
inline constexpr HRESULT BINSRV_E_OUTOFMEMORY = static_cast<HRESULT>(0xE8210005u);
// An image descriptor names a pixel type other than 24-bit (1) or 32-bit (2).
inline constexpr HRESULT BINSRV_E_IMAGETYPE = static_cast<HRESULT>(0xE8210006u);

// The display window's results.
inline constexpr HRESULT BINSRV_E_WINDOW_DC = static_cast<HRESULT>(0xE8230003u);
inline constexpr HRESULT BINSRV_E_SCREEN_DEPTH = static_cast<HRESULT>(0xE8230008u);
inline constexpr HRESULT BINSRV_E_REGION = static_cast<HRESULT>(0xE823000Fu);
inline constexpr HRESULT BINSRV_E_SURFACES = static_cast<HRESULT>(0xE8230010u);
inline constexpr HRESULT BINSRV_E_NO_WINDOW = static_cast<HRESULT>(0xE8230011u);
inline constexpr HRESULT BINSRV_E_SURFACE_REFUSED = static_cast<HRESULT>(0xE8230012u);
inline constexpr HRESULT BINSRV_E_EMPTY_RECT = static_cast<HRESULT>(0xE8230013u);
