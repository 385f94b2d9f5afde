// How hard a JPEG file was compressed, read from its quantization tables, so that the packager
// leaves pictures alone that re-encoding would hardly shrink.
#pragma once

#include <string>

namespace tellarion::reduction {

// The quality (1..100) that the IJG scaling of the standard tables would give the file's largest
// luminance entry; 1 for a picture with a single table (greyscale); 100 for a file the decoder
// refuses.
int EstimateJpegQuality(const std::string& path);

// True when the name ends in ".jpg" or ".jpeg", in any case.
bool HasJpegName(const std::string& path);

}  // namespace tellarion::reduction
