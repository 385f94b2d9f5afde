// Windows command lines to argument lists and back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norv::platform {

// Splits by Windows' rules: blanks separate; double quotes group; 2n backslashes before a
// quote give n backslashes and the quote acts, 2n+1 give n and a literal quote; other
// backslashes are literal; "" inside quotes is a literal quote. The first argument (the
// program) ends at the next blank or closing quote, its backslashes always literal.
std::vector<std::string> split_command_line(std::string_view line);

// The command line that split_command_line turns back into `arguments`.
std::string join_command_line(const std::vector<std::string>& arguments);

}  // namespace norv::platform
