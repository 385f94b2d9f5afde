// Icons, cursors and bitmaps kept as resources: of a loaded module, of a module file, and the
// layer's own icon set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kernel/resources/resource_bundle.h"
#include "user/images/icon_image.h"
#include "win/types.h"

namespace norv::platform::images {

// The icon (or cursor) group `name` at the size nearest `width` x `height` (scaled to it when
// `exact`). Sets the last error and answers nullopt when the group is missing
// (ERROR_RESOURCE_NAME_NOT_FOUND) or its image cannot be read (ERROR_RESOURCE_DATA_NOT_FOUND).
std::optional<IconImage> icon_from_bundle(const ResourceBundle& bundle, const ResourceKey& name, bool cursor,
                                          int width, int height, bool exact);
std::optional<IconImage> icon_from_resources(HMODULE module, LPCSTR name, bool cursor, int width, int height,
                                             bool exact);
// A module's icon the way icon locations count them: `index` 0 or more is the index-th icon
// group in the module, a negative one the group whose id is -index.
std::optional<IconImage> icon_by_index(const ResourceBundle& bundle, int index, int width, int height);

// The layer's own icons, drawn from text when the layer is built.
enum class BuiltinIcon : int {
  file,
  folder,
  drive,
  picture,
  sound,
  show,
  shortcut,
  application,
  information,
  warning,
  error,
  question,
  count
};
// Its id in the layer's bundle.
constexpr std::uint32_t builtin_icon_id(BuiltinIcon icon) { return std::uint32_t(icon) + 1; }
std::optional<IconImage> builtin_icon(BuiltinIcon icon, int width, int height);
// The icon that stands for a stock icon id (IDI_APPLICATION ...), or nullopt.
std::optional<BuiltinIcon> builtin_for_stock(std::uint32_t stock_id);

// A bitmap resource: its packed DIB (header, colours, pixels).
std::span<const std::uint8_t> bitmap_resource(HMODULE module, LPCSTR name);

}  // namespace norv::platform::images
