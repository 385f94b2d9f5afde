// Recording DCs: the DCs CreateMetaFileA and CreateEnhMetaFileA hand out. They draw nothing;
// the calls that a metafile records pass to the DC's sink, which writes the records of its
// metafile kind. Closing the DC ends the recording, writes the file when one was named
// (through a temporary file beside it and a rename) and yields the bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "norv/temporary_file.h"

namespace norv::gdi {

class MetafileSink {
 public:
  virtual ~MetafileSink() = default;
  // Each answers false when the call cannot be recorded (a value the format cannot hold).
  virtual bool set_map_mode(int mode) = 0;
  virtual bool set_window_ext(int x, int y) = 0;
  virtual bool set_window_org(int x, int y) = 0;
  virtual bool set_viewport_ext(int x, int y) = 0;
  virtual bool set_viewport_org(int x, int y) = 0;
  // The DIB's header, colour table and rows as they are to be stored.
  struct Dib {
    std::vector<std::uint8_t> header;  // header and colour table
    std::vector<std::uint8_t> bits;
  };
  virtual bool stretch_dib(const DeviceContext& dc, RECT dst, RECT src, const Dib& dib, DWORD rop) = 0;
  virtual bool dib_to_device(const DeviceContext& dc, POINT dst, SIZE size, POINT src, UINT start, UINT lines,
                             const Dib& dib) = 0;
  // The finished metafile's bytes; nothing when it cannot be made.
  virtual std::optional<std::vector<std::uint8_t>> finish() = 0;

  // Copies a DIB for a record: `lines` rows from `bits` (all rows when negative). Nothing for
  // a header the recorder does not store (only uncompressed DIBs with RGB colour tables).
  static std::optional<Dib> copy_dib(const BITMAPINFO* info, UINT usage, const void* bits, long long lines = -1);
};

class RecordingDc final : public DeviceContext {
 public:
  RecordingDc(std::unique_ptr<MetafileSink> sink, DWORD type, std::string target,
              std::optional<norv::TemporaryFile> temporary);
  DWORD object_type() const override { return type_; }
  Surface surface() override { return {}; }
  MetafileSink* recording() override { return sink_.get(); }

  // Ends the recording: the bytes, written to the named file first when there is one.
  std::optional<std::vector<std::uint8_t>> close();

 private:
  std::unique_ptr<MetafileSink> sink_;
  DWORD type_;
  std::string target_;
  std::optional<norv::TemporaryFile> temporary_;  // with a target only
};

// Makes the DC: with a file name, reserves a temporary file beside it (nullptr when that
// cannot be made, as when the folder is missing or read-only).
HDC make_recording_dc(std::unique_ptr<MetafileSink> sink, DWORD type, LPCSTR file_name);
// Closes a recording DC of the type and removes its handle.
std::optional<std::vector<std::uint8_t>> close_recording_dc(HDC dc, DWORD type);

}  // namespace norv::gdi
