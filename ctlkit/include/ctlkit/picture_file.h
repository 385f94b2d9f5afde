// Loading a picture file as the panel, its file and the controls that take dropped pictures all
// do: through the picture library's format manager, at a pixel format chosen from the one the
// file itself stores. Pictures with alpha arrive at 32 bits with alpha, colour pictures at 24
// bits, one-component and palette pictures at 8 bits with one component (masks, hit areas).
#pragma once

#include "pixvert/image.h"
#include "pixvert/manager.h"

namespace ctlkit {

// The pixel format to load a file at, for the format it stores; -1 for a code the rule does
// not know, which is passed on to the library as it is.
long ChooseLoadFormat(long stored_format);

// The picture (one reference for the caller), or null when no picture results. Without a
// manager one is made for this call; a given one is used as it is (a manager reading through
// a storage names its streams).
IPixvertImage* LoadPictureFile(const char* path, IPixvertManager* manager);

}  // namespace ctlkit
