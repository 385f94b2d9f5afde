// The look render engine: lit, slightly three-dimensional control faces painted into 24-bit
// bitmaps that the caller owns. Each pixel's surface tilt is an entry of a 32 x 32 normal table
// (32 x row + column, 528 facing the viewer); a diffuse and a specular table built from one
// light give its lit colour. Results: 0 drawn, 1 nothing to draw, E_INVALIDARG where noted.
#pragma once

#include <array>
#include <cstdint>

#include "ctlkit/height_map.h"
#include "ctlkit/ids.h"
#include "foundation/comutils.h"
#include "win/bitmap.h"
#include "win/types.h"
#include "win/unknown.h"

// Paints control faces into bitmaps that each drawing call hands in anew as a header and its bits.
// SetLight, SetSpecular and BuildLightMap concern the light, which belongs to the object, so a
// change affects later drawing by everyone who shares it. Off-screen buffers go by a DWORD id:
// GetBuffer deals with it first, then DrawPanelFace, DrawShadeBand, SetBufferValid and CopyBuffer
// take it. The methods form a binary vtable, so their order and signatures must stay put for
// callers already built against them.
struct INorvRenderEngine : IUnknown {
  // The 3 does not bind the compiler: the parameter is a plain pointer, so the caller must see to
  // it that three LONGs can be read.
  virtual HRESULT BuildLightMap(const LONG light[3]) = 0;
  virtual HRESULT DrawRelief(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, INorvHeightMap* map, COLORREF colour) = 0;
  virtual HRESULT ShadeRelief(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, INorvHeightMap* map, BOOL clearOutside) = 0;
  virtual HRESULT DrawBulb(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height, COLORREF colour) = 0;
  // Ambient comes first, though the class below declares its diffuse default and field ahead of
  // it; both are LONG, so swapped arguments compile without complaint.
  virtual HRESULT SetLight(LONG ambient, LONG diffuse) = 0;
  virtual HRESULT SetSpecular(LONG level, LONG spread) = 0;
  virtual HRESULT DrawRoundBevel(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                 COLORREF colour, LONG radius, LONG softness, const RECT* clip) = 0;
  virtual HRESULT DrawEdgeFrame(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                COLORREF colour, LONG edge, LONG grain, const RECT* clip) = 0;
  // The list of DrawRoundBevel with grain in the place of softness and a reserved value after the
  // clip. Both are LONG, so turning one call into the other means rethinking the ninth argument.
  virtual HRESULT DrawRoundBevelTextured(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                         COLORREF colour, LONG radius, LONG grain, const RECT* clip, LONG reserved) = 0;
  // The destination pair comes before the source pair and has the same types, so the compiler
  // cannot catch them being exchanged.
  virtual HRESULT ShadePictureBevel(BITMAPINFOHEADER* dstBih, BYTE* dstBits, BITMAPINFOHEADER* srcBih, BYTE* srcBits,
                                    LONG x, LONG y, LONG width, LONG height, LONG edge) = 0;
  virtual HRESULT RelightRimPlain(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                  LONG radius, LONG depth, const RECT* clip) = 0;
  virtual HRESULT RelightRim(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height, LONG radius,
                             LONG depth, const RECT* clip, LONG reserved) = 0;
  // The reserved value sits before edge and grain here, while RelightRim and
  // DrawRoundBevelTextured have it last; a call copied from those would put its LONGs in the wrong
  // places.
  virtual HRESULT ShadePictureBevelTextured(BITMAPINFOHEADER* dstBih, BYTE* dstBits, BITMAPINFOHEADER* srcBih,
                                            BYTE* srcBits, LONG x, LONG y, LONG width, LONG height, LONG reserved,
                                            LONG edge, LONG grain) = 0;
  // Inner comes before outer for the colours and for the grains, and each pair shares one type, so
  // only the order tells them apart.
  virtual HRESULT DrawPanelFace(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height, LONG rim,
                                LONG radius, LONG softness, COLORREF innerColour, COLORREF outerColour,
                                LONG innerGrain, LONG outerGrain, const RECT* clip, BOOL invert, DWORD bufferId) = 0;
  virtual HRESULT DrawShadeBand(BITMAPINFOHEADER* bih, BYTE* bits, const RECT* rect, LONG kind, LONG part,
                                COLORREF colour, LONG grain, BOOL flag, DWORD bufferId) = 0;
  // The pointer is kept beyond the call, since ClassInit clears the LONG behind it at unload; that
  // LONG must live at least until then.
  virtual HRESULT SetUnloadFlag(LONG* flag) = 0;
  virtual HRESULT GetBuffer(DWORD* id, LONG width, LONG height) = 0;
  virtual HRESULT SetBufferValid(DWORD id, BOOL valid) = 0;
  virtual HRESULT CopyBuffer(BITMAPINFOHEADER* bih, BYTE* bits, DWORD id, const RECT* rect) = 0;
  virtual HRESULT DrawDent(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height, COLORREF colour) = 0;
};

