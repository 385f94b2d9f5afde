// The conversion matrix and engine are not part of the library yet: every conversion answers
// E_NOTIMPL until they are.
#include "core/image/conversion_hooks.h"

namespace pixvert {

HRESULT matrix_convert(const PixvertOptions&, IPixvertImage*, DWORD, IPixvertImage**,
                       IFotrixProgress*, BITMAPINFOHEADER*, void*, DWORD*) {
  return E_NOTIMPL;
}
HRESULT engine_convert(IPixvertImage*, DWORD, IPixvertImage**, IFotrixProgress*) {
  return E_NOTIMPL;
}
HRESULT engine_create_chain(SNorvBitMap*, DWORD, LayoutDescriber*, ConverterNode** chain) {
  if (chain != nullptr) *chain = nullptr;
  return E_NOTIMPL;
}
HRESULT engine_chain_result(ConverterNode*, RGBQUAD** palette) {
  if (palette != nullptr) *palette = nullptr;
  return E_NOTIMPL;
}

}  // namespace pixvert
