/*
 * Picks a free path in the temporary folder and ties it to a shared object whose destructor
 * deletes whatever file is there by then.
 */
#include "files/temp_file.h"

#include <vector>

#include "files/unique_name.h"
#include "win/file.h"

namespace fotrix {

std::shared_ptr<TempFile> TempFile::Create() { return std::make_shared<TempFile>(Key()); }

std::shared_ptr<TempFile> TempFile::InTempFolder(std::string_view name) {
  std::string path = TempFolderPath(name);
  if (!MakeUniqueName(path)) return nullptr;
  auto file = Create();
  if (!file->SetPath(path)) return nullptr;
  return file;
}

TempFile::~TempFile() {
  if (!path_.empty()) DeleteFileA(path_.c_str());
}

bool TempFile::SetPath(std::string_view path) {
  // MAX_PATH counts the closing zero, so 259 characters is the longest path kept.
  if (path.size() >= MAX_PATH) return false;
  path_ = path;
  return true;
}

std::string TempFolderPath(std::string_view name) {
  std::vector<char> folder(MAX_PATH + 1, '\0');
  const DWORD length = GetTempPathA(DWORD(folder.size()), folder.data());
  std::string path(name);
  // A length at or past the buffer's size means the folder did not fit.
  if (length == 0 || length >= folder.size()) return path;
  std::string joined(folder.data(), length);
  joined += name;
  return joined.size() < MAX_PATH ? joined : path;
}

}  // namespace fotrix
