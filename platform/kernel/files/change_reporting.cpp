/*
 * Asks the kernel for the file system type behind a descriptor and compares it with a fixed list;
 * a failed query or an unlisted type answers false.
 */
#include "kernel/files/change_reporting.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace norv::platform {

bool file_system_reports_all_changes(int fd) {
  struct statfs info {};
  if (fstatfs(fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace norv::platform
