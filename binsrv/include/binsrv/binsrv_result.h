// Result codes of binsrv2's drawing objects (customer bit and severity set).
#pragma once

#include "win/types.h"

// A picture buffer could not be allocated.
inline constexpr HRESULT BINSRV_E_OUTOFMEMORY = static_cast<HRESULT>(0xE8210005u);
// An image descriptor names a pixel type other than 24-bit (1) or 32-bit (2).
inline constexpr HRESULT BINSRV_E_IMAGETYPE = static_cast<HRESULT>(0xE8210006u);
