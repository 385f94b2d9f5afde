// A started program behind a process handle: waitable until it ends, then its exit code.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/sync/waitable.h"

namespace norv::platform {

class ProcessObject final : public Waitable {
 public:
  ProcessObject(pid_t pid, bool exited, DWORD exit_code) : pid_(pid), exited_(exited), exit_code_(exit_code) {}
  ~ProcessObject() override;
  const char* kind() const override { return "process"; }
  // Reaps the child when it has ended (with the wait lock held).
  bool is_ready(ThreadId thread) const override;
  bool is_polled() const override { return true; }

  pid_t pid() const { return pid_; }
  DWORD exit_code() const;  // STILL_ACTIVE while it runs
  void terminate(DWORD exit_code);

 private:
  pid_t pid_;
  mutable bool exited_;
  mutable bool code_forced_ = false;
  mutable DWORD exit_code_;
};

// The host program for a Windows program name: with a folder as given, else beside this
// program, in the current, system and Windows folders, then on PATH; "x.exe" also as "x". A
// program named in the system or Windows folder that is not there is looked for beside the
// layer's library, where the system's own programs lie.
std::optional<std::filesystem::path> find_program(std::string_view name, DWORD* error);

// Starts `program` with `arguments` (argument 0 included), or records the start when
// NORV_PROCESS_LOG is set. The program's environment (`environment`, else this process's) gets
// the layer's folder on LD_LIBRARY_PATH, so a program copied elsewhere still finds the layer.
// Null with errno-style *error on failure.
std::shared_ptr<ProcessObject> start_process(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments,
                                             const std::vector<std::string>* environment,
                                             const std::filesystem::path* folder, int* error);

}  // namespace norv::platform
