// The makers of picons by a file's kind. Each fills a target record (24-bit, its own size) with
// the picon, rows top first, making the target's buffer with the raster when it has none.
#pragma once

#include <string_view>

#include "cache/picon_bytes.h"
#include "rvx/ibin_look.h"
#include "zxr/izxr.h"

struct IPixvertManager;

namespace rvx {

enum class PiconMaker { none, picture, associated_icon, picon_stream, look_file };

// The maker for a file by its extension; only pictures' picons are worth caching.
PiconMaker MakerForPath(std::string_view path);

// Maker failures. A failed maker leaves the target's pixels all zero.
inline constexpr HRESULT kMakerNoManager = HRESULT(0x80000001);
inline constexpr HRESULT kMakerCannotLoad = HRESULT(0x80000004);
inline constexpr HRESULT kMakerNoLookFile = HRESULT(0x80000005);
inline constexpr HRESULT kMakerNoLookPicon = HRESULT(0x80000006);
inline constexpr HRESULT kMakerNoModule = HRESULT(0x80000007);
inline constexpr HRESULT kMakerNoIcon = HRESULT(0x80000008);
inline constexpr HRESULT kMakerNoDc = HRESULT(0x80000009);
inline constexpr HRESULT kMakerNoDib = HRESULT(0x8000000A);
inline constexpr HRESULT kMakerCannotSelect = HRESULT(0x8000000B);
inline constexpr HRESULT kMakerCannotDraw = HRESULT(0x8000000C);
inline constexpr HRESULT kMakerNoStorage = HRESULT(0x8000000D);
inline constexpr HRESULT kMakerNoStream = HRESULT(0x8000000E);
inline constexpr HRESULT kMakerResizeFailed = HRESULT(0x8000001D);

// A picture through the picture-translation library, decoded reduced where the format can,
// fitted keeping its aspect and centred on grey. `manager` is made on first use.
HRESULT MakePicturePicon(IZXR* raster, IPixvertManager** manager, const char* path, ZxrSurface* target);
// What the picon-stream maker reads: the bitmap in "NorvUI\Picon" of the compound file at
// `path` (a layer path); kMakerNoStorage or kMakerNoStream when it is not there whole.
HRESULT ReadPiconStream(const char* path, PiconBitmap* bitmap);

// The file's associated shell icon, 32 x 32, drawn over the target's grey at the top centre,
// one row down.
HRESULT MakeIconPicon(IZXR* raster, const char* path, ZxrSurface* target);
// The 24-bit bitmap in stream "Picon" of storage "NorvUI" of a layout or colour file.
HRESULT MakePiconStreamPicon(IZXR* raster, const char* path, ZxrSurface* target);
// The "_picon.bmp" stream of a look file (container and show files).
HRESULT MakeLookFilePicon(IZXR* raster, IBinLook* look, const char* path, ZxrSurface* target);

}  // namespace rvx
