// Resource bundles read from module files: the ELF section search, the bundle's table, string
// blocks and the version block walk.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "kernel/resources/resource_bundle.h"
#include "win/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  auto section = norv::platform::elf_bundle_section(bytes);
  auto bundle = norv::platform::ResourceBundle::parse(section.empty() ? bytes : section);
  if (!bundle) return 0;
  for (const auto& entry : bundle->entries()) {
    if (entry.type.number != 16 || entry.data.size() > 65535) continue;
    // The version block as GetFileVersionInfoA lays it out, then every query kind.
    std::vector<std::uint8_t> block(8 + entry.data.size() * 5 / 2 + 16, 0);
    std::uint32_t length = std::uint32_t(entry.data.size());
    std::memcpy(block.data(), &length, 4);
    std::memcpy(block.data() + 8, entry.data.data(), entry.data.size());
    void* value = nullptr;
    UINT value_length = 0;
    for (const char* path : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\CompanyName",
                             "\\StringFileInfo\\040904E4", "\\A\\B\\C\\D"})
      VerQueryValueA(block.data(), path, &value, &value_length);
  }
  return 0;
}
