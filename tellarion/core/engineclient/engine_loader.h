// Finding and creating the engine: by file name from the program folder first, through the
// registry only when that file cannot be loaded; the option string that tells the engine which
// library build it is; the cross-process start-up mutex with a bounded wait.
#pragma once

#include <string>

#include "norv/owned_handle.h"
#include "win/guid.h"
#include "win/types.h"

namespace tellarion {

// Creates a COM object straight from a library file. A library that loads is never freed and is
// not retried through the registry, whatever its export answers.
HRESULT CreateObjectFromLibrary(const char* library_path, REFCLSID clsid, REFIID iid, void** object,
                                HMODULE* module);

// The program folder (a leading double quote skipped), a backslash, "vireo", the local suffix and
// ".DLL"; false for a path too long to name a file.
bool EngineLibraryPath(const std::string& program_folder, const std::string& local_suffix, std::string* path);

// "/ver=1.001", and with a local suffix a blank and /lds="suffix".
std::string EngineOptions(const std::string& local_suffix);

// Holds "MutexVireo" between taking it and releasing it. A wait that fails outright (no mutex)
// goes on without owning it, so nothing is released later.
class EngineStartLock {
 public:
  static constexpr DWORD kWaitMs = 30000;
  explicit EngineStartLock(const char* name = "MutexVireo");
  ~EngineStartLock();
  EngineStartLock(const EngineStartLock&) = delete;
  EngineStartLock& operator=(const EngineStartLock&) = delete;

  // False only on a time-out.
  bool Take(DWORD wait_ms = kWaitMs);
  void Release();
  bool owned() const { return owned_; }

 private:
  norv::OwnedHandle mutex_;
  bool owned_ = false;
};

}  // namespace tellarion
