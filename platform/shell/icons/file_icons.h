// Which icon stands for a file, a folder or an item of the namespace, and making it.
//
// A type registered with an icon (HKEY_CLASSES_ROOT\.ext names a class whose DefaultIcon is
// "module,index"; "%1" is the file itself) shows that module's icon; everything else shows one
// of the layer's own icons by its kind: folders, drives, pictures, sounds, shows, shortcuts,
// programs and other files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/namespace/locations.h"
#include "user/images/resource_images.h"
#include "win/shlobj.h"

namespace norv::shell {

namespace images = norv::platform::images;

// Where an icon comes from: a module file's icon (index as icon locations count) or, with no
// module, the layer's icon `index` (a BuiltinIcon). A module's icon that cannot be had gives
// the layer's `fallback` instead.
struct IconSource {
  std::string module;  // a Windows path
  int index = 0;
  images::BuiltinIcon fallback = images::BuiltinIcon::file;

  bool operator==(const IconSource&) const = default;
};

// The name of the layer's own icon set in icon locations.
inline constexpr std::string_view kBuiltinIconModule = "shell32.dll";

IconSource icon_of_path(std::string_view windows_path, bool folder);
IconSource icon_of_item(const Location& parent, const ShellItem& item);

// The icon at `size` pixels, or null (the last error set).
HICON make_icon(const IconSource& source, int size);

// The source that an icon location names (GetIconLocation's text and index).
IconSource source_of_location(std::string_view file, int index);

// A new icon extractor for an item, with one reference.
IExtractIconA* new_extract_icon(IconSource source);

}  // namespace norv::shell
