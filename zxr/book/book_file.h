// The two sets of file routines of an image book: the C runtime's calls, and the unbuffered
// reader (read-only). Each keeps the one file it has open.
#pragma once

#include <memory>

#include "unbuffered_reader.h"
#include "zxr/image_book.h"

namespace zxr {

class ImageBookCrtFile final : public IImageBookFile {
 public:
  ImageBookCrtFile() = default;
  ~ImageBookCrtFile() { Close(); }
  LONG_PTR Open(const char* path, int flags) override;
  void Close() override;
  LONG Seek(LONG offset, int origin) override;
  LONG Read(void* buffer, LONG count) override;
  LONG Write(const void* buffer, LONG count) override;

 private:
  int fd_ = 0;  // 0: none open
};

class ImageBookDiskFile final : public IImageBookFile {
 public:
  ImageBookDiskFile() = default;
  ~ImageBookDiskFile() = default;
  // The flags are not used: the reader always reads unbuffered and sequentially.
  LONG_PTR Open(const char* path, int flags) override;
  void Close() override;
  LONG Seek(LONG offset, int origin) override;
  LONG Read(void* buffer, LONG count) override;
  // Read-only: writes nothing.
  LONG Write(const void* buffer, LONG count) override;

 private:
  std::unique_ptr<UnbufferedReader> reader_;
};

}  // namespace zxr
