// The storage area's name for the layer's owning COM reference (norv/com_ref.h).
#pragma once

#include "norv/com_ref.h"

namespace norv::platform::storage {

using ::norv::ComRef;

}  // namespace norv::platform::storage
