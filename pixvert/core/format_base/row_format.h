// The side of a translator that can decode a file row by row into a caller's row consumer; the
// format manager's row load asks the translator it found for this.
#pragma once

#include "pixvert/row_load.h"

struct IPixvertFormatRows : IUnknown {
  // Loads `name` (resolved as the translator's Load resolves it) into `sink`; the answers are
  // those of IPixvertRowLoad::LoadFileRows.
  virtual HRESULT LoadRows(const char* name, DWORD pixelFormat, IPixvertRowSink* sink) = 0;
};

inline constexpr IID IID_IPixvertFormatRows = {
    0x0E6B93D1u, 0xA4F2, 0x4C17, {0x8B, 0x65, 0xD0, 0x3A, 0x19, 0xE8, 0x72, 0x4F}};
