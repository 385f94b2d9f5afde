// Paging-file mappings on POSIX shared memory (named) or memfd (unnamed); mappings of open
// files on the file itself.
//
// Lifetime of a named object across processes: every process that holds it keeps a shared
// flock on its descriptor. The process that lets go last (its exclusive flock then succeeds)
// removes the name. A process that dies drops its flock with its descriptors, so a name whose
// object nobody holds any more is stale: the next CreateFileMappingA removes it and starts
// afresh. Creating, opening and letting go run under one lock file, so these steps never
// interleave between processes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/handle_table.h"
#include "kernel/files/file_object.h"
#include "kernel/sync/shared_object_name.h"
#include "norv/settings.h"
#include "win/filemap.h"

namespace norv::platform {
namespace {

DWORD error_from_errno(int code) {
  switch (code) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    case ENOMEM: case ENOSPC: case EFBIG: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
  }
}

// The machine-wide lock for the create / open / let-go steps, plus the process's own.
class NameLock {
 public:
  NameLock() : guard_(process_lock()) {
    static const auto* file = new std::string((settings::root() / "mappings.lock").string());
    fd_ = ::open(file->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~NameLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  NameLock(const NameLock&) = delete;
  NameLock& operator=(const NameLock&) = delete;

 private:
  static std::mutex& process_lock() {
    static auto* lock = new std::mutex;
    return *lock;
  }
  std::unique_lock<std::mutex> guard_;
  int fd_ = -1;
};

struct Section {
  int fd = -1;
  std::uint64_t size = 0;
  std::string shm_name;    // a named paging-file object: removed by the last process to let go
  std::string local_name;  // the key in this process's table of names; empty when unnamed

  Section() = default;
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  ~Section();
};

struct Registry {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<Section>> named;  // by shm name, in this process
  std::map<const void*, std::pair<std::shared_ptr<Section>, std::size_t>> views;
};

Registry& registry() {
  static auto* instance = new Registry;  // lives until exit: views may be unmapped late
  return *instance;
}

Section::~Section() {
  if (fd < 0) return;
  if (!local_name.empty()) {
    NameLock name_lock;
    {
      std::lock_guard guard(registry().lock);
      auto found = registry().named.find(local_name);
      if (found != registry().named.end() && found->second.expired()) registry().named.erase(found);
    }
    // Nobody else holds it: the name goes with us.
    if (!shm_name.empty() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::shm_unlink(shm_name.c_str());
  }
  ::close(fd);
}

class FileMapping final : public KernelObject {
 public:
  FileMapping(std::shared_ptr<Section> s, DWORD access) : section(std::move(s)), access(access) {}
  const char* kind() const override { return "file mapping"; }
  std::shared_ptr<Section> section;
  DWORD access;
};

// Opens (create: or makes) the named object; nullptr with *error on failure.
std::shared_ptr<Section> open_named(const std::string& shm_name, bool create, std::uint64_t size, bool* existed,
                                    DWORD* error) {
  NameLock name_lock;
  {
    std::lock_guard guard(registry().lock);
    if (auto found = registry().named.find(shm_name); found != registry().named.end())
      if (auto live = found->second.lock()) {
        *existed = true;
        return live;
      }
  }
  auto section = std::make_shared<Section>();
  section->shm_name = shm_name;
  section->local_name = shm_name;
  int fd = ::shm_open(shm_name.c_str(), O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Left behind by processes that ended without letting go.
    ::shm_unlink(shm_name.c_str());
    ::close(fd);
    fd = -1;
  }
  *existed = fd >= 0;
  if (fd < 0) {
    if (!create) {
      *error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    fd = ::shm_open(shm_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      *error = error_from_errno(errno);
      if (fd >= 0) {
        ::shm_unlink(shm_name.c_str());
        ::close(fd);
      }
      return nullptr;
    }
  }
  ::flock(fd, LOCK_SH);
  struct stat info {};
  ::fstat(fd, &info);
  section->fd = fd;
  section->size = static_cast<std::uint64_t>(info.st_size);
  std::lock_guard guard(registry().lock);
  registry().named[shm_name] = section;
  return section;
}

HANDLE fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// A section over an open file. The file grows to `size` when the mapping is writable; a size of
// 0 means the file's own. The section keeps its own descriptor, so it outlives the file handle.
std::shared_ptr<Section> file_section(const FileObject& file, DWORD page, std::uint64_t size, DWORD* error) {
  if (!file.can_read || (page == PAGE_READWRITE && !file.can_write)) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) {
    *error = error_from_errno(errno);
    return nullptr;
  }
  auto file_size = static_cast<std::uint64_t>(info.st_size);
  if (size == 0) {
    if (file_size == 0) {
      *error = ERROR_FILE_INVALID;  // nothing to map
      return nullptr;
    }
    size = file_size;
  } else if (size > file_size) {
    if (page != PAGE_READWRITE) {
      *error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    if (::ftruncate(file.fd, static_cast<off_t>(size)) != 0) {
      *error = ERROR_DISK_FULL;
      return nullptr;
    }
  }
  int fd = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    *error = error_from_errno(errno);
    return nullptr;
  }
  auto section = std::make_shared<Section>();
  section->fd = fd;
  section->size = size;
  return section;
}

// A file section under a name: one per name in this process (other processes map the file).
HANDLE name_file_section(std::shared_ptr<Section> section, const std::string& key, DWORD access) {
  {
    NameLock name_lock;
    std::lock_guard guard(registry().lock);
    if (auto found = registry().named.find(key); found != registry().named.end())
      if (auto live = found->second.lock()) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle_insert(std::make_shared<FileMapping>(std::move(live), access));
      }
    section->local_name = key;
    registry().named[key] = section;
  }
  SetLastError(ERROR_SUCCESS);
  return handle_insert(std::make_shared<FileMapping>(std::move(section), access));
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES /*attributes*/, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCSTR name) {
  DWORD page = protect & 0xFF;
  if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY) return fail(ERROR_INVALID_PARAMETER);
  std::uint64_t size = (std::uint64_t(size_high) << 32) | size_low;
  DWORD access = page == PAGE_READWRITE ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ | FILE_MAP_COPY;
  if (file != INVALID_HANDLE_VALUE) {
    auto object = handle_get<FileObject>(file);
    if (!object) return nullptr;
    DWORD error = ERROR_SUCCESS;
    auto section = file_section(*object, page, size, &error);
    if (!section) return fail(error);
    if (name && *name) return name_file_section(std::move(section), shared_object_name("norv-map", name), access);
    SetLastError(ERROR_SUCCESS);
    return handle_insert(std::make_shared<FileMapping>(std::move(section), access));
  }
  if (size == 0) return fail(ERROR_INVALID_PARAMETER);
  if (!name || !*name) {
    int fd = ::memfd_create("norv-mapping", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      DWORD error = error_from_errno(errno);
      if (fd >= 0) ::close(fd);
      return fail(error);
    }
    auto section = std::make_shared<Section>();
    section->fd = fd;
    section->size = size;
    SetLastError(ERROR_SUCCESS);
    return handle_insert(std::make_shared<FileMapping>(std::move(section), access));
  }
  bool existed = false;
  DWORD error = ERROR_SUCCESS;
  auto section = open_named(shared_object_name("norv-map", name), true, size, &existed, &error);
  if (!section) return fail(error);
  HANDLE handle = handle_insert(std::make_shared<FileMapping>(std::move(section), access));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenFileMappingA(DWORD access, BOOL /*inherit*/, LPCSTR name) {
  if (!name || !*name) return fail(ERROR_INVALID_PARAMETER);
  bool existed = false;
  DWORD error = ERROR_SUCCESS;
  auto section = open_named(shared_object_name("norv-map", name), false, 0, &existed, &error);
  if (!section) return fail(error);
  return handle_insert(std::make_shared<FileMapping>(std::move(section), access));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes) {
  auto object = handle_get<FileMapping>(mapping);
  if (!object) return nullptr;
  bool want_write = (access & FILE_MAP_WRITE) != 0;
  bool copy = (access & FILE_MAP_COPY) != 0 && !want_write;
  if (want_write && !(object->access & FILE_MAP_WRITE)) return fail(ERROR_ACCESS_DENIED);
  std::uint64_t offset = (std::uint64_t(offset_high) << 32) | offset_low;
  if (offset % FILE_MAPPING_GRANULARITY != 0) return fail(ERROR_MAPPED_ALIGNMENT);
  const Section& section = *object->section;
  if (offset > section.size) return fail(ERROR_ACCESS_DENIED);
  std::uint64_t length = bytes ? bytes : section.size - offset;
  if (length == 0 || offset + length > section.size) return fail(ERROR_ACCESS_DENIED);
  int protection = PROT_READ | (want_write || copy ? PROT_WRITE : 0);
  void* view = ::mmap(nullptr, length, protection, copy ? MAP_PRIVATE : MAP_SHARED, section.fd,
                      static_cast<off_t>(offset));
  if (view == MAP_FAILED) return fail(error_from_errno(errno));
  std::lock_guard guard(registry().lock);
  registry().views[view] = {object->section, static_cast<std::size_t>(length)};
  return view;
}

BOOL UnmapViewOfFile(LPCVOID address) {
  std::shared_ptr<Section> section;  // let go outside the registry's lock
  {
    std::lock_guard guard(registry().lock);
    auto found = registry().views.find(address);
    if (found == registry().views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    ::munmap(const_cast<void*>(address), found->second.second);
    section = std::move(found->second.first);
    registry().views.erase(found);
  }
  return TRUE;
}
