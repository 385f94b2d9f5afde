// The conversion engine is not part of the library yet: the pairs the matrix leaves to it
// answer E_NOTIMPL until it is.
#include "core/image/conversion_hooks.h"

namespace pixvert {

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
