/*
 * Turns what a recording DC collected into metafile bytes, and into a file when one was named.
 * make_recording_dc reserves the temporary file and inserts the DC; close_recording_dc has the
 * sink finish, writes the bytes and removes the handle. copy_dib prepares bitmaps for the sinks.
 */
#include "gdi/metafile_recorder.h"

#include <cstring>

#include "gdi/metafile_common.h"
#include "win/file.h"
#include "win/kernel.h"

namespace norv::gdi {
namespace {

// Bigger bitmaps are refused rather than copied into a record.
constexpr std::uint64_t kMaxDibBytes = 256u << 20;

bool write_whole(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // CloseHandle stands first so that the file is closed even after a failed write.
  ok = CloseHandle(file) && ok;
  // This also fails for a size beyond a DWORD, which the cast above has cut.
  return ok && written == bytes.size();
}

}  // namespace

std::optional<MetafileSink::Dib> MetafileSink::copy_dib(const BITMAPINFO* info, UINT usage, const void* bits,
                                                        long long lines) {
  if (!info || !bits || usage != DIB_RGB_COLORS) return std::nullopt;
  auto shape = ::gdi::metafile::dib_shape(info->bmiHeader);
  if (!shape) return std::nullopt;
  // For a DIB of 100 rows, lines of -1 gives 100, 20 gives 20 and 500 gives 100.
  std::uint64_t rows = lines < 0 ? shape->rows : std::min<std::uint64_t>(static_cast<std::uint64_t>(lines), shape->rows);
  // The limit also keeps the DWORD cast below from losing bits.
  if (shape->stride * rows > kMaxDibBytes) return std::nullopt;
  Dib dib;
  const auto* header = reinterpret_cast<const std::uint8_t*>(info);
  // biHeight is copied unchanged, so it gives the whole height even when fewer rows are stored.
  dib.header.assign(header, header + shape->table);
  // The stored size of the image is that of the rows that follow it.
  auto size_image = static_cast<DWORD>(shape->stride * rows);
  if (info->bmiHeader.biCompression == BI_RGB)
    std::memcpy(dib.header.data() + offsetof(BITMAPINFOHEADER, biSizeImage), &size_image, 4);
  const auto* rows_at = static_cast<const std::uint8_t*>(bits);
  dib.bits.assign(rows_at, rows_at + shape->stride * rows);
  return dib;
}

// A recording deleted without being closed leaves no file behind: the temporary file goes with it.
RecordingDc::RecordingDc(std::unique_ptr<MetafileSink> sink, DWORD type, std::string target,
                         std::optional<norv::TemporaryFile> temporary)
    : DeviceContext(Device::display, false),
      sink_(std::move(sink)),
      type_(type),
      target_(std::move(target)),
      temporary_(std::move(temporary)) {}

std::optional<std::vector<std::uint8_t>> RecordingDc::close() {
  auto bytes = sink_->finish();
  if (!bytes || target_.empty()) return bytes;
  // write_whole has closed the temporary file before it replaces the target. temporary_ is set
  // here because make_recording_dc fills it whenever the target is not empty.
  if (!write_whole(temporary_->name(), *bytes) || FAILED(temporary_->replace(target_))) return std::nullopt;
  return bytes;
}

HDC make_recording_dc(std::unique_ptr<MetafileSink> sink, DWORD type, LPCSTR file_name) {
  std::string target = file_name ? file_name : "";
  std::optional<norv::TemporaryFile> temporary;
  if (!target.empty()) {
    temporary.emplace(target, "mf");
    if (temporary->name().empty()) return nullptr;
  }
  auto dc = std::make_shared<RecordingDc>(std::move(sink), type, std::move(target), std::move(temporary));
  return dc_insert(std::move(dc));
}

std::optional<std::vector<std::uint8_t>> close_recording_dc(HDC dc, DWORD type) {
  // Null for a handle of another kind. On a type mismatch the DC stays open.
  auto recorder = std::dynamic_pointer_cast<RecordingDc>(dc_get(dc));
  if (!recorder || recorder->object_type() != type) {
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  auto bytes = recorder->close();
  // The handle goes even when close() failed; `recorder` keeps the object alive until the return.
  DeleteDC(dc);
  return bytes;
}

}  // namespace norv::gdi
