// The Simple MAPI client's library as the show programs and the capture control load it: whether
// the system names a client, and the client's twelve entries, all of which must be there.
#pragma once

#include <cstddef>

#include "win/types.h"

namespace norv::foundation {

class MapiLibrary {
 public:
  // The entries in their usual order.
  enum Entry : std::size_t { kLogon, kLogoff, kSendMail, kEntryCount = 12 };

  MapiLibrary() = default;
  ~MapiLibrary();
  MapiLibrary(const MapiLibrary&) = delete;
  MapiLibrary& operator=(const MapiLibrary&) = delete;

  // Whether the system names a Simple MAPI client.
  static bool IsInstalled();
  // Loads the client's library (no error box for a missing file) and its entries; false when
  // no client is named or anything is missing.
  bool Load();
  // The entry as a function of type `Function`; null before a successful Load.
  template <class Function>
  Function Get(Entry entry) const {
    return reinterpret_cast<Function>(entries_[entry]);
  }

 private:
  HMODULE library_ = nullptr;
  FARPROC entries_[kEntryCount] = {};
};

}  // namespace norv::foundation
