// Built only while the platform cannot load resource-only libraries: no resource library is
// ever found, which callers treat as "no text".
#include "core/utility/resource_library.h"

namespace pixvert {

bool ResourceLibrary::Load(const char*) { return false; }
const char* ResourceLibrary::LoadText(LONG) { return nullptr; }
void ResourceLibrary::Free() {}

}  // namespace pixvert
