/*
 * Writes each pass of an acquisition into its own fixed slot of a diagnostic file. After open,
 * begin_record seeks to the slot and writes its 10-byte header, and write appends the field's
 * bytes. A failed seek or write closes the file, which turns later records and writes into no-ops.
 */
#include "frame/snap_dump.h"

#include <algorithm>
#include <cstring>

namespace fotrixp {

bool SnapDump::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  path_ = path;
  return true;
}

bool SnapDump::put(const void* bytes, std::size_t count) {
  if (!file_) return false;
  if (std::fwrite(bytes, 1, count, file_) == count) return true;
  // The snap goes on without its dump.
  close();
  return false;
}

void SnapDump::begin_record(int pass, WORD field_status, std::uint32_t bytes_remaining) {
  if (!file_) return;
  if (std::fseek(file_, long(pass) * kRecordBytes, SEEK_SET) != 0) {
    close();
    return;
  }
  BYTE header[10];
  std::memcpy(header, "SNAP", 4);
  header[4] = BYTE(field_status);
  header[5] = BYTE(field_status >> 8);
  // Low byte first: 0x51000 is stored as 00 10 05 00.
  for (int i = 0; i < 4; ++i) header[6 + i] = BYTE(bytes_remaining >> (8 * i));
  put(header, sizeof header);
}

void SnapDump::write(std::span<const BYTE> bytes) {
  while (!bytes.empty() && file_) {
    const std::size_t chunk = std::min(bytes.size(), kMostChunk);
    if (!put(bytes.data(), chunk)) return;
    bytes = bytes.subspan(chunk);
  }
}

void SnapDump::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void SnapDump::discard() {
  // An open file cannot be removed on Windows. The path outlives close(), so a dump that a failed
  // write ended is still deleted.
  close();
  if (!path_.empty()) std::remove(path_.c_str());
  path_.clear();
}

}  // namespace fotrixp
