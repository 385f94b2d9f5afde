/*
 * Manages a temporary folder that is made on first demand, and reads lengths and stems from paths.
 * Each request for a name first makes sure that the folder exists, and the destructor empties and
 * removes it, so a path handed out is good only while its object lives. An empty folder_ stands
 * for no folder made.
 */
#include "reduction/temp_folder.h"

#include "norv/file_access.h"
#include "win/file.h"

namespace tellarion::reduction {

namespace {

// MAX_PATH is 260 and counts the closing null, which leaves 259 characters.
constexpr std::size_t kLongestPath = 259;

}  // namespace

PrivateTempFolder::~PrivateTempFolder() {
  if (folder_.empty()) return;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((folder_ + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      // DeleteFileA removes files but not directories, and RemoveDirectoryA needs an empty folder,
      // so no subfolder may be made in here.
      if (name != "." && name != "..") DeleteFileA((folder_ + "\\" + name).c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  RemoveDirectoryA(folder_.c_str());
}

bool PrivateTempFolder::Create() {
  if (!folder_.empty()) return true;
  char temp[MAX_PATH] = {};
  const DWORD length = GetTempPathA(sizeof temp, temp);
  // When the buffer is too small GetTempPathA returns the size it needs, so a length past the
  // buffer means that no path was written.
  if (length == 0 || length >= sizeof temp) return false;
  std::string parent(temp, length);
  while (!parent.empty() && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
  // A fresh name, taken in one step, for a folder that other users cannot look into.
  folder_ = norv::create_private_folder(parent, "tlrn-");
  return !folder_.empty();
}

std::string PrivateTempFolder::NewFileName(const std::string& stem, const std::string& extension) {
  if (!Create()) return {};
  // The counter keeps equal stems apart: "a" with ".jpg" asked for twice gives 1-a.jpg and then
  // 2-a.jpg.
  const std::string path = folder_ + "\\" + std::to_string(++next_) + "-" + stem + extension;
  return path.size() <= kLongestPath ? path : std::string();
}

std::int64_t FileLength(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

std::string FileStem(const std::string& path) {
  // The folders are cut off before the dot is looked for, so the dot in C:\x.y\a is not taken for
  // an extension.
  const std::size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace tellarion::reduction
