// The process token's state, for the calls that a privilege allows.
#pragma once

#include <string_view>

namespace norv::platform::security {

// Whether the process holds the named privilege and has enabled it.
bool privilege_enabled(std::string_view name);

// Whether the user the process runs as is a member of the Administrators group (NORV_ADMIN).
bool user_is_administrator();

}  // namespace norv::platform::security
