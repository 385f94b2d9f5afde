// Whether inotify sees every change on a file system. On network and user-space file systems
// another machine's changes never reach a watch, so what a process keeps from files there cannot
// be kept current by watching.
#pragma once

namespace norv::platform {

// True when the file system holding the open file or folder `fd` reports every change to a watch.
bool file_system_reports_all_changes(int fd);

}  // namespace norv::platform
