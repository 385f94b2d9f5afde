/*
 * Carries an image book's file calls to the C runtime or to the unbuffered reader, each object
 * holding one open file. With none open, a seek gives -1 and a transfer gives 0. A failed runtime
 * read or write also gives 0, so callers notice it by comparing the count with what they asked
 * for.
 */
#include "book_file.h"

#include "win/crt.h"

namespace zxr {

LONG_PTR ImageBookCrtFile::Open(const char* path, int flags) {
  // The file already open is closed first, so a failed open leaves none open.
  Close();
  const int fd = _open(path, flags);
  if (fd < 0) return -1;
  fd_ = fd;
  return fd;
}

void ImageBookCrtFile::Close() {
  if (fd_ != 0) _close(fd_);
  fd_ = 0;
}

LONG ImageBookCrtFile::Seek(LONG offset, int origin) { return fd_ == 0 ? -1 : _lseek(fd_, offset, origin); }

LONG ImageBookCrtFile::Read(void* buffer, LONG count) {
  if (fd_ == 0 || count < 0) return 0;
  const int n = _read(fd_, buffer, static_cast<unsigned>(count));
  return n < 0 ? 0 : n;
}

LONG ImageBookCrtFile::Write(const void* buffer, LONG count) {
  if (fd_ == 0 || count < 0) return 0;
  const int n = _write(fd_, buffer, static_cast<unsigned>(count));
  return n < 0 ? 0 : n;
}

LONG_PTR ImageBookDiskFile::Open(const char* path, int) {
  reader_ = UnbufferedReader::open(path);
  return reader_ ? reinterpret_cast<LONG_PTR>(reader_.get()) : -1;
}

void ImageBookDiskFile::Close() { reader_.reset(); }

LONG ImageBookDiskFile::Seek(LONG offset, int origin) {
  return reader_ ? static_cast<LONG>(reader_->seek(offset, origin)) : -1;
}

LONG ImageBookDiskFile::Read(void* buffer, LONG count) {
  if (!reader_ || count < 0) return 0;
  return static_cast<LONG>(reader_->read(buffer, static_cast<std::uint32_t>(count)));
}

LONG ImageBookDiskFile::Write(const void*, LONG) { return 0; }

}  // namespace zxr
