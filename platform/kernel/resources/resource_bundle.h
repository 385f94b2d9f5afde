// Reading resource bundles: checking one, finding its resources, and the registry of the
// bundles of loaded modules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win/types.h"

namespace norv::platform {

// A type or a name: a number, or an upper-case text.
struct ResourceKey {
  std::uint32_t number = 0;
  std::string text;
  bool operator==(const ResourceKey&) const = default;
};

struct ResourceEntry {
  ResourceKey type;
  ResourceKey name;
  std::uint32_t language = 0;
  std::span<const std::uint8_t> data;
};

class ResourceBundle {
 public:
  // Checks every offset and size; nullopt for anything malformed.
  static std::optional<ResourceBundle> parse(std::span<const std::uint8_t> bytes);
  // The entry of that type and name: the language's, else the same primary language's, else
  // the first. `language` 0: the first.
  const ResourceEntry* find(const ResourceKey& type, const ResourceKey& name, std::uint32_t language = 0) const;
  const std::vector<ResourceEntry>& entries() const { return entries_; }

 private:
  std::vector<ResourceEntry> entries_;
};

// A resource type or name as the calls pass it: MAKEINTRESOURCEA, "#12" or a text.
ResourceKey resource_key(LPCSTR value);

// The bundle of a loaded module (null: the program), or null.
const ResourceBundle* bundle_of_module(HMODULE module);
// The layer's own bundle (its built-in icons), or null.
const ResourceBundle* bundle_of_layer();
// The bundle stored in a module file (host path), from the loaded module when it is loaded.
std::shared_ptr<const ResourceBundle> bundle_of_file(const std::filesystem::path& host_path);
// The bundle section of an ELF file's bytes, or empty.
std::span<const std::uint8_t> elf_bundle_section(std::span<const std::uint8_t> file);

}  // namespace norv::platform
