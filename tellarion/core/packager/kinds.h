// The package kinds of the file table as the package directory stores them.
#pragma once

#include <cstdint>

#include "catalog/package_entry.h"

namespace tellarion::packager {

inline bool IsPictureKind(std::uint32_t kind) {
  return kind == catalog::kKindPicture || kind == catalog::kKindShippedPicture;
}

inline bool IsSoundKind(std::uint32_t kind) {
  return kind == catalog::kKindSound || kind == catalog::kKindMusic || kind == catalog::kKindShippedSound ||
         kind == catalog::kKindShippedMusic;
}

// The suite's own content goes as the user's files of its kind; every library and program as
// an installer file.
inline std::uint32_t DirectoryFlag(std::uint32_t kind) {
  switch (kind) {
    case catalog::kKindShippedSound: return catalog::kKindSound;
    case catalog::kKindShippedMusic: return catalog::kKindMusic;
    case catalog::kKindShippedContainer: return catalog::kKindContainer;
    case catalog::kKindShippedPicture: return catalog::kKindPicture;
    case catalog::kKindSharedLibrary:
    case catalog::kKindSystemLibrary:
    case catalog::kKindProgramLibrary:
    case catalog::kKindProgram: return catalog::kKindProgram;
    default: return kind;
  }
}

}  // namespace tellarion::packager
