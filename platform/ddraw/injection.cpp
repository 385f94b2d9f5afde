/*
 * Holds the injected settings that make the display answer as busy, report other capabilities or
 * describe its pixels differently. Setters and readers share one state under one mutex. Busy
 * answers are used up as they are read, while the others stay until replaced or cleared.
 */
#include "ddraw/injection.h"

#include <map>
#include <mutex>

#include "ddraw/display_modes.h"

namespace norv::ddraw {
namespace {

struct Injections {
  std::mutex lock;
  // The result to answer with, and how many more calls get it.
  std::map<Busy, std::pair<HRESULT, int>> busy;
  DWORD caps_removed = 0;
  DWORD caps_added = 0;
  std::map<DWORD, DDPIXELFORMAT> formats;
};

Injections& injections() {
  static Injections state;
  return state;
}

}  // namespace

void inject_busy(Busy operation, HRESULT result, int count) {
  auto& s = injections();
  std::lock_guard guard(s.lock);
  // Replaces what was left: 3 pending answers followed by a count of 1 leave 1, not 4.
  s.busy[operation] = {result, count};
}

void inject_driver_caps(DWORD removed, DWORD added) {
  auto& s = injections();
  std::lock_guard guard(s.lock);
  s.caps_removed = removed;
  s.caps_added = added;
}

void inject_pixel_format(DWORD depth, const DDPIXELFORMAT& format) {
  auto& s = injections();
  std::lock_guard guard(s.lock);
  s.formats[depth] = format;
}

void clear_injections() {
  auto& s = injections();
  std::lock_guard guard(s.lock);
  s.busy.clear();
  s.caps_removed = s.caps_added = 0;
  s.formats.clear();
}

std::optional<HRESULT> take_busy(Busy operation) {
  auto& s = injections();
  std::lock_guard guard(s.lock);
  auto found = s.busy.find(operation);
  // A used-up entry stays in the map at zero; a zero or negative count injects nothing.
  if (found == s.busy.end() || found->second.second <= 0) return std::nullopt;
  --found->second.second;
  return found->second.first;
}

DWORD driver_caps_removed() {
  auto& s = injections();
  std::lock_guard guard(s.lock);
  return s.caps_removed;
}

DWORD driver_caps_added() {
  auto& s = injections();
  std::lock_guard guard(s.lock);
  return s.caps_added;
}

DDPIXELFORMAT reported_format(DWORD depth) {
  auto& s = injections();
  std::lock_guard guard(s.lock);
  auto found = s.formats.find(depth);
  return found == s.formats.end() ? pixel_format_of(depth) : found->second;
}

}  // namespace norv::ddraw