namespace ctlkit {

// Z of a normal-table entry: IntSqrt(256 (289 - nx^2 - ny^2)) x 16, 0 for an invalid entry.
int NormalZ(int entry);

// The fields added here are the light and its two tables. The normal table is built by the static
// ClassInit, so instances share it and the start hook has to run before one of them draws.
class NorvRenderEngine final : public ComUtilsObject, public INorvRenderEngine {
 public:
  static constexpr LONG kDefaultDiffuse = 138;
  static constexpr LONG kDefaultAmbient = 90;
  static constexpr LONG kDefaultSpecular = 170;
  static constexpr LONG kDefaultSpread = 5;

  NorvRenderEngine(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  // The class start (TRUE) and stop (FALSE) hook: builds the normal table; at unload clears the
  // registered unload flag.
  static void ClassInit(BOOL init, const CLSID* clsid);

  // Interfaces of the object itself are answered here. Under an outer object the forwarded
  // IUnknown calls go to that one instead, so a new interface must be added here to be found.
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT BuildLightMap(const LONG light[3]) override;
  HRESULT DrawRelief(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, INorvHeightMap* map, COLORREF colour) override;
  HRESULT ShadeRelief(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, INorvHeightMap* map, BOOL clearOutside) override;
  HRESULT DrawBulb(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height, COLORREF colour) override;
  HRESULT SetLight(LONG ambient, LONG diffuse) override;
  HRESULT SetSpecular(LONG level, LONG spread) override;
  HRESULT DrawRoundBevel(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height, COLORREF colour,
                         LONG radius, LONG softness, const RECT* clip) override;
  HRESULT DrawEdgeFrame(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height, COLORREF colour,
                        LONG edge, LONG grain, const RECT* clip) override;
  HRESULT DrawRoundBevelTextured(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                 COLORREF colour, LONG radius, LONG grain, const RECT* clip, LONG reserved) override;
  HRESULT ShadePictureBevel(BITMAPINFOHEADER* dstBih, BYTE* dstBits, BITMAPINFOHEADER* srcBih, BYTE* srcBits, LONG x,
                            LONG y, LONG width, LONG height, LONG edge) override;
  HRESULT RelightRimPlain(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height, LONG radius,
                          LONG depth, const RECT* clip) override;
  HRESULT RelightRim(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height, LONG radius, LONG depth,
                     const RECT* clip, LONG reserved) override;
  HRESULT ShadePictureBevelTextured(BITMAPINFOHEADER* dstBih, BYTE* dstBits, BITMAPINFOHEADER* srcBih, BYTE* srcBits,
                                    LONG x, LONG y, LONG width, LONG height, LONG reserved, LONG edge,
                                    LONG grain) override;
  HRESULT DrawPanelFace(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height, LONG rim,
                        LONG radius, LONG softness, COLORREF innerColour, COLORREF outerColour, LONG innerGrain,
                        LONG outerGrain, const RECT* clip, BOOL invert, DWORD bufferId) override;
  HRESULT DrawShadeBand(BITMAPINFOHEADER* bih, BYTE* bits, const RECT* rect, LONG kind, LONG part, COLORREF colour,
                        LONG grain, BOOL flag, DWORD bufferId) override;
  HRESULT SetUnloadFlag(LONG* flag) override;
  HRESULT GetBuffer(DWORD* id, LONG width, LONG height) override;
  HRESULT SetBufferValid(DWORD id, BOOL valid) override;
  HRESULT CopyBuffer(BITMAPINFOHEADER* bih, BYTE* bits, DWORD id, const RECT* rect) override;
  HRESULT DrawDent(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height, COLORREF colour) override;

  // The light tables, for tests and for the renderers.
  BYTE diffuse(int entry) const { return diffuse_[static_cast<std::size_t>(entry)]; }
  // As with diffuse, entry must lie in 0 .. 1023: operator[] on std::array checks nothing, and a
  // negative int becomes a huge index.
  BYTE specular(int entry) const { return specular_[static_cast<std::size_t>(entry)]; }
  LONG ambient_level() const { return ambient_; }
  LONG diffuse_level() const { return diffuse_level_; }
  LONG specular_level() const { return specular_level_; }
  LONG specular_spread() const { return spread_; }

 private:
  // Has the parameters of DrawBulb and DrawDent plus dent, which tells the two forms apart.
  HRESULT DrawEllipse(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height, COLORREF colour,
                      bool dent);
  // Takes softness and grain together, which covers the arguments of both DrawRoundBevel and
  // DrawRoundBevelTextured.
  HRESULT DrawRoundBevelWith(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                             COLORREF colour, LONG radius, LONG softness, LONG grain, const RECT* clip);
  HRESULT ShadePictureBevelWith(BITMAPINFOHEADER* dstBih, BYTE* dstBits, BITMAPINFOHEADER* srcBih, BYTE* srcBits,
                                LONG x, LONG y, LONG width, LONG height, LONG edge, LONG grain, bool textured);

  LONG light_[3] = {0, 0, 0};
  LONG diffuse_level_ = kDefaultDiffuse;
  LONG ambient_ = kDefaultAmbient;
  LONG specular_level_ = kDefaultSpecular;
  LONG spread_ = kDefaultSpread;
  // One byte per normal, 32 x 32 = 1024, starting at zero. Entry 528 is row 16, column 16: with no
  // tilt the NormalZ formula gives IntSqrt(256 x 289) = 272, times 16 = 4352.
  std::array<BYTE, 1024> diffuse_{};
  std::array<BYTE, 1024> specular_{};
};

}  // namespace ctlkit
