#include "view/picture_view.h"

#include "win/debug.h"

namespace imageroamer {

DWORD RunPictureView(const char* path, DWORD options, const PictureViewCallbacks*) {
  // The full-screen view is not part of this build yet: the picture is named and the options
  // come back unchanged.
  OutputDebugStringA("ImageRoamer: the picture view is not available for ");
  OutputDebugStringA(path != nullptr ? path : "");
  OutputDebugStringA("\n");
  return options;
}

}  // namespace imageroamer
