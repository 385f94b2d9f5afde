// Windows metafiles (the 16-bit kind, plain or with the 22-byte placeable header in front) and
// enhanced metafiles: loading, playing their records into any device context, and recording
// drawing calls into new ones. Records the players do not draw are skipped and logged through
// the debug output; a file whose record chain does not fit its own lengths is refused.
#pragma once

#include "win/types.h"

NORV_DECLARE_HANDLE(HMETAFILE);
NORV_DECLARE_HANDLE(HENHMETAFILE);

// GetObjectType answers for recording DCs.
inline constexpr UINT OBJ_METADC = 4;
inline constexpr UINT OBJ_ENHMETADC = 12;

// Key of the placeable header that some programs put in front of a metafile.
inline constexpr DWORD PLACEABLE_METAFILE_KEY = 0x9AC6CDD7;

// ---- Windows metafiles -------------------------------------------------------------------------
// Reads and checks a metafile file; nullptr (and the last error) when it cannot be used.
HMETAFILE GetMetaFileA(LPCSTR file_name);
// A metafile from bytes in memory; the bytes are copied and checked like a file's.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
// Copies the metafile's bytes (without any placeable header) into `out`; with `out` null or
// `size` too small, answers the size needed (0 for a bad handle).
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID out);
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);
BOOL DeleteMetaFile(HMETAFILE metafile);

// A DC that records what is drawn into it: the mapping calls, SetDIBitsToDevice and
// StretchDIBits. With a file name the metafile is also written there (without a placeable
// header) when it is closed; with none it lives in memory only.
HDC CreateMetaFileA(LPCSTR file_name);
// Ends the recording and deletes the DC; nullptr when the file cannot be written.
HMETAFILE CloseMetaFile(HDC dc);

// ---- Enhanced metafiles ------------------------------------------------------------------------
inline constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"
inline constexpr DWORD EMR_HEADER = 1;

// The header record at the start of every enhanced metafile. Bounds are in the reference
// device's pixels, the frame in hundredths of a millimetre.
struct ENHMETAHEADER {
  DWORD iType;
  DWORD nSize;
  RECT rclBounds;
  RECT rclFrame;
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZE szlDevice;
  SIZE szlMillimeters;
  DWORD cbPixelFormat;
  DWORD offPixelFormat;
  DWORD bOpenGL;
  SIZE szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108);

HENHMETAFILE GetEnhMetaFileA(LPCSTR file_name);
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// Copies the file's bytes into `out`; with `out` null answers the size needed; 0 when `size`
// is too small or the handle is bad.
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE out);
// Copies up to `size` bytes of the header record; with `out` null answers the header's size.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* out);
// Plays the records so that the picture's frame fills `rect` (logical units of `dc`).
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);

// A DC that records into an enhanced metafile. `reference` gives the device the picture is
// measured on (null: the screen); `frame` is in hundredths of a millimetre (null: the bounds of
// what is drawn); `description` is two strings each ended by a NUL and then one more NUL.
// With a file name the metafile is also written there when it is closed.
HDC CreateEnhMetaFileA(HDC reference, LPCSTR file_name, const RECT* frame, LPCSTR description);
HENHMETAFILE CloseEnhMetaFile(HDC dc);
