// The tables behind the built-in system modules (see norv/builtin_modules.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win/types.h"

namespace norv::platform::modules {

struct BuiltinModule;

// The built-in module for a file name ("ddraw.dll", "DDRAW", "C:\WINNT\system32\ddraw.dll"),
// or null.
BuiltinModule* find_builtin(std::string_view file_name);
// Its upper-case name ("DDRAW").
std::string builtin_name(const BuiltinModule& module);
// Whether the module can be loaded now (its presence rule, if any, says so). Runs the rule
// without the table's lock held.
bool builtin_present(const BuiltinModule& module);
// An export, or null when missing or hidden.
FARPROC builtin_export(const BuiltinModule& module, std::string_view name);

}  // namespace norv::platform::modules
