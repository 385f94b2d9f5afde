/*
 * Reads texts, rectangles and pictures out of a module opened as data. The constructor loads the
 * module, the readers look resources up in it, and the destructor frees it. If loading failed,
 * module_ stays null and the readers answer with null or an empty rectangle.
 */
#include "resourcelib/resource_library.h"

#include <cstdint>
#include <cstring>
#include <span>

#include "resourcelib/picture_builder.h"
#include "win/resource.h"
#include "win/user.h"

namespace fotrix {
namespace {

constexpr char kRectsType[] = "RECTS";

// The bytes of resource `id` of `type`, empty when it is missing.
std::span<const std::uint8_t> ResourceBytes(HMODULE module, UINT id, LPCSTR type) {
  if (module == nullptr) return {};
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (found == nullptr) return {};
  // The pointer leads into the loaded module and is no copy, so the span lasts only while the
  // module stays loaded.
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  if (bytes == nullptr) return {};
  return {bytes, SizeofResource(module, found)};
}

std::int32_t LittleEndian32(const std::uint8_t* bytes) {
  return std::int32_t(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                      std::uint32_t(bytes[3]) << 24);
}

}  // namespace

ResourceLibrary::ResourceLibrary(const char* path, BOOL* loaded) {
  // The data-file flag loads the file without running its entry point.
  if (path != nullptr) module_ = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (loaded != nullptr) *loaded = module_ != nullptr ? TRUE : FALSE;
}

ResourceLibrary::~ResourceLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

const char* ResourceLibrary::LoadText(UINT id) {
  if (module_ == nullptr) return nullptr;
  // A longer text is cut to 255 characters and its terminator.
  return LoadStringA(module_, id, text_, sizeof text_) > 0 ? text_ : nullptr;
}

void ResourceLibrary::LoadRect(UINT id, RECT* rect) const {
  if (rect == nullptr) return;
  const auto bytes = ResourceBytes(module_, id, kRectsType);
  // Four 32-bit values make a rectangle; bytes past the first 16 are ignored.
  if (bytes.size() < 16) {
    SetRectEmpty(rect);
    return;
  }
  rect->left = LittleEndian32(bytes.data());
  rect->top = LittleEndian32(bytes.data() + 4);
  rect->right = LittleEndian32(bytes.data() + 8);
  rect->bottom = LittleEndian32(bytes.data() + 12);
}

IPixvertImage* ResourceLibrary::LoadPicture(UINT id, UINT mask_id) const {
  const auto bitmap = ResourceBytes(module_, id, RT_BITMAP);
  if (bitmap.empty()) return nullptr;
  // A mask id without a resource also gives an empty span, so the picture comes out opaque, as
  // with id 0.
  const auto mask = mask_id != 0 ? ResourceBytes(module_, mask_id, RT_BITMAP) : std::span<const std::uint8_t>{};
  return BuildPicture(bitmap, mask);
}

}  // namespace fotrix
