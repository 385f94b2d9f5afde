/*
 * Prepares the picture a load decodes into and, after decoding, delivers it in the requested
 * format. The caller's buffer is attached directly only when no conversion will follow; otherwise
 * decoding goes into a picture of its own and convert_loaded_picture passes the buffer to the
 * conversion. Both calls therefore need the same request and the same produced format.
 */
#include "pixvert/core/format_base/load_picture.h"

#include "pixvert/core/image/pix_image.h"
#include "pixvert/pixel_format.h"

namespace pixvert {

HRESULT make_load_picture(const LoadRequest& request, DWORD produced, LONG width, LONG height,
                          ComPtr<IPixvertImage>* picture) {
  picture->reset();
  HRESULT hr = NewPixImage(picture->put());
  if (FAILED(hr)) return hr;
  if (request.sizeGiven) {
    if (request.targetSize == nullptr) return E_INVALIDARG;
    hr = check_caller_size(request.pixelFormat, width, height, request.targetSize);
    // Compared with S_OK rather than tested with FAILED, so that a success code other than S_OK
    // also ends the call before the buffer is used.
    if (hr != S_OK) return hr;
    const DWORD needed = GetBitsSizeForFormat(request.pixelFormat, width, height);
    if (request.pixelFormat == produced) {
      if (request.targetInfo == nullptr || request.targetBits == nullptr) return E_INVALIDARG;
      hr = (*picture)->AttachEx(request.targetInfo, produced, request.targetBits, needed, TRUE);
      request.targetInfo->biWidth = width;
      request.targetInfo->biHeight = height;
      return hr;
    }
  }
  // Also reached in the caller-buffer variant when the formats differ; the size check above has
  // then already refused a short buffer, before any decoding is done.
  return (*picture)->Create(width, height, produced);
}

HRESULT convert_loaded_picture(const LoadRequest& request, DWORD produced, IPixvertImage* picture,
                               IFotrixProgress* progress, ComPtr<IPixvertImage>* result) {
  result->reset();
  if (request.pixelFormat == produced) {
    *result = ComPtr<IPixvertImage>::share(picture);
    return S_OK;
  }
  const HRESULT hr = request.sizeGiven ? picture->Convert(request.pixelFormat, result->put(), progress,
                                                          request.targetInfo, request.targetBits,
                                                          request.targetSize)
                                       : picture->ConvertSimple(request.pixelFormat, result->put(), progress);
  if (FAILED(hr)) return hr;
  return *result ? S_OK : E_FAIL;
}

}  // namespace pixvert
