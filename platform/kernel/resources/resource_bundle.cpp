/*
 * Finds the resource bundles built into ELF modules and looks up entries in them. Loaded modules
 * hand theirs to norv_register_resource_bundle, which parses it and adds it to a registry guarded
 * by one lock; the bundle_of functions search that registry. For a file that is not registered,
 * bundle_of_file reads it from disk, finds its bundle section and parses that instead. Entries are
 * views into the original bytes, so those bytes must outlive the bundle. An empty file path stands
 * for the program itself throughout.
 */
#include "kernel/resources/resource_bundle.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "module/module_table.h"
#include "norv/resource_bundle.h"

namespace norv::platform {
namespace {

using norv::resources::BundleEntry;
using norv::resources::BundleHeader;

// Gives a text only when its NUL lies inside the bytes; otherwise the search would run past the
// end.
std::optional<std::string> text_at(std::span<const std::uint8_t> bytes, std::uint32_t offset) {
  if (offset >= bytes.size()) return std::nullopt;
  auto end = std::find(bytes.begin() + offset, bytes.end(), std::uint8_t(0));
  if (end == bytes.end()) return std::nullopt;
  return std::string(bytes.begin() + offset, end);
}

// The bundle's entries point into memory at address, which belongs to the loaded module, so the
// record has to be removed before that memory goes away. The address also serves as the key for
// removal.
struct Registered {
  const void* address;
  std::filesystem::path file;  // empty: the program
  ResourceBundle bundle;
};

struct Registry {
  std::mutex lock;
  // Held by pointer so that a bundle's address, which the lookups return, stays the same when the
  // vector grows.
  std::vector<std::unique_ptr<Registered>> bundles;
};

// Created on first use and never destroyed, so modules can register during static initialization
// and unregister during exit whatever the order.
Registry& registry() {
  static auto* instance = new Registry;
  return *instance;
}

// Registered and requested paths both pass through here, so that links and dots do not hide a
// match. When resolving fails, the path is used as given.
std::filesystem::path canonical_path(const std::filesystem::path& path) {
  std::error_code ignored;
  auto result = std::filesystem::weakly_canonical(path, ignored);
  return result.empty() ? path : result;
}

std::filesystem::path program_file() { return canonical_path("/proc/self/exe"); }

}  // namespace

std::optional<ResourceBundle> ResourceBundle::parse(std::span<const std::uint8_t> bytes) {
  BundleHeader header;
  if (bytes.size() < sizeof header) return std::nullopt;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.magic != norv::resources::kBundleMagic || header.version != norv::resources::kBundleVersion)
    return std::nullopt;
  // The declared size must cover the header and lie inside what is there, or the room left
  // for the entries wraps.
  if (header.total_size < sizeof header || header.total_size > bytes.size()) return std::nullopt;
  bytes = bytes.first(header.total_size);
  // Dividing the room by the entry size avoids the overflow that multiplying a large count could
  // cause.
  if (header.entry_count > (bytes.size() - sizeof header) / sizeof(BundleEntry)) return std::nullopt;
  ResourceBundle bundle;
  for (std::uint32_t i = 0; i < header.entry_count; ++i) {
    BundleEntry raw;
    // Copied out because the bytes need not be aligned for the structure.
    std::memcpy(&raw, bytes.data() + sizeof header + i * sizeof raw, sizeof raw);
    // The offset is checked first so that the subtraction cannot wrap. With 100 bytes, offset 90
    // and size 20 fail because only 10 remain.
    if (raw.data_offset > bytes.size() || raw.data_size > bytes.size() - raw.data_offset) return std::nullopt;
    ResourceEntry entry;
    entry.type.number = raw.type_id;
    entry.name.number = raw.name_id;
    // Offset 0 means the key is a number, as the header lies there. A text key replaces the number
    // with 0.
    if (raw.type_name) {
      auto text = text_at(bytes, raw.type_name);
      if (!text) return std::nullopt;
      entry.type = {0, *text};
    }
    if (raw.name_name) {
      auto text = text_at(bytes, raw.name_name);
      if (!text) return std::nullopt;
      entry.name = {0, *text};
    }
    entry.language = raw.language;
    entry.data = bytes.subspan(raw.data_offset, raw.data_size);
    bundle.entries_.push_back(std::move(entry));
  }
  return bundle;
}

// Prefers the exact language, then one with the same low 10 bits, then the first entry of that
// type and name. Asking for 0x0C09 accepts 0x0409, since both give 0x009 under the mask. Language
// 0 takes the first match.
const ResourceEntry* ResourceBundle::find(const ResourceKey& type, const ResourceKey& name,
                                          std::uint32_t language) const {
  const ResourceEntry* first = nullptr;
  const ResourceEntry* primary = nullptr;
  for (const auto& entry : entries_) {
    if (!(entry.type == type) || !(entry.name == name)) continue;
    if (language == 0 || entry.language == language) return &entry;
    if (!primary && (entry.language & 0x3FF) == (language & 0x3FF)) primary = &entry;
    if (!first) first = &entry;
  }
  return primary ? primary : first;
}

ResourceKey resource_key(LPCSTR value) {
  auto number = reinterpret_cast<std::uintptr_t>(value);
  // A value below 65536 is a number carried in the pointer itself and must not be read as text.
  // "#123" gives the number 123, and other names are turned to upper case.
  if ((number >> 16) == 0) return {std::uint32_t(number), {}};
  if (value[0] == '#') return {std::uint32_t(std::strtoul(value + 1, nullptr, 10)), {}};
  ResourceKey key;
  for (const char* c = value; *c; ++c) key.text += char(std::toupper(static_cast<unsigned char>(*c)));
  return key;
}

