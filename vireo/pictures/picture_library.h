#pragma once
// Pictures read through the picture library: its format manager made from the library file in
// the current folder (else through the registry), files loaded as 24-bit images or rows, and container
// JPEG streams read through the engine's stream reader. When the library cannot be created once,
// every later load answers 0xE810003A at once and the caller uses the built-in decoder.

#include "pictures/jpeg_decoder.h"
#include "pictures/picture_memory.h"
#include "win/guid.h"
#include "win/types.h"

namespace vireo {

class RjvContainer;

// Creates `clsid` from `libraryFile` (with `suffix` put before its extension, "pixvert2.dll" and
// "D" giving "pixvert2D.dll") when that file lies in the current folder, else through the
// registry. The library stays loaded for the rest of the process.
HRESULT CreateObjectFromFile(const char* libraryFile, const char* suffix, REFCLSID clsid, REFIID iid, void** out);

// Fills the picture's values from the image's record (kind 3; the image is not released here).
bool GetIntBitmapInfo(IPixvertImage* image, Picture24& out);

// A file loaded as 24 bits into a kind-3 picture.
HRESULT LoadPicFile(const char* fileName, Picture24& out);
// A file loaded as 24 bits by rows into `rows` where the library offers that for it (`byRows`
// true: the sink holds the picture, also after a failure), else as LoadPicFile loads it into
// `out`. The rows need never lie in memory all at once.
HRESULT LoadPicFileByRows(const char* fileName, JpegRowSink& rows, bool& byRows, Picture24& out);
// A JPEG stream of `container` loaded through the library's JPEG format into a kind-3 picture.
HRESULT LoadRJV_JPEG(RjvContainer* container, const char* streamName, Picture24& out);

// Forgets that the library could not be created, for tests only.
void ResetPictureLibraryForTesting();

}  // namespace vireo
