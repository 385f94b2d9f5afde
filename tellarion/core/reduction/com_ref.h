// Holds one COM reference for the length of a scope: the layer's holder.
#pragma once

#include "norv/com_ref.h"

namespace tellarion::reduction {

using norv::ComRef;

}  // namespace tellarion::reduction
