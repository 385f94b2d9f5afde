// Fuzz target for the reader of Unins.stg: the input is the file. Its records are read, and the
// folder holding it is searched for an uninstall storage; every record read ends at its NUL
// within the record's 260 bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scratch_folder.h"
#include "setup/uninstall_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool own_root = setenv("NORV_ROOT", (norv::fuzz::scratch_folder() + "/machine").c_str(), 1) == 0;
  (void)own_root;
  const std::string path = norv::fuzz::write_scratch_file("Unins.stg", data, size);
  if (const auto records = setup::ReadUninstallRecords("C:" + path))
    for (const std::string& record : *records)
      if (record.size() >= setup::kUninstallRecordBytes) __builtin_trap();
  setup::UninstallStorage storage;
  std::string found;
  // The scratch folder holds no other storage to find.
  if (storage.Find("C:" + norv::fuzz::scratch_folder(), &found) && found.substr(found.size() - 10) != "\\Unins.stg")
    __builtin_trap();
  return 0;
}
