// What the show chooser returns, turned into the player's list, and the depth choices it offers.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "program/play_list.h"

namespace tellarionplayer {

// The open dialog's file buffer: one path, or (when `file_offset` is not within the first
// string) a folder followed by NUL-separated names ending in an empty name. A name that exists
// as given is kept as it is, else it is put under the folder. Answers the selected count.
int ReadChosenFiles(std::span<const char> buffer, std::size_t file_offset,
                    const std::function<bool(const std::string&)>& exists, ShowPathList* list);

// The engine's grades of the 640x480 modes (0 not usable, 1 the best): high colour means
// 15-bit when that grade is usable and better than (or the only usable one beside) 16-bit.
bool HighColourPrefers15(int grade15, int grade16);

}  // namespace tellarionplayer