// A null module or the program's own handle leaves file empty, which matches the program's record.
// The pointer returned is used outside the lock and stays valid only until that bundle is
// unregistered.
const ResourceBundle* bundle_of_module(HMODULE module) {
  std::filesystem::path file;
  if (module != nullptr && module != modules::program_module()) {
    auto host = modules::module_host_path(module);
    if (!host) return nullptr;
    file = canonical_path(*host);
    if (file == program_file()) file.clear();
  }
  auto& r = registry();
  std::lock_guard guard(r.lock);
  for (const auto& entry : r.bundles)
    if (entry->file == file) return &entry->bundle;
  return nullptr;
}

const ResourceBundle* bundle_of_layer() {
  Dl_info self{};
  // Finds the load address of the module holding this very function; the layer's bundle is the one
  // whose registered address lies in the same module.
  if (dladdr(reinterpret_cast<const void*>(&bundle_of_layer), &self) == 0) return nullptr;
  auto& r = registry();
  std::lock_guard guard(r.lock);
  for (const auto& entry : r.bundles) {
    Dl_info owner{};
    if (dladdr(entry->address, &owner) != 0 && owner.dli_fbase == self.dli_fbase) return &entry->bundle;
  }
  return nullptr;
}

std::shared_ptr<const ResourceBundle> bundle_of_file(const std::filesystem::path& host_path) {
  auto file = canonical_path(host_path);
  bool is_program = file == program_file();
  {
    // The block limits the lock to the search, so the file is read without holding it. A
    // registered bundle is returned in a shared_ptr that owns nothing.
    auto& r = registry();
    std::lock_guard guard(r.lock);
    for (const auto& entry : r.bundles)
      if ((is_program && entry->file.empty()) || (!entry->file.empty() && entry->file == file))
        return std::shared_ptr<const ResourceBundle>(std::shared_ptr<void>(), &entry->bundle);  // lives until unloaded
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
  // No section gives an empty span, which parse refuses, so a file without a bundle ends as null.
  auto section = elf_bundle_section(*bytes);
  auto bundle = ResourceBundle::parse(section);
  if (!bundle) return nullptr;
  // The bundle's spans point into the bytes; keep both together.
  struct Owned {
    std::shared_ptr<std::vector<std::uint8_t>> bytes;
    ResourceBundle bundle;
  };
  auto owned = std::make_shared<Owned>(Owned{bytes, std::move(*bundle)});
  // Points at the bundle but shares ownership of the whole Owned object, so the file's bytes live
  // as long as the caller's pointer.
  return std::shared_ptr<const ResourceBundle>(owned, &owned->bundle);
}

// Accepts only 64-bit little-endian ELF files and checks each offset and size against the file
// before using it. The result is a view into the caller's bytes, empty when nothing fits.
std::span<const std::uint8_t> elf_bundle_section(std::span<const std::uint8_t> file) {
  Elf64_Ehdr header;
  if (file.size() < sizeof header) return {};
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr))
    return {};
  if (header.e_shoff > file.size() || header.e_shnum > (file.size() - header.e_shoff) / sizeof(Elf64_Shdr) ||
      header.e_shstrndx >= header.e_shnum)
    return {};
  auto section_header = [&](std::size_t index) {
    Elf64_Shdr section;
    std::memcpy(&section, file.data() + header.e_shoff + index * sizeof section, sizeof section);
    return section;
  };
  Elf64_Shdr names = section_header(header.e_shstrndx);
  if (names.sh_offset > file.size() || names.sh_size > file.size() - names.sh_offset) return {};
  auto name_table = file.subspan(names.sh_offset, names.sh_size);
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section = section_header(i);
    auto name = text_at(name_table, section.sh_name);
    // A NOBITS section takes up no bytes in the file, so its offset and size describe nothing that
    // could be read.
    if (!name || *name != norv::resources::kBundleSection || section.sh_type == SHT_NOBITS) continue;
    if (section.sh_offset > file.size() || section.sh_size > file.size() - section.sh_offset) return {};
    return file.subspan(section.sh_offset, section.sh_size);
  }
  return {};
}

}  // namespace norv::platform

using namespace norv::platform;

extern "C" void norv_register_resource_bundle(const void* bundle, unsigned long size) {
  auto parsed = ResourceBundle::parse({static_cast<const std::uint8_t*>(bundle), size});
  if (!parsed) return;
  std::filesystem::path file;
  Dl_info info{};
  link_map* map = nullptr;
  // The link map's name is empty for the main program, so file then stays empty, the mark the
  // lookups expect. A bundle that does not parse was already dropped without an error.
  if (dladdr1(bundle, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 && map && map->l_name &&
      map->l_name[0] != '\0') {
    file = canonical_path(map->l_name);
    if (file == program_file()) file.clear();
  }
  auto& r = registry();
  std::lock_guard guard(r.lock);
  r.bundles.push_back(std::make_unique<Registered>(Registered{bundle, file, std::move(*parsed)}));
}

// Destroys the record, so pointers obtained earlier from bundle_of_module, bundle_of_layer or a
// registered match in bundle_of_file are no longer valid. An unknown address changes nothing.
extern "C" void norv_unregister_resource_bundle(const void* bundle) {
  auto& r = registry();
  std::lock_guard guard(r.lock);
  std::erase_if(r.bundles, [&](const auto& entry) { return entry->address == bundle; });
}
