// What the panel file's writer and reader share: pictures written as BMP files, objects saved
// with their class identifier first and loaded back only as the class the element holds, and
// the numbered stream names of the picture storages.
#pragma once

#include <string>

#include "foundation/dib.h"
#include "pixvert/image.h"
#include "win/storage.h"

namespace ctlkit {

// "0000", "0001", ...: the stream of the k-th stored picture or sequence.
std::u16string NumberedStreamName(std::size_t k);

// A BMP file of the bitmap or of the picture's bitmap record; STG_E_WRITEFAULT when it could
// not be written whole.
HRESULT WriteBmp(IStream* stream, const Dib& bitmap);
HRESULT WritePictureBmp(IStream* stream, IPixvertImage* picture);

// The object's class identifier, then its own stream form (through IPersistStream).
HRESULT SavePersisted(IStream* stream, IUnknown* object);
// Reads the class identifier; only `clsid` is made (through the library's class table), so a
// stream never chooses which class comes to life. The object, loaded from the rest of the
// stream, answers `iid`.
HRESULT LoadPersisted(IStream* stream, REFCLSID clsid, REFIID iid, void** out);

}  // namespace ctlkit
