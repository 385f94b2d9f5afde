// The formats pixconv writes: the library's still-picture savers, each with its extensions.
// Movie translators are left out: a still picture saved through one would be a movie under a
// picture's name.
#pragma once

#include <string>
#include <vector>

#include "pixvert/manager.h"

namespace pixconv {

struct SaveFormat {
  std::string name;                     // the translator's long text
  std::vector<std::string> extensions;  // upper case, as the library lists them
  DWORD key = 0;
};

// Every still-picture saver the library lists; empty when it lists none.
std::vector<SaveFormat> still_save_formats(IPixvertManager4* manager);

// The saver of `extension` (upper case) among `formats`; null when none saves it.
const SaveFormat* saver_for(const std::vector<SaveFormat>& formats, const std::string& extension);

}  // namespace pixconv
