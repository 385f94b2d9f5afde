#pragma once

#include <string>
#include <string_view>

namespace norv::platform {

// The POSIX shared-memory name of a named kernel object: "/<kind>-<hash of NORV_ROOT>-<name>".
// Object names are case-sensitive and may hold any character but '\'; letters and digits stay
// readable and the rest is escaped. The "Global\" and "Local\" namespaces are one namespace
// here. Names that would grow past what shm_open takes end in a hash of the whole name.
std::string shared_object_name(std::string_view kind, std::string_view name);

}  // namespace norv::platform
