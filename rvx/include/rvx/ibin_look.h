// The look object of the bin browsers: reads the class pictures and picons kept in a look file.
// Its file format is its own; callers rely only on these calls, the stream names and the layouts
// of the streams they read.
#pragma once

#include "win/unknown.h"

// {914F9100-FF2F-11CF-AB8F-0080AD1F62AD}
inline constexpr CLSID CLSID_BinLook{0x914F9100, 0xFF2F, 0x11CF, {0xAB, 0x8F, 0x00, 0x80, 0xAD, 0x1F, 0x62, 0xAD}};
// {914F9101-FF2F-11CF-AB8F-0080AD1F62AD}
inline constexpr IID IID_IBinLook{0x914F9101, 0xFF2F, 0x11CF, {0xAB, 0x8F, 0x00, 0x80, 0xAD, 0x1F, 0x62, 0xAD}};

// A stream of an open look file, as OpenStream hands it out.
using BinLookStream = void*;

struct IBinLook : IUnknown {
  // Opens the look file at `path` (mode 1: reading); negative on failure.
  virtual HRESULT Open(LONG mode, const char* path) = 0;
  // Chooses the picture size ("64x48") whose class pictures the streams hold.
  virtual HRESULT SelectSize(const char* size) = 0;
  // Opens a stream by name (mode 1: reading); negative when it is missing.
  virtual HRESULT OpenStream(BinLookStream* stream, LONG mode, const char* name) = 0;
  // Reads up to *count bytes; *count becomes the bytes read.
  virtual HRESULT Read(BinLookStream stream, void* buffer, DWORD* count) = 0;
  virtual HRESULT CloseStream(BinLookStream stream) = 0;
  virtual HRESULT Close() = 0;
};
