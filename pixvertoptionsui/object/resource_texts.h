// The picture library's resource library "Pixvert2R", which holds the dialog's texts, loaded for
// as long as one of these lives: from wherever the system finds it, else beside this library or
// beside the picture library.
#pragma once

#include <optional>
#include <string>

#include "win/module.h"

namespace pixoptions {

class ResourceTexts {
 public:
  ResourceTexts();
  ~ResourceTexts();
  ResourceTexts(const ResourceTexts&) = delete;
  ResourceTexts& operator=(const ResourceTexts&) = delete;

  bool loaded() const { return module_ != nullptr; }
  // String `id`, or nothing when the library or the string is missing.
  std::optional<std::string> Text(unsigned id) const;

 private:
  HMODULE module_ = nullptr;
};

}  // namespace pixoptions
