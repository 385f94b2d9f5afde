/*
 * Makes one chosen read or write fail. Two process-wide counters, one for each direction, are
 * armed through norv::files and counted down by the should_fail calls; a lock in each keeps arming
 * and counting from mixing.
 */
#include "kernel/files/file_faults.h"

#include <mutex>

#include "kernel/files/path_map.h"
#include "norv/file_fault_test.h"
#include "win/errors.h"

namespace norv::platform {
namespace {

class Fault {
 public:
  void arm(int n, const std::string& folder) {
    std::lock_guard guard(lock_);
    remaining_ = n;
    folder_.clear();
    if (!folder.empty()) {
      DWORD error = ERROR_SUCCESS;
      if (auto host = to_host_path(folder, &error)) folder_ = host->lexically_normal();
    }
  }
  bool hits(const std::filesystem::path& file) {
    std::lock_guard guard(lock_);
    if (remaining_ <= 0 || !under_folder(file)) return false;
    // With n = 2 the first matching call leaves 1 and passes, the second reaches 0 and fails.
    // Later calls pass until the fault is armed again.
    return --remaining_ == 0;
  }

 private:
  bool under_folder(const std::filesystem::path& file) const {
    if (folder_.empty()) return true;
    const auto relative = file.lexically_normal().lexically_relative(folder_);
    // Compared by path text alone: for folder /a, /a/b gives "b" and matches, while /c gives
    // "../c" and does not.
    return !relative.empty() && *relative.begin() != "..";
  }
  std::mutex lock_;
  int remaining_ = 0;
  std::filesystem::path folder_;
};

Fault& write_fault() {
  static Fault fault;
  return fault;
}

Fault& read_fault() {
  static Fault fault;
  return fault;
}

}  // namespace

bool write_should_fail(const std::filesystem::path& file) { return write_fault().hits(file); }
bool read_should_fail(const std::filesystem::path& file) { return read_fault().hits(file); }

}  // namespace norv::platform

namespace norv::files {

void fail_nth_write(int n, const std::string& folder) { platform::write_fault().arm(n, folder); }
void fail_nth_read(int n, const std::string& folder) { platform::read_fault().arm(n, folder); }
void clear_file_faults() {
  // A count of 0 disarms, since hits() ignores counts that are not positive.
  fail_nth_write(0);
  fail_nth_read(0);
}

}  // namespace norv::files
