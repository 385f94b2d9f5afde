// The picon cache as its users see it: small 24-bit pictures of files, made by the file's kind
// and kept on disk for pictures (CLSID_PiconCache, rvx_ids.h).
#pragma once

#include "win/unknown.h"
#include "zxr/zxr_types.h"

// {914F8481-FF2F-11CF-AB8F-0080AD1F62AD}
inline constexpr IID IID_IPiconCache{0x914F8481, 0xFF2F, 0x11CF, {0xAB, 0x8F, 0x00, 0x80, 0xAD, 0x1F, 0x62, 0xAD}};

// GetPicon's results.
inline constexpr HRESULT PICON_FROM_CACHE = 0;
inline constexpr HRESULT PICON_MADE_NOT_CACHED = 3;  // made, but it could not be queued for the cache
inline constexpr HRESULT PICON_MADE = 4;
inline constexpr HRESULT PICON_E_NONE = HRESULT(0x80000019);
// Init's and OpenCache's.
inline constexpr HRESULT PICON_E_NO_LOOK = HRESULT(0x80000002);
inline constexpr HRESULT PICON_E_NO_RASTER = HRESULT(0x80000003);
inline constexpr HRESULT PICON_E_ZERO_SIZE = HRESULT(0x80000016);

// GetPicon's flag: make the picon into the caller's buffer (a record with a stride) rather than
// a new one.
inline constexpr DWORD PICON_INTO_RECORD = 0x01;

struct IPiconCache : IUnknown {
  // Creates the look object and the raster.
  virtual HRESULT Init() = 0;
  virtual HRESULT NotSupportedA(DWORD value) = 0;
  virtual HRESULT NotSupportedB(DWORD a, DWORD b, DWORD c, DWORD d) = 0;
  // Opens the cache for the pictures of `folder` ("D:\Photos\") at width x height.
  virtual HRESULT OpenCache(const char* folder, LONG width, LONG height) = 0;
  // The picon of `path` at the record's size. A record without a buffer gets one made with the
  // raster's CreateBuffer24, which the caller frees with the raster's FreeBuffer. `time` is the
  // file's last-write time: a cached picon stands for that time only.
  virtual HRESULT GetPicon(const char* path, DWORD flags, ZxrSurface* record, DWORD timeLow, DWORD timeHigh) = 0;
  virtual HRESULT NotSupportedC(DWORD value) = 0;
  // Writes what waits for the cache and closes it.
  virtual HRESULT CloseCache() = 0;
};
