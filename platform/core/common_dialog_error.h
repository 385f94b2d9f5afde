// The last error of the common dialogs (file and print), which CommDlgExtendedError answers.
#pragma once

#include "win/types.h"

namespace norv::platform {

void set_common_dialog_error(DWORD error);

}  // namespace norv::platform
