// norv::TemporaryFile for a file named by its host path: a save that works below the drive
// letters (a program's own files under NORV_ROOT, a content tool's output) writes a file of this
// kind beside its target and renames it into place only when the whole file is written; every
// other ending removes it and keeps the old file.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <utility>

namespace norv {

class HostTemporaryFile {
 public:
  // Creates a new, empty file beside `target` under a hidden name no other save can have chosen
  // (its permissions those of a new file). path() is empty, and errno says why, when none could be made.
  explicit HostTemporaryFile(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    // Asked once: the name needs to differ from other processes' only most of the time, since the
    // file is made only where no file has its name (the counter moves on at every attempt). The
    // salt stands for a process that had the same number before; a source of entropy costs
    // microseconds to make, more than the save of a small file.
    static const pid_t process = ::getpid();
    static const unsigned salt = std::random_device{}() % 100000;
    for (int attempt = 0; attempt < 64; ++attempt) {
      // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain of + that starts with a literal.
      std::string leaf = ".";
      leaf += target.filename().string();
      leaf += '.';
      leaf += std::to_string(process);
      leaf += '-';
      leaf += std::to_string(counter++);
      leaf += '-';
      leaf += std::to_string(salt);
      leaf += ".tmp";
      const std::filesystem::path name = target.parent_path() / leaf;
      descriptor_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor_ >= 0) {
        path_ = name;
        return;
      }
      if (errno != EEXIST) return;
    }
    errno = EEXIST;
  }
  ~HostTemporaryFile() { discard(); }
  HostTemporaryFile(const HostTemporaryFile&) = delete;
  HostTemporaryFile& operator=(const HostTemporaryFile&) = delete;
  HostTemporaryFile(HostTemporaryFile&& other) noexcept
      : path_(std::exchange(other.path_, std::filesystem::path())),
        descriptor_(std::exchange(other.descriptor_, -1)),
        kept_(std::exchange(other.kept_, false)) {}
  HostTemporaryFile& operator=(HostTemporaryFile&& other) noexcept {
    if (this != &other) {
      discard();
      path_ = std::exchange(other.path_, std::filesystem::path());
      descriptor_ = std::exchange(other.descriptor_, -1);
      kept_ = std::exchange(other.kept_, false);
    }
    return *this;
  }

  const std::filesystem::path& path() const { return path_; }
  // The file opened for reading and writing, for a writer that takes a descriptor; it then
  // belongs to the caller. -1 when there is none or it was taken already.
  int take_descriptor() { return std::exchange(descriptor_, -1); }

  // Puts the file in the target's place. False when it could not: the target is as it was, errno
  // says why, and the temporary file is still removed in the end.
  bool replace(const std::filesystem::path& target) {
    close_descriptor();
    if (path_.empty() || kept_) {
      errno = EINVAL;
      return false;
    }
    std::error_code error;
    std::filesystem::rename(path_, target, error);
    if (error) {
      errno = error.value();
      return false;
    }
    kept_ = true;
    return true;
  }
  // As replace, but only where no file has the target's name yet (errno EEXIST when one has).
  bool place_new(const std::filesystem::path& target) {
    close_descriptor();
    if (path_.empty() || kept_) {
      errno = EINVAL;
      return false;
    }
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) return false;
    kept_ = true;
    return true;
  }
  // Leaves the file where it is for a later step to put in place.
  void keep() {
    close_descriptor();
    kept_ = true;
  }
  // Removes the temporary file now: the save is given up and the target stays as it was. errno
  // stays what the failed save set.
  void discard() {
    const int error = errno;
    close_descriptor();
    if (!path_.empty() && !kept_) ::unlink(path_.c_str());
    path_.clear();
    kept_ = false;
    errno = error;
  }

 private:
  void close_descriptor() {
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
  }

  std::filesystem::path path_;
  int descriptor_ = -1;
  bool kept_ = false;
};

}  // namespace norv
