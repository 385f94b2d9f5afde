// The byte layout of a module's resource bundle, written by the resource compiler (tools/rc)
// and read by the kernel's resource calls. Little-endian, fixed-width:
//
//   BundleHeader, then entry_count BundleEntry records, then names and data. Offsets count
//   from the start of the bundle. A type or name is a number (its *_name offset is 0) or an
//   upper-case NUL-terminated text at *_name.
//
// Each resource's data has the layout Windows gives it (string blocks of 16 counted UTF-16
// strings, VS_VERSIONINFO, cursor and icon groups, bitmaps without their file header, dialog
// templates), so code written against those layouts reads it unchanged.
#pragma once

#include <cstdint>

namespace norv::resources {

inline constexpr std::uint32_t kBundleMagic = 0x4353524E;  // "NRSC"
inline constexpr std::uint32_t kBundleVersion = 1;
// The ELF section a bundle lives in, so it can be read from a module file not loaded.
inline constexpr const char* kBundleSection = ".norv_resources";

struct BundleHeader {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t entry_count;
  std::uint32_t total_size;
};
static_assert(sizeof(BundleHeader) == 16);

struct BundleEntry {
  std::uint32_t type_id;
  std::uint32_t type_name;
  std::uint32_t name_id;
  std::uint32_t name_name;
  std::uint32_t language;
  std::uint32_t data_offset;
  std::uint32_t data_size;
};
static_assert(sizeof(BundleEntry) == 28);

}  // namespace norv::resources

// Called by the code the resource compiler generates, when the module loads and unloads.
// `anchor` is an address inside the module (the bundle itself).
extern "C" void norv_register_resource_bundle(const void* bundle, unsigned long size);
extern "C" void norv_unregister_resource_bundle(const void* bundle);
