// A private folder for fuzz targets whose readers take a file: made once per process with a
// unique name (in memory when the system allows), removed with everything in it when the process
// ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace norv::fuzz {

inline std::string& scratch_folder_path() {
  static std::string folder;
  return folder;
}

inline void remove_scratch_folder() { std::filesystem::remove_all(scratch_folder_path()); }

inline const std::string& scratch_folder() {
  std::string& folder = scratch_folder_path();
  if (folder.empty()) {
    // In memory where the system has such a folder: readers that save (and so sync) their file
    // would otherwise wait for the disk on every input.
    std::string name = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/norv-fuzz-XXXXXX" : "/tmp/norv-fuzz-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) std::abort();
    folder = name;
    std::atexit(remove_scratch_folder);
  }
  return folder;
}

// Writes the input to `name` in the scratch folder and returns its path.
inline std::string write_scratch_file(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::string path = scratch_folder() + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}

}  // namespace norv::fuzz
