// `trnmake billboards OUT PICTURE...`: the installer's billboards, a compound file whose stream
// "DataNN" (NN the picture's number in two decimal digits, from 00) holds the bytes of the NN-th
// picture file, written through a temporary file beside OUT.
#pragma once

#include <string>
#include <vector>

namespace trnmake {

// False, with `error` saying why and OUT untouched, when a picture cannot be read, there are more
// than 100 of them, or the compound file cannot be written.
bool WriteBillboards(const std::string& out, const std::vector<std::string>& pictures, std::string& error);

}  // namespace trnmake
