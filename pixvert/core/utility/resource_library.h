// The resource-only library that holds the translators' long texts, loaded for one lookup.
#pragma once

#include "win/types.h"

namespace pixvert {

inline constexpr const char* kResourceLibraryName = "Pixvert2R";

class ResourceLibrary {
 public:
  ResourceLibrary() = default;
  ResourceLibrary(const ResourceLibrary&) = delete;
  ResourceLibrary& operator=(const ResourceLibrary&) = delete;
  ~ResourceLibrary() { Free(); }

  // Through the system's search; the picture library's own resource library is also looked
  // for beside the options UI library or, when that is not loaded, beside this library.
  bool Load(const char* name);
  bool IsLoaded() const { return module_ != nullptr; }
  // The string with `id`, or null when it is missing or empty (valid until the next call).
  const char* LoadText(LONG id);
  void Free();

 private:
  HMODULE module_ = nullptr;
  char text_[259] = {};
};

}  // namespace pixvert
