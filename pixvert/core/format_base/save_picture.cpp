/*
 * Gives a save its picture in the pixel format the file takes, by sharing the image or converting
 * it. The bitmap record is fetched from the resulting picture and checked, so after S_OK its
 * header and bits are not null.
 */
#include "pixvert/core/format_base/save_picture.h"

namespace pixvert {

HRESULT picture_in_format(IPixvertImage* image, DWORD format, IFotrixProgress* progress,
                          ComPtr<IPixvertImage>* picture, SNorvBitMap** bitmap) {
  *bitmap = nullptr;
  picture->reset();
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  // An image that gives no record is not refused here; it goes to the conversion.
  if (source != nullptr && source->pixelFormat == format) {
    *picture = ComPtr<IPixvertImage>::share(image);
  } else {
    const HRESULT hr = image->ConvertSimple(format, picture->put(), progress);
    if (FAILED(hr)) return hr;
    if (!*picture) return E_FAIL;
  }
  (*picture)->GetSNorvBitMap(bitmap);
  if (*bitmap == nullptr || (*bitmap)->header == nullptr || (*bitmap)->bits == nullptr) return E_FAIL;
  return S_OK;
}

}  // namespace pixvert
