#include "pixvert/core/format_base/translator_checks.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pixvert/pixel_format.h"
#include "win/debug.h"

namespace pixvert {

namespace {

constexpr std::size_t kReasonSize = 256;
thread_local char lastRefusal[kReasonSize] = {};
thread_local char lastDamage[kReasonSize] = {};

}  // namespace

HRESULT refuse(HRESULT code, const char* file, const char* reasonFormat, ...) {
  char reason[kReasonSize];
  va_list args;
  va_start(args, reasonFormat);
  std::vsnprintf(reason, sizeof reason, reasonFormat, args);
  va_end(args);
  set_refusal(reason);
  char line[600];
  std::snprintf(line, sizeof line, "%s: %s\n", file != nullptr ? file : "(stream)", reason);
  OutputDebugStringA(line);
  return code;
}

const char* last_refusal() { return lastRefusal; }
void clear_refusal() {
  lastRefusal[0] = '\0';
  lastDamage[0] = '\0';
}
void set_refusal(const char* reason) { std::snprintf(lastRefusal, sizeof lastRefusal, "%s", reason); }

HRESULT refuse_for_library(HRESULT code, const char* file, const char* library, const char* message) {
  const char* text = message != nullptr ? message : "";
  const std::size_t named = std::strlen(library);
  if (std::strncmp(text, library, named) == 0 && text[named] == ' ') text += named + 1;
  return refuse(code, file, "%s %s", library, text);
}

void note_library_warning(const char* file, const char* library, const char* message) {
  char line[600];
  std::snprintf(line, sizeof line, "%s: %s warning: %s\n", file != nullptr ? file : "(stream)", library,
                message != nullptr ? message : "");
  OutputDebugStringA(line);
}

void note_damage(const char* file, const char* library, const char* message) {
  const char* text = message != nullptr ? message : "";
  const std::size_t named = std::strlen(library);
  if (std::strncmp(text, library, named) == 0 && text[named] == ' ') text += named + 1;
  std::snprintf(lastDamage, sizeof lastDamage, "%s %s", library, text);
  char line[600];
  std::snprintf(line, sizeof line, "%s: loaded as far as it goes: %s\n", file != nullptr ? file : "(stream)", lastDamage);
  OutputDebugStringA(line);
}

const char* last_damage() { return lastDamage; }

bool picture_size_acceptable(const char* file, std::int64_t width, std::int64_t height,
                             std::uint32_t pixelFormat, std::uint32_t convertedFormat) {
  if (width <= 0 || height <= 0 || width > kLargestPictureSide || height > kLargestPictureSide) {
    refuse(E_FAIL, file, "picture of %lld x %lld pixels", static_cast<long long>(width),
           static_cast<long long>(height));
    return false;
  }
  auto bytes_in = [&](std::uint32_t format) {
    return std::uint64_t{GetImageBytesForFormat(format, static_cast<std::int32_t>(width))} *
           static_cast<std::uint64_t>(height);
  };
  const std::uint64_t bytes = bytes_in(pixelFormat);
  if (pixel_format_traits(pixelFormat) == nullptr || bytes > kLargestPictureBytes) {
    refuse(E_FAIL, file, "picture of %lld x %lld pixels in format 0x%x needs %llu bytes",
           static_cast<long long>(width), static_cast<long long>(height), pixelFormat,
           static_cast<unsigned long long>(bytes));
    return false;
  }
  if (convertedFormat == pixelFormat || pixel_format_traits(convertedFormat) == nullptr) return true;
  const std::uint64_t both = bytes + bytes_in(convertedFormat);
  if (both > kLargestPictureBytes) {
    refuse(E_FAIL, file, "picture of %lld x %lld pixels in format 0x%x converted to 0x%x needs %llu bytes",
           static_cast<long long>(width), static_cast<long long>(height), pixelFormat, convertedFormat,
           static_cast<unsigned long long>(both));
    return false;
  }
  return true;
}

bool declared_size_plausible(const char* file, std::uint64_t decodedBytes,
                             std::uint64_t storedBytes, std::uint64_t bestRatio) {
  if (storedBytes == 0 || decodedBytes / storedBytes > bestRatio) {
    refuse(E_FAIL, file, "%llu bytes of data cannot hold a picture of %llu bytes",
           static_cast<unsigned long long>(storedBytes), static_cast<unsigned long long>(decodedBytes));
    return false;
  }
  return true;
}

HRESULT ExactReader::read(void* buffer, DWORD count) {
  DWORD done = count;
  const HRESULT hr = stream_->Read(buffer, &done);
  if (FAILED(hr)) return hr;
  return done == count ? S_OK : E_FAIL;
}

HRESULT ExactReader::read_byte(BYTE* value) { return stream_->ReadByte(value) == S_OK ? S_OK : E_FAIL; }
HRESULT ExactReader::read_word(WORD* value) { return stream_->ReadWord(value) == S_OK ? S_OK : E_FAIL; }
HRESULT ExactReader::read_long(DWORD* value) { return stream_->ReadLong(value) == S_OK ? S_OK : E_FAIL; }

BoundedRowWriter::BoundedRowWriter(std::span<BYTE> bits, std::size_t stride, std::size_t rowBytes,
                                   std::size_t rows)
    : bits_(bits), stride_(stride), rowBytes_(rowBytes), rows_(rows) {
  // Rows that would not fit the memory given are not offered.
  if (rowBytes_ > stride_) rowBytes_ = stride_;
  if (stride_ == 0) {
    rows_ = 0;
  } else if (rows_ > 0 && (rows_ - 1) * stride_ + rowBytes_ > bits_.size()) {
    rows_ = bits_.size() < rowBytes_ ? 0 : (bits_.size() - rowBytes_) / stride_ + 1;
  }
}

bool BoundedRowWriter::run(BYTE value, std::size_t count) {
  if (!room(count)) return false;
  std::memset(at(), value, count);
  column_ += count;
  return true;
}

bool BoundedRowWriter::copy(std::span<const BYTE> bytes) {
  if (!room(bytes.size())) return false;
  if (!bytes.empty()) std::memcpy(at(), bytes.data(), bytes.size());
  column_ += bytes.size();
  return true;
}

bool BoundedRowWriter::skip(std::size_t bytes) {
  if (!room(bytes)) return false;
  column_ += bytes;
  return true;
}

bool BoundedRowWriter::next_row() {
  if (row_ >= rows_) return false;
  ++row_;
  column_ = 0;
  return true;
}

bool BoundedRowWriter::move(std::size_t right, std::size_t down) {
  if (row_ >= rows_ || down >= rows_ - row_ || right > rowBytes_ - column_) return false;
  row_ += down;
  column_ += right;
  return true;
}

}  // namespace pixvert
