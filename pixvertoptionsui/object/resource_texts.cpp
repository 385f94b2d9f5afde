/*
 * Finds and opens the library that holds the dialog's texts and reads strings from it by number.
 * The constructor tries the system's own search first and then the folders of two modules that may
 * be loaded in the process, stopping at the first success. When every attempt fails the object
 * still works, and Text simply returns nothing.
 */
#include "object/resource_texts.h"

#include <array>

#include "win/resource.h"

namespace pixoptions {
namespace {

constexpr const char* kLibraryName = "Pixvert2R";

std::string FolderOf(const char* module_name) {
  HMODULE module = GetModuleHandleA(module_name);
  if (module == nullptr) return {};
  std::array<char, MAX_PATH> path{};
  const DWORD length = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
  // GetModuleFileNameA returns the buffer size when it had to cut the path, so a cut path counts
  // as not found.
  if (length == 0 || length >= path.size()) return {};
  const std::string file(path.data(), length);
  const std::size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string{} : file.substr(0, slash + 1);
}

}  // namespace

ResourceTexts::ResourceTexts() {
  // Opened as data, so none of the library's code runs; its resources can still be read.
  module_ = LoadLibraryExA(kLibraryName, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  for (const char* neighbour : {"PIXVERTOptionsUI", "PIXVERT2"}) {
    if (module_ != nullptr) break;
    const std::string folder = FolderOf(neighbour);
    if (!folder.empty())
      module_ = LoadLibraryExA((folder + kLibraryName).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
}

ResourceTexts::~ResourceTexts() {
  if (module_ != nullptr) FreeLibrary(module_);
}

std::optional<std::string> ResourceTexts::Text(unsigned id) const {
  if (module_ == nullptr) return std::nullopt;
  std::array<char, 512> text{};
  const int length = LoadStringA(module_, id, text.data(), static_cast<int>(text.size()));
  // LoadStringA gives 0 for a missing string, so an empty one also counts as missing. Texts beyond
  // 511 characters are cut.
  if (length <= 0) return std::nullopt;
  return std::string(text.data(), static_cast<std::size_t>(length));
}

}  // namespace pixoptions
