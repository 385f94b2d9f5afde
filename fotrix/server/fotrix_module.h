// The control library's module: what its start-up found (the resource library and the panel
// file) for every control of the process.
#pragma once

#include <string>

#include "resourcelib/resource_library.h"

namespace fotrix {

// Null before start-up and after exit.
ResourceLibrary* ModuleResources();
// The panel file start-up settled on.
const std::string& ModulePanelFile();

}  // namespace fotrix
