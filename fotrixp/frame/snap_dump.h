// "snap.psr": the port data of an acquisition, kept for diagnosis when Ctrl and Shift are held as
// a snap starts. One record per pass, record k at k x 331,786: "SNAP", the transport's field
// status (u16), the bytes left in the field (u32, normally 0x51000), then the field's bytes as
// read. A failed write ends the dumping (the snap goes on); a failed acquisition deletes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "win/types.h"

namespace fotrixp {

class SnapDump {
 public:
  static constexpr char kFileName[] = "snap.psr";
  static constexpr long kRecordBytes = 331786;
  static constexpr std::size_t kMostChunk = 6144;

  SnapDump() = default;
  ~SnapDump() { close(); }
  SnapDump(const SnapDump&) = delete;
  SnapDump& operator=(const SnapDump&) = delete;

  // Creates the dump at `path`; false when it cannot be created.
  bool open(const std::string& path);
  bool active() const { return file_ != nullptr; }
  // Starts the record of pass `pass`.
  void begin_record(int pass, WORD field_status, std::uint32_t bytes_remaining);
  // Appends bytes of the field (in pieces of at most 6,144 bytes).
  void write(std::span<const BYTE> bytes);
  void close();
  // Closes and deletes the dump (the acquisition failed).
  void discard();

 private:
  bool put(const void* bytes, std::size_t count);

  std::FILE* file_ = nullptr;
  std::string path_;
};

}  // namespace fotrixp
