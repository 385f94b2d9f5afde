// Reading cursor resources: the group directory names the images; an image is a hot spot
// followed by the picture's DIB.
#include "user/cursor_resource.h"

#include <span>

#include "user/images/icon_image.h"
#include "user/images/resource_images.h"
#include "win/errors.h"
#include "win/user.h"

namespace norv::platform::user {

std::shared_ptr<const display::CursorImage> load_cursor_resource(HMODULE module, LPCSTR name) {
  int wanted = GetSystemMetrics(SM_CXCURSOR);
  auto image = images::icon_from_resources(module, name, true, wanted, wanted, false);
  return image ? images::cursor_form(*image) : nullptr;
}

}  // namespace norv::platform::user
