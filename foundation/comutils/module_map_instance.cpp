// The module's one map: joins the process's block at load, leaves it at unload.
#include "foundation/comutils.h"

namespace {
ComUtilsModuleMap s_moduleMap;
}

ComUtilsModuleMap& ComUtilsGetModuleMap() { return s_moduleMap; }
