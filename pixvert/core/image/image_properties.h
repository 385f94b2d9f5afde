// The picture's small property store: one 8-byte value, the size of the source file.
#pragma once

#include "pixvert/image.h"

namespace pixvert {

class ImagePropertyList {
 public:
  HRESULT Set(DWORD id, const ULARGE_INTEGER& value);
  HRESULT Get(DWORD id, ULARGE_INTEGER* value) const;

 private:
  ULARGE_INTEGER value_{};
};

}  // namespace pixvert
