// Window shapes. Controls and panels are clipped to the opaque part of an 8-bit mask:
// RegionFromMask scans a mask into rectangles (rows of equal runs folded into taller
// rectangles), and NorvRegion keeps such rectangles, makes region handles from them (plain,
// transformed or stretched at a split line), and persists them in panel files.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ctlkit/ids.h"
#include "foundation/comutils.h"
#include "foundation/dib.h"
#include "pixvert/image.h"
#include "win/gdi.h"
#include "win/storage.h"
#include "win/unknown.h"

inline constexpr CLSID CLSID_NorvRegion =
    GUID{0xC5006036u, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_INorvRegion = ctlkit::interface_id(0x436);

struct INorvRegion : IUnknown {
  // `mask` is an 8-bit picture: header with palette, pixel format 1, bits.
  virtual HRESULT SetMask(const SNorvBitMap* mask) = 0;
  virtual HRESULT SetData(const RGNDATA* data) = 0;
  virtual HRESULT CreateRegion(const XFORM* transform, HRGN* out) = 0;
  // Stretches the shape to width x height by moving every edge beyond a split line.
  virtual HRESULT CreateScaledRegion(const XFORM* transform, long width, long height, long splitX, long splitY,
                                     HRGN* out) = 0;
  virtual HRESULT GetBounds(RECT* out) = 0;
  virtual HRESULT GetSize(long* width, long* height) = 0;
};

namespace ctlkit {

// The most rectangles a region may hold; more in a stream or a caller's block is damage.
inline constexpr DWORD kMaxRegionRectangles = 1u << 20;

// Region data in the system's rectangle-list form: a 32-byte header (size 32, type 1, count,
// size of the whole block, bounds) followed by the rectangles.
struct RegionData {
  RGNDATAHEADER header{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 0, sizeof(RGNDATAHEADER), {0, 0, 0, 0}};
  std::vector<RECT> rectangles;

  // 32 + 16 x count: the block's size and what the header's size field holds.
  DWORD size() const { return DWORD(sizeof(RGNDATAHEADER) + rectangles.size() * sizeof(RECT)); }
  // Count and size fields set from the rectangles; the bounds are left alone.
  void UpdateHeader();
  // The block as one piece of memory, as the system and the stream take it.
  std::vector<BYTE> Block() const;
};

// The region of the pixels of 128 and above; none when the mask is missing, not 8 bits per
// pixel, or memory runs out.
std::optional<RegionData> RegionFromMask(const Dib& mask);

// Halves the count: pairs of rectangles become one spanning both rows, with averaged edges.
void SimplifyRegionData(RegionData& data);

// The rectangles with every edge beyond a split moved by the growth; none when an edge would
// leave the coordinate range.
std::optional<RegionData> StretchRegionData(const RegionData& data, long splitX, long splitY, long growX,
                                            long growY);

class NorvRegion final : public ComUtilsObject, public INorvRegion, public IPersistStream {
 public:
  NorvRegion(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT SetMask(const SNorvBitMap* mask) override;
  HRESULT SetData(const RGNDATA* data) override;
  HRESULT CreateRegion(const XFORM* transform, HRGN* out) override;
  HRESULT CreateScaledRegion(const XFORM* transform, long width, long height, long splitX, long splitY,
                             HRGN* out) override;
  HRESULT GetBounds(RECT* out) override;
  HRESULT GetSize(long* width, long* height) override;

  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

  const std::optional<RegionData>& data() const { return data_; }

  // How region handles are made; the system's maker unless a test stands in one that refuses.
  using RegionMaker = HRGN (*)(const XFORM* transform, DWORD size, const RGNDATA* data);
  static RegionMaker SetRegionMaker(RegionMaker maker);

 private:
  std::optional<RegionData> data_;
  std::int32_t mask_width_ = 0;
  std::int32_t mask_height_ = 0;
  bool dirty_ = false;
};

}  // namespace ctlkit
