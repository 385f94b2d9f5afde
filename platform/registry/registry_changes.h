// A count of the registry database's changes, for whoever keeps what it read from the registry.
//
// The database is shared by every process of the machine, so a value read a moment ago may have
// been changed by another program since. The count moves on every write to the database's files,
// by this process or any other (an inotify watch on their folder, read before each answer), so
// an answer kept together with the count it was read under stays right while the count is the same.
#pragma once

#include <cstdint>
#include <optional>

namespace norv::platform::registry {

// The current count, or nullopt when changes made elsewhere cannot be seen (no inotify instance,
// a file system whose changes elsewhere inotify does not report, the folder gone) or are not
// watched yet (the process has asked only a few times): nothing read from the registry may be
// kept then.
std::optional<std::uint64_t> change_count();

}  // namespace norv::platform::registry
