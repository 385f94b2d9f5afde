// trnread: an install container read through the installer's own reader and inflater.
//
//   trnread list Data.trn                           one line per entry: name, tag, size,
//                                                   compressed size, CRC-32, data offset
//   trnread extract [--plain] Data.trn NAME TAG OUT  the entry Find gives for NAME and TAG,
//                                                   inflated by SmallBufUncomp into OUT
//
// The container is read through the aligned buffer; with --plain it is opened by its name in its
// own folder, as a path without a drive, and read by plain reads. Relative paths are taken
// relative to the folder the tool was started in, in both modes. Exit 0 on success; 1 when the
// container or the entry is refused (with the last inflate error), and then OUT is not left
// behind; 2 for a command line it cannot read. A file without the container writer's signature,
// or whose directory is not whole records inside it, is "not an install container" (exit 1).

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "container_check.h"
#include "norv/temporary_file.h"
#include "setup/install_container.h"
#include "tool_files.h"
#include "win/errors.h"
#include "win/file.h"

namespace {

constexpr const char* kUsage =
    "usage: trnread list Data.trn\n"
    "       trnread extract [--plain] Data.trn NAME TAG OUT\n";

int Refused(const std::string& what) {
  std::fprintf(stderr, "trnread: %s\n", what.c_str());
  return 1;
}

int NotAContainer(const std::string& path) { return Refused(path + ": not an install container"); }

int List(const char* container) {
  if (!trnread::IsInstallContainer(container)) return NotAContainer(container);
  setup::InstallContainerReader reader;
  if (reader.Open(toolkit::WindowsPath(container)) != S_OK) return Refused(std::string("cannot open ") + container);
  for (const setup::TrnEntry& entry : reader.directory())
    std::printf("%s\t%s\t%u\t%u\t%08X\t%u\n", entry.name, entry.tag, entry.size, entry.compressed_size, entry.crc,
                entry.data_offset);
  return 0;
}

int Extract(const std::filesystem::path& container, bool plain, const char* name, const char* tag,
            const std::filesystem::path& out) {
  if (!trnread::IsInstallContainer(container)) return NotAContainer(container.string());
  setup::InstallContainerReader reader;
  // OUT is taken relative to the folder the tool was started in, before plain reads move into
  // the container's folder.
  const std::string target = toolkit::WindowsPath(out);
  HRESULT opened = E_FAIL;
  if (plain) {
    // A path without a drive letter is what selects plain reads.
    if (!SetCurrentDirectoryA(toolkit::WindowsPath(std::filesystem::absolute(container).parent_path()).c_str()))
      return Refused("cannot enter the container's folder");
    opened = reader.Open(container.filename().string());
  } else {
    opened = reader.Open(toolkit::WindowsPath(container));
  }
  if (opened != S_OK) return Refused("cannot open " + container.string());
  setup::TrnEntry entry{};
  if (reader.Find(name, tag, entry) != 1) return Refused(std::string("no entry ") + name + " in " + tag);
  if (entry.compressed == 0) return Refused(std::string("the entry ") + name + " cannot be installed");
  norv::TemporaryFile temporary(target, "trn");
  HANDLE file = temporary.name().empty() ? INVALID_HANDLE_VALUE
                                         : CreateFileA(temporary.name().c_str(), GENERIC_WRITE, 0, nullptr,
                                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Refused("cannot create " + out.string());
  const HRESULT result =
      setup::SmallBufUncomp(file, entry.compressed_size, entry.size, entry.crc, nullptr, entry.data_offset, reader);
  const int error = setup::LastInflateError();
  const bool closed = CloseHandle(file);
  if (result != S_OK || !closed || FAILED(temporary.replace(target))) {
    return Refused("inflating " + std::string(name) + " failed: result 0x" + [&] {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08X", unsigned(result));
      return std::string(hex);
    }() + ", inflate error " + std::to_string(error));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return toolkit::Main("trnread", [&] {
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return List(argv[2]);
    if (argc >= 6 && std::strcmp(argv[1], "extract") == 0) {
      const bool plain = std::strcmp(argv[2], "--plain") == 0;
      if (argc == (plain ? 7 : 6)) {
        char** rest = argv + (plain ? 3 : 2);
        return Extract(rest[0], plain, rest[1], rest[2], rest[3]);
      }
    }
    std::fputs(kUsage, stderr);
    return 2;
  });
}
