// The walk every device's backend table takes (display, audio, clock): a setting names a
// backend, or, unset, the first that starts is taken with the demand-only ones skipped. A named
// backend that cannot start, or a name that is not in the table, stops the process with a
// message that names it: a device the user asked for is never quietly replaced.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace norv::platform {

// `make(backend)` starts one backend, or gives null when it cannot run here. `wanted` is the
// backend's name from the setting (empty: unset) and `asked` the setting's whole text, as the
// messages show it.
template <class Table, class Make>
auto start_backend(const Table& table, const char* device, const char* setting, const std::string& wanted,
                   const std::string& asked, Make&& make) -> decltype(make(*std::begin(table))) {
  for (const auto& backend : table) {
    if (!wanted.empty() && wanted != backend.name) continue;
    if (wanted.empty() && backend.demand_only) continue;
    if (auto started = make(backend)) return started;
    if (!wanted.empty()) {
      std::fprintf(stderr, "norv: the %s \"%s\" (%s) is not available\n", device, asked.c_str(), backend.description);
      std::abort();
    }
  }
  std::string names;
  for (const auto& backend : table) names += std::string(names.empty() ? "" : ", ") + backend.name;
  std::fprintf(stderr, "norv: no %s \"%s\" (%s: %s)\n", device, asked.c_str(), setting, names.c_str());
  std::abort();
}

}  // namespace norv::platform
