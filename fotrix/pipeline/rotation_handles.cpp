/*
 * Holds the module's single set of handles, built on the first call.
 */
#include "pipeline/rotation_handles.h"

namespace fotrix {

RotationHandles& ModuleRotationHandles() {
  static RotationHandles handles;
  return handles;
}

}  // namespace fotrix
