/*
 * Finds icons, cursors and bitmaps in resource bundles and decodes the icon and cursor pictures.
 * The icon functions differ in how they pick a bundle and a group; from_group then does the shared
 * work of choosing an image, decoding it and scaling it. Bitmaps are returned as raw bytes for the
 * caller to check. Lookups that fail set the last error, which callers pass on unchanged.
 */
#include "user/images/resource_images.h"

#include "win/errors.h"
#include "win/resource.h"

namespace norv::platform::images {
namespace {

// Standard resource type numbers. A group is only a directory of sizes; the images it lists are
// separate resources of the cursor or icon type, found by id.
constexpr std::uint32_t kCursorType = 1, kBitmapType = 2, kIconType = 3, kGroupCursorType = 12, kGroupIconType = 14;

std::optional<IconImage> from_group(const ResourceBundle& bundle, const ResourceEntry& group, bool cursor, int width,
                                    int height, bool exact) {
  auto entries = read_group_directory(group.data, cursor);
  // An unreadable directory and one with no usable entry both end as -1, and so as the one error
  // below.
  int chosen = entries ? best_entry(*entries, width, height) : -1;
  // Looks in the group's own language, so that the image belongs to the same translation as the
  // directory.
  const ResourceEntry* image =
      chosen < 0 ? nullptr
                 : bundle.find(ResourceKey{cursor ? kCursorType : kIconType, {}},
                               ResourceKey{(*entries)[std::size_t(chosen)].id, {}}, group.language);
  std::optional<IconImage> picture;
  // A cursor's data starts with its hotspot, two little-endian 16-bit numbers, and the DIB
  // follows. Bytes 16, 0, 8, 0 put the hotspot at x 16, y 8.
  if (image && cursor && image->data.size() >= 4) {
    picture = decode_icon_dib(image->data.subspan(4));
    if (picture) {
      picture->hotspot = POINT{LONG(image->data[0] | image->data[1] << 8), LONG(image->data[2] | image->data[3] << 8)};
    }
  } else if (image && !cursor) {
    picture = decode_icon_dib(image->data);
  }
  if (!picture) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return std::nullopt;
  }
  // The DIB itself does not tell an icon from a cursor, so the kind comes from the caller.
  picture->is_icon = !cursor;
  if (exact && (picture->width != width || picture->height != height)) return scaled(*picture, width, height);
  return picture;
}

}  // namespace

std::optional<IconImage> icon_from_bundle(const ResourceBundle& bundle, const ResourceKey& name, bool cursor, int width,
                                          int height, bool exact) {
  const ResourceEntry* group = bundle.find(ResourceKey{cursor ? kGroupCursorType : kGroupIconType, {}}, name);
  if (!group) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
  }
  return from_group(bundle, *group, cursor, width, height, exact);
}

std::optional<IconImage> icon_from_resources(HMODULE module, LPCSTR name, bool cursor, int width, int height,
                                             bool exact) {
  const ResourceBundle* bundle = name ? bundle_of_module(module) : nullptr;
  if (!bundle) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
  }
  return icon_from_bundle(*bundle, resource_key(name), cursor, width, height, exact);
}

std::optional<IconImage> icon_by_index(const ResourceBundle& bundle, int index, int width, int height) {
  int seen = 0;
  for (const ResourceEntry& entry : bundle.entries()) {
    // Other types are passed over before counting, so index 0 is the first icon group wherever it
    // stands in the bundle.
    if (!(entry.type == ResourceKey{kGroupIconType, {}})) continue;
    // Index -5 asks for id 5. Widening to 64 bits before the negation keeps the lowest int from
    // overflowing.
    bool wanted = index >= 0 ? seen++ == index : entry.name == ResourceKey{std::uint32_t(-std::int64_t(index)), {}};
    if (wanted) return from_group(bundle, entry, false, width, height, true);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return std::nullopt;
}

std::optional<IconImage> builtin_icon(BuiltinIcon icon, int width, int height) {
  const ResourceBundle* bundle = bundle_of_layer();
  // The count value closes the enum and names no icon, so it is refused along with anything above
  // it.
  if (!bundle || icon >= BuiltinIcon::count) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
  }
  // Ids start at 1, so application, at position 7 in the enum, has id 8.
  return icon_from_bundle(*bundle, ResourceKey{builtin_icon_id(icon), {}}, false, width, height, true);
}

// Maps the system's ids to the layer's smaller set, so two of them share the application icon.
std::optional<BuiltinIcon> builtin_for_stock(std::uint32_t stock_id) {
  switch (stock_id) {
    case 32512: return BuiltinIcon::application;  // IDI_APPLICATION
    case 32513: return BuiltinIcon::error;        // IDI_HAND
    case 32514: return BuiltinIcon::question;     // IDI_QUESTION
    case 32515: return BuiltinIcon::warning;      // IDI_EXCLAMATION
    case 32516: return BuiltinIcon::information;  // IDI_ASTERISK
    case 32517: return BuiltinIcon::application;  // IDI_WINLOGO
    default: return std::nullopt;
  }
}

std::span<const std::uint8_t> bitmap_resource(HMODULE module, LPCSTR name) {
  const ResourceBundle* bundle = name ? bundle_of_module(module) : nullptr;
  const ResourceEntry* entry = bundle ? bundle->find(ResourceKey{kBitmapType, {}}, resource_key(name)) : nullptr;
  if (!entry) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return {};
  }
  // A view, not a copy: it is good only while the module's resource data stays in place.
  // load_bitmap copies it into a PackedDib.
  return entry->data;
}

}  // namespace norv::platform::images
