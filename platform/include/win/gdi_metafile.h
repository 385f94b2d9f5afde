// Windows metafiles: loading a metafile (plain, or with the 22-byte placeable header in front)
// and playing its records into any device context. Records the player does not draw are
// skipped and logged through the debug output; a file whose record chain does not fit its
// own lengths is refused.
#pragma once

#include "win/types.h"

NORV_DECLARE_HANDLE(HMETAFILE);

// Key of the placeable header that some programs put in front of a metafile.
inline constexpr DWORD PLACEABLE_METAFILE_KEY = 0x9AC6CDD7;

// Reads and checks a metafile file; nullptr (and the last error) when it cannot be used.
HMETAFILE GetMetaFileA(LPCSTR file_name);
// A metafile from bytes in memory; the bytes are copied and checked like a file's.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
// Copies the metafile's bytes (without any placeable header) into `out`; with `out` null or
// `size` too small, answers the size needed (0 for a bad handle).
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID out);
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);
BOOL DeleteMetaFile(HMETAFILE metafile);
