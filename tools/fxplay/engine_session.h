#pragma once
// The engine as the effect driver runs it: the process's own engine, initialised against a
// window of the driver's, in play mode at one depth, driven through its command layer. Every
// call answers the engine's own result code.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vireo/effect_info.h"
#include "win/types.h"

namespace fxplay {

// 640x480, rows top to bottom without padding: one byte a pixel at 8 bits, two (little-endian,
// the play mode's own pixel) at 15 and 16.
using PackedSurface = std::vector<std::uint8_t>;

class EngineSession {
 public:
  EngineSession();
  ~EngineSession();
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // Options, initialisation and play mode at `depth` (8, 15 or 16).
  HRESULT Start(int depth, const std::string& options);

  HRESULT LoadGraphic(const char* path, int& gfxID);
  // A plain effect or a container. Without aux pictures a container's own pictures become the
  // aux sources; with them, the pictures are loaded as the aux sources in order.
  HRESULT LoadEffect(const char* path, std::span<const char* const> auxPictures, int& efxID);
  // A loaded picture as the engine loads an aux source: through a one-frame effect that takes it.
  HRESULT LoadAuxSource(const char* path, int& efxID);
  HRESULT GetInfo(int efxID, vireo::EffectInfo& info);
  HRESULT FreeEffect(int efxID);

  HRESULT CutToBlackThen(int gfxID);
  HRESULT Play(int efxID, int gfxB, bool forward);
  // Steps every frame in the direction's order, each flipped to the screen.
  HRESULT Step(int efxID, int gfxB, bool forward);

  HRESULT PackGraphic(int gfxID, PackedSurface& out);
  HRESULT PackAuxSource(int efxID, int index, PackedSurface& out);
  // Paints frame `frame` alone into the back buffer, first filled with zero bytes, with the sources
  // a play in that direction from the picture on screen to graphic B would use, and packs it.
  HRESULT RenderFrame(int efxID, int gfxB, int frame, bool forward, PackedSurface& out);

 private:
  HWND window_ = nullptr;
  bool comStarted_ = false;
  bool initialised_ = false;
  bool playing_ = false;
  int depth_ = 16;
  std::vector<std::uint8_t> auxEffect_;
};

}  // namespace fxplay
