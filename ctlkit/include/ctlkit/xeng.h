// The texture engine: four seamless fractal texture tiles (the main frame's title bar, sub
// windows and edges, the workspace backdrop, popups) whose sizes, colours, graininess and
// lighting come from the look configuration file. Each is built on first request and kept until
// the library unloads.
#pragma once

#include <array>
#include <string_view>

#include "ctlkit/ids.h"
#include "foundation/comutils.h"
#include "win/bitmap.h"
#include "win/types.h"
#include "win/unknown.h"

struct INorvXEng : IUnknown {
  virtual HRESULT IsTextureIndex(LONG index) = 0;
  virtual HRESULT GetTextureName(LONG index, char* buffer, LONG size) = 0;
  virtual HRESULT GetTexture(LONG index, BITMAPINFO** info, BYTE** bits) = 0;
};

namespace ctlkit {

constexpr int kTextureCount = 4;

struct TextureSettings {
  LONG width;
  LONG height;
  double graininess;
  COLORREF top;
  COLORREF middle;
  COLORREF bottom;
  bool lit;
};

// The settings in force (the defaults until the class starts up and reads the file).
TextureSettings GetTextureSettings(int index);
// Takes one key of the file into the settings; false for a key that is not a texture key.
bool ApplyTextureKey(std::string_view key, std::string_view value);

class NorvXEng final : public ComUtilsObject, public INorvXEng {
 public:
  NorvXEng(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  // Start (TRUE): reads the texture keys of "..\Config\XEng.CFG" and empties the cache. Stop
  // (FALSE): frees the cached pictures.
  static void ClassInit(BOOL init, const CLSID* clsid);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT IsTextureIndex(LONG index) override;
  HRESULT GetTextureName(LONG index, char* buffer, LONG size) override;
  HRESULT GetTexture(LONG index, BITMAPINFO** info, BYTE** bits) override;
};

}  // namespace ctlkit
