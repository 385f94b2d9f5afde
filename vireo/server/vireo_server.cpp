// The vireo in-process server: its one class, the engine.
#include "engine/vireo_engine.h"
#include "foundation/comutils.h"

namespace vireo {
namespace {

ComUtilsClassEntry g_engine(&CLSID_VireoEngine, VireoEngine::CreateObject, nullptr, nullptr);

}  // namespace
}  // namespace vireo
