// The control's resource library: the separate file of texts, layout rectangles and button
// pictures that is installed beside the control. The control keeps one for the process; every
// reader of the library goes through it.
#pragma once

#include "pixvert/image.h"
#include "win/module.h"
#include "win/types.h"

namespace fotrix {

// The library under the install folder (found as FotrixRC.so in the folder's Dll\).
inline constexpr char kResourceLibraryName[] = "Dll\\FotrixRC";
// Layout rectangles of the library ("RECTS" resources): the status view beside the panel's label
// 34 and the power preview beside label 43, each relative to its label's top-left corner.
inline constexpr UINT kStatusViewRect = 2000;
inline constexpr UINT kPowerPreviewRect = 2001;

class ResourceLibrary {
 public:
  // Loads `path` as a data file; `loaded` (when given) tells whether a module came of it.
  ResourceLibrary(const char* path, BOOL* loaded);
  virtual ~ResourceLibrary();
  ResourceLibrary(const ResourceLibrary&) = delete;
  ResourceLibrary& operator=(const ResourceLibrary&) = delete;

  HMODULE module() const { return module_; }

  // Text `id`, or null when the library lacks it (an empty entry counts as missing). The text
  // stays valid until the next call.
  const char* LoadText(UINT id);
  // The first rectangle of the "RECTS" resource `id`; an empty rectangle when there is none.
  void LoadRect(UINT id, RECT* rect) const;
  // A picture of the picture library made from bitmap `id` and, when `mask_id` is not 0, the
  // 8-bit bitmap `mask_id` as each pixel's opacity; null when bitmap `id` is missing or
  // damaged. The caller owns the reference.
  IPixvertImage* LoadPicture(UINT id, UINT mask_id) const;

 private:
  HMODULE module_ = nullptr;
  char text_[256] = {};
};

}  // namespace fotrix
