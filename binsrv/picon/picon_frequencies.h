// The built-in frequency tables of the picon codec's three code tables, as text: for each table
// a comment line and 256 counts indexed by the coefficient byte (255 stands for -1).
#pragma once

#include <string_view>

namespace binsrv {

std::string_view PiconFrequencyText();

}  // namespace binsrv
