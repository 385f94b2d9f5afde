/*
 * Keeps use counts in a list sorted by path, with one entry per path. The methods share
 * LowerBound, a linear search that gives either the entry or the place to insert it. Comparison is
 * case-sensitive.
 */
#include "setup/show_content.h"

namespace setup {
namespace {

// The first entry whose path is not below `path`.
template <class Entries>
auto LowerBound(Entries& entries, std::string_view path) {
  auto at = entries.begin();
  while (at != entries.end() && std::string_view(at->path) < path) ++at;
  return at;
}

}  // namespace

void UseCountList::Add(const std::string& path, std::int32_t by) {
  auto at = LowerBound(entries_, path);
  if (at != entries_.end() && at->path == path) {
    at->count += by;
    return;
  }
  entries_.InsertBefore(at, UseCountEntry{by, path});
}

std::int32_t UseCountList::Count(std::string_view path) const {
  const auto at = LowerBound(entries_, path);
  return at != entries_.end() && at->path == path ? at->count : 0;
}

bool UseCountList::Contains(std::string_view path) const {
  const auto at = LowerBound(entries_, path);
  return at != entries_.end() && at->path == path;
}

void UseCountList::Subtract(const UseCountList& other) {
  // Entries that reach zero stay in the list, where Contains still finds them; RemoveShows depends
  // on this to see what was freed.
  for (const UseCountEntry& entry : other.entries()) Add(entry.path, -entry.count);
}

void UseCountList::Remove(std::string_view path) {
  const auto at = LowerBound(entries_, path);
  if (at != entries_.end() && at->path == path) entries_.Unlink(at);
}

}  // namespace setup
