// Fuzz target for UninstallFromLog: the input is an install's Uninstall.log. The install root
// holds two installed files that its Unins.stg records; beside the root lies a file that no log
// may delete, however it names it. "%ROOT%" in the input stands for the install root's path, so
// that seeds can name the installed files. Every run starts from the same install.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_folder.h"
#include "setup/uninstall_records.h"
#include "win/errors.h"

namespace {

std::string WindowsPath(const std::filesystem::path& host) {
  std::string text = "C:" + host.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const fs::path scratch = norv::fuzz::scratch_folder();
  // The use counts the uninstall reads live in the scratch folder's own registry.
  setenv("NORV_ROOT", (scratch / "machine").c_str(), 1);
  const fs::path root = scratch / "Norv";
  const fs::path keep = scratch / "keep.txt";
  fs::remove_all(root);
  fs::create_directories(root / "Fotrix");
  std::ofstream(keep) << "keep";
  {
    setup::UninstallStorage storage;
    if (!storage.Create(WindowsPath(root / "Unins.stg"), 1) || !storage.BeginSection("foobar")) std::abort();
    for (const char* name : {"Fotrix/Fotrix", "Fotrix/Fotrix.ini"}) {
      std::ofstream(root / name) << name;
      storage.AddRecord(WindowsPath(root / name));
    }
    storage.AddRecord(WindowsPath(keep));  // recorded, yet outside every folder an install writes to
  }
  std::string log(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 0; (at = log.find("%ROOT%", at)) != std::string::npos;) {
    log.replace(at, 6, WindowsPath(root));
    at += WindowsPath(root).size();
  }
  std::ofstream(root / "Uninstall.log", std::ios::binary) << log;
  if (setup::UninstallFromLog(WindowsPath(root)) < 0) __builtin_trap();
  if (!fs::exists(keep)) __builtin_trap();
  return 0;
}
