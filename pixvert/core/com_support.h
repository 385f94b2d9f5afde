// What the library's COM classes share on top of the server framework.
#pragma once

#include "foundation/comutils.h"
#include "norv/com_ref.h"
#include "win/unknown.h"

namespace pixvert {

// Holds one reference on an interface and releases it: the layer's holder.
template <class T>
using ComPtr = norv::ComRef<T>;

}  // namespace pixvert
