// The components every product needs: shared libraries, the help, the browser's look, the
// minimal content and the player, installed once for the suite.
#pragma once

#include <memory>

#include "setup/install_components.h"

namespace setup {

// Without its first five sections when the suite is installed already.
std::unique_ptr<InstallComponent> MakeCommonComponents(bool suite_installed);

}  // namespace setup
