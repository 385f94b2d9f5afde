// Each thread runs its own dialogs, so each keeps its own last dialog error.
#include "core/common_dialog_error.h"
#include "win/commdlg.h"

namespace norv::platform {

namespace {

thread_local DWORD t_common_dialog_error = 0;

}  // namespace

void set_common_dialog_error(DWORD error) { t_common_dialog_error = error; }

}  // namespace norv::platform

DWORD CommDlgExtendedError() { return norv::platform::t_common_dialog_error; }
