// Names looked up without case in a folder, without reading the whole folder for each one.
//
// A Windows path whose exact name is missing is matched without case against its folder's
// entries, and a program writing thousands of new files into one folder would otherwise read that
// folder once for every file it makes. A folder large enough for that to matter, or one read for
// lookups a few times already, has its names kept in memory and watched through inotify: every
// create, rename and deletion in it, by this process or any other, is applied from the watch's
// queue before the next lookup answers, so a name made a moment ago (through the layer or behind
// its back) is found at once. Other folders, and folders on file systems whose changes elsewhere
// inotify cannot report, are read each time.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace norv::platform {

// The real name of `name` in the host folder `folder` ("" is the current folder) when only its
// case differs (ASCII letters): the smallest such name when several do, so that the choice never
// depends on directory order. Nullopt when there is none or the folder cannot be read.
// `folder_info` is the folder's own status when the caller has just asked for it (a folder, not
// a link), so that it is not asked for again.
std::optional<std::string> find_name_ignoring_case(const std::string& folder, std::string_view name,
                                                   const struct stat* folder_info = nullptr);

// For a name about to be made in the host folder `folder` (a path, not a link): where that
// folder's names are kept and the path still names it, whether a name equal to `name` but for
// case is in it (true) or none is (false), with the folder's status in `folder_info`. Nullopt,
// without a call to the host, when the folder's names are not kept; nullopt too when the path
// no longer names the kept folder. A missing name then costs the folder's status and one look at
// the watch's queue, not a status read of the name as well.
std::optional<bool> kept_folder_has_name(const std::string& folder, std::string_view name, struct stat& folder_info);

// How many folders have their names kept (for tests: a large folder is kept once looked in, a
// small one once read a few times).
std::size_t kept_folder_count();

}  // namespace norv::platform
