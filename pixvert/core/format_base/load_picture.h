// The picture a translator's load decodes into, made the one way every translator needs it.
#pragma once

#include "pixvert/core/com_support.h"
#include "pixvert/image.h"

namespace pixvert {

// The caller's side of a load: the pixel format asked for and, in the caller-buffer variant
// (`sizeGiven`), the caller's header, buffer and its size.
struct LoadRequest {
  DWORD pixelFormat;
  BITMAPINFOHEADER* targetInfo;
  void* targetBits;
  DWORD* targetSize;
  BOOL sizeGiven;
};

// The caller's buffer when the caller gave one and asked for the format the file produces (its
// header then takes the picture's size), else a new picture of the produced format. In the
// caller-buffer variant a buffer smaller than the requested format needs gives
// PIXVERT_E_BUFFER_TOO_SMALL with the size needed stored; a missing size, header or buffer
// gives E_INVALIDARG. Otherwise the failing call's result.
HRESULT make_load_picture(const LoadRequest& request, DWORD produced, LONG width, LONG height,
                          ComPtr<IPixvertImage>* picture);

// The same, for translators that answer E_FAIL whenever the picture cannot be made or sized.
inline HRESULT make_load_picture_or_fail(const LoadRequest& request, DWORD produced, LONG width,
                                         LONG height, ComPtr<IPixvertImage>* picture) {
  const HRESULT hr = make_load_picture(request, produced, width, height, picture);
  if (SUCCEEDED(hr) || hr == PIXVERT_E_BUFFER_TOO_SMALL || hr == E_INVALIDARG) return hr;
  return E_FAIL;
}

// The decoded picture in the requested format: `picture` itself when it was made in it, else its
// conversion (into the caller's buffer in the caller-buffer variant). The conversion's result
// when it fails; E_FAIL when it gives no picture.
HRESULT convert_loaded_picture(const LoadRequest& request, DWORD produced, IPixvertImage* picture,
                               IFotrixProgress* progress, ComPtr<IPixvertImage>* result);

}  // namespace pixvert
