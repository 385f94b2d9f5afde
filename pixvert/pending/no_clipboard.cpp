// Built only while the platform has no clipboard: the picture object answers as it does when
// the clipboard cannot be opened.
#include "core/image/pix_image.h"

namespace pixvert {

HRESULT PixImage::CopyToClipboard() { return E_FAIL; }
HRESULT PixImage::PasteFromClipboard() { return E_FAIL; }
HRESULT PixImage::QueryClipboard(LONG* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = 0;
  return S_OK;
}

}  // namespace pixvert
