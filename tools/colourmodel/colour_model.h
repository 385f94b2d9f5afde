// The stand-in colour model: the current colour kept as red, green and blue, read and set in
// one of three spaces (RGB; HSV with every component on 0-255; studio-range YCbCr of BT.601),
// and drawn into a swatch picture.
#pragma once

#include <array>

#include "foundation/comutils.h"
#include "pixvertoptionsui/options_ui.h"

namespace colourmodel {

// Conversions between RGB (0-255) and the other spaces, in doubles so that a round trip loses
// at most the final rounding.
std::array<double, 3> RgbToSpace(LONG space, const std::array<double, 3>& rgb);
std::array<double, 3> SpaceToRgb(LONG space, const std::array<double, 3>& components);

class ColourModel final : public ComUtilsObject, public INorvColourModel {
 public:
  ColourModel(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {}
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT Setup(LONG) override { return S_OK; }
  HRESULT Reserved11() override { return E_NOTIMPL; }
  HRESULT SelectSpace(LONG space) override;
  HRESULT Reserved13() override { return E_NOTIMPL; }
  HRESULT SetupTone(LONG, LONG, LONG, float) override { return S_OK; }
  HRESULT SetComponents(LONG reserved, LONG c0, LONG c1, LONG c2) override;
  HRESULT GetComponents(LONG reserved, LONG* c0, LONG* c1, LONG* c2) override;
  HRESULT Reserved17() override { return E_NOTIMPL; }
  HRESULT SetupScale(LONG, float, LONG* out) override;
  HRESULT Reserved19() override { return E_NOTIMPL; }
  HRESULT Reserved20() override { return E_NOTIMPL; }
  HRESULT Reserved21() override { return E_NOTIMPL; }
  HRESULT Reserved22() override { return E_NOTIMPL; }
  HRESULT Reserved23() override { return E_NOTIMPL; }
  HRESULT Reserved24() override { return E_NOTIMPL; }
  HRESULT Reserved25() override { return E_NOTIMPL; }
  HRESULT Reserved26() override { return E_NOTIMPL; }
  HRESULT DrawSwatch(IPixvertImage* picture) override;
  HRESULT GetRgb(LONG reserved, LONG* red, LONG* green, LONG* blue) override;

 private:
  LONG space_ = kColourSpaceRgb;
  std::array<double, 3> rgb_{0, 0, 0};
};

}  // namespace colourmodel
