// Where an item's picon comes from, by its file type, and the makers of each source: the picture
// library, a look file's or show container's "_picon.bmp" (through the look object), a compound
// content file's "NorvUI\Picon" stream and the fixed-size raw picon file. Each maker gives the
// picon at the asked size, rows top first.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "binsrv/picon_store.h"
#include "rvx/ibin_look.h"

struct IPixvertManager;

namespace binsrv {

enum class PiconSource { none, picture, look_file, raw_file, picon_stream };

struct PiconType {
  PiconSource source = PiconSource::none;
  bool cached = false;
};

// By the file name's extension, lower-cased.
PiconType PiconTypeOf(std::string_view file_name);

// A 24-bit picture, rows top first, width x 3 bytes each.
struct Picon24 {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The picture brought to width x height by a decoded picon's resize; false when that fails.
bool ResizePicon(Picon24* picture, int width, int height);

// The raw picon file: 9350 bytes, "C601", version 1 at bytes 14-15, a 64 x 48 picture from byte
// 134, rows bottom first.
inline constexpr std::size_t kRawPiconFileBytes = 9350;
bool ParseRawPiconFile(std::span<const std::uint8_t> bytes, Picon24* picture);

// The makers. `path` is the item's Windows path; `picon` comes back at width x height.
HRESULT MakeLibraryPicon(IPixvertManager** manager, const char* path, int width, int height, Picon24* picon);
HRESULT MakeLookFilePicon(IBinLook* look, const char* path, int width, int height, Picon24* picon);
HRESULT MakePiconStreamPicon(const char* path, int width, int height, Picon24* picon);
HRESULT MakeRawFilePicon(const char* path, int width, int height, Picon24* picon);

}  // namespace binsrv
