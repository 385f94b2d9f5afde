// The control holds COM references with the UI library's holder.
#pragma once

#include "ctlkit/com_ref.h"

namespace fotrix {

using ctlkit::ComRef;

}  // namespace fotrix
