// Fuzz target for the install container's reader and inflater: the input is a container, read
// once by plain reads (a path without a drive) and once through the aligned buffer; every entry
// it lists is found, and each it lets be installed is inflated into a scratch file, which never
// grows past the entry's stored size and holds exactly that size when the inflate succeeds.
#include <cstdint>
#include <filesystem>
#include <string>

#include "scratch_folder.h"
#include "setup/install_container.h"
#include "win/errors.h"
#include "win/file.h"

namespace {

void InflateEvery(setup::InstallContainerReader& reader, const std::string& output, std::size_t file_size) {
  int left = 8;  // a directory of many entries says nothing more than its first few
  for (const setup::TrnEntry& listed : reader.directory()) {
    if (left-- == 0) break;
    setup::TrnEntry entry{};
    if (reader.Find(listed.name, listed.tag, entry) != 1) __builtin_trap();
    // The installer inflates only the entries the reader lets it: those whose bytes lie within
    // the file.
    if (entry.compressed == 0) continue;
    if (std::uint64_t{entry.data_offset} + entry.compressed_size > file_size) __builtin_trap();
    HANDLE target = CreateFileA(output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (target == INVALID_HANDLE_VALUE) return;
    const HRESULT result = setup::SmallBufUncomp(target, entry.compressed_size, entry.size, entry.crc, nullptr,
                                                 entry.data_offset, reader);
    CloseHandle(target);
    const auto written = std::filesystem::file_size(output);
    if (written > entry.size) __builtin_trap();
    if (result == S_OK && (written != entry.size || setup::LastInflateError() != 0)) __builtin_trap();
    if (result != S_OK && setup::LastInflateError() == 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = norv::fuzz::write_scratch_file("Data.trn", data, size);
  const std::string output = norv::fuzz::scratch_folder() + "/entry.bin";
  // One reader for each way of reading serves every input, keeping its aligned buffer, as the
  // installer's reader serves every container it opens.
  static setup::InstallContainerReader readers[2];
  const std::string paths[2] = {input, "C:" + input};
  for (int way = 0; way < 2; ++way) {
    const std::string& path = paths[way];
    setup::InstallContainerReader& reader = readers[way];
    if (reader.Open(path) != S_OK) continue;
    if (reader.buffered_mode() != (path == input)) __builtin_trap();
    InflateEvery(reader, output, size);
    reader.Close();
  }
  return 0;
}
