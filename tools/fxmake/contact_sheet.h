#pragma once
// A contact sheet of a transition for people to look at: a row of small frames, first to last,
// painted from the frame maps with a blue picture A, an orange picture B and a green aux picture.

#include <filesystem>

#include "transition.h"

namespace fxmake {

bool WriteContactSheet(const Description& d, const std::filesystem::path& png);

}  // namespace fxmake
