// The items of a preview: one content file played alone, with placeholder pictures from the
// program's "Config" folder around an effect or a fade.
#pragma once

#include <list>
#include <string>

#include "tellarion/show_object.h"

namespace tellarion {

// `kind` is the content kind of `file` (picture, colour, effect or fade). False for another kind
// or a placeholder path too long to name a file.
bool MakePreviewItems(int kind, const std::string& file, const std::string& program_folder,
                      std::list<ShowObject>* items);

}  // namespace tellarion
