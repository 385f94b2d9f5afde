// What tests do to file reads and writes: make a chosen one fail, as a full disk or a damaged
// medium would, to reach the paths that handle it.
#pragma once

#include <string>

namespace norv::files {

// The n-th WriteFile from now (1: the next) on a file under `folder` (a Windows path; empty: on
// any file) fails with ERROR_DISK_FULL and writes nothing. Later writes go through again.
void fail_nth_write(int n, const std::string& folder = {});
// The n-th ReadFile from now on a file under `folder` fails with ERROR_CRC and reads nothing.
void fail_nth_read(int n, const std::string& folder = {});
// Drops both.
void clear_file_faults();

}  // namespace norv::files
