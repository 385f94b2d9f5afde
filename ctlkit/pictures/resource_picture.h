// A 32-bit picture the library carries as a resource: a BITMAPINFOHEADER and its pixels (a
// 14-byte file header before them is passed over), made into a picture object.
#pragma once

#include "ctlkit/com_ref.h"
#include "pixvert/image.h"
#include "win/resource.h"

namespace ctlkit {

// The picture, or none with `*result` E_FAIL when the resource is missing, damaged or not of
// 32 bits per pixel.
ComRef<IPixvertImage> LoadResourcePicture(HMODULE module, WORD id, const char* type, HRESULT* result);

}  // namespace ctlkit
