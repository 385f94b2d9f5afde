// The picture a translator's save writes, in the pixel format the file takes.
#pragma once

#include "pixvert/core/com_support.h"
#include "pixvert/image.h"

namespace pixvert {

// The progress sink a save's third argument carries (null for 0).
inline IFotrixProgress* save_progress_sink(DWORD_PTR argument) {
  return reinterpret_cast<IFotrixProgress*>(argument);
}

// `image` itself when it is in `format`, else its conversion (progress sink passed on), with the
// bitmap record of the result. The conversion's result when it fails; E_FAIL when it gives no
// picture, or a record without header or bits.
HRESULT picture_in_format(IPixvertImage* image, DWORD format, IFotrixProgress* progress,
                          ComPtr<IPixvertImage>* picture, SNorvBitMap** bitmap);

}  // namespace pixvert
