// Fuzz target for the disk description: the input is a Logfile.ini, read in the installer's
// start-up order; then every section it lists is queued and listed. A queued file's name and
// folders never leave the folders they are joined to.
#include <cstdint>
#include <string>

#include "setup/disk_description.h"
#include "setup/install_paths.h"
#include "win/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setup::DiskDescription disk;
  disk.OpenText(std::string(reinterpret_cast<const char*>(data), size));
  std::string message;
  disk.ReadAll(&message);
  disk.ReadTransparentUninstallInfo();
  const std::string root = "C:\\Program Files\\Norv";
  for (const setup::SectionSize& section : disk.sections()) {
    std::uint64_t bytes = 0;
    const auto queued = disk.QueueSection("foobar", section.name, root, 1, bytes);
    if (queued && *queued != disk.queue().size()) __builtin_trap();
    const auto listed = disk.ListSection("foobar", section.name, root, 1);
    if (listed.has_value() != queued.has_value()) __builtin_trap();
  }
  for (const setup::FileQueueNode& node : disk.queue()) {
    if (!setup::IsPlainFileName(node.file_name) || !setup::IsRelativeFolder(node.destination_macro))
      __builtin_trap();
  }
  // A register path with "." or ".." components or doubled separators would change here.
  for (const std::string& path : disk.register_list()) {
    const auto canonical = setup::CanonicalPath(path);
    if (!canonical || canonical->size() != path.size()) __builtin_trap();
  }
  return 0;
}
