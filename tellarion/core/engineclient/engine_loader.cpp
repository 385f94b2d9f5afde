/*
 * Builds the engine's library path and option string, creates the COM object from that library,
 * and guards the start with a named mutex. The registry is used only when the library does not
 * load. EngineStartLock remembers whether it owns the mutex, so that Release matches a successful
 * wait.
 */
#include "engineclient/engine_loader.h"

#include "tellarion/show_object.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/module.h"
#include "win/unknown.h"
#include "win/wait.h"

namespace tellarion {

HRESULT CreateObjectFromLibrary(const char* library_path, REFCLSID clsid, REFIID iid, void** object,
                                HMODULE* module) {
  *module = nullptr;
  *object = nullptr;
  // From here on *module is set even if a later step fails, so the caller can tell that the
  // library was loaded.
  HMODULE library = LoadLibraryA(library_path);
  if (library == nullptr) return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
  *module = library;
  auto get_class_object = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(library, "DllGetClassObject"));
  if (get_class_object == nullptr) {
    // A library without the export never counts as success, even when the system kept no error.
    DWORD error = GetLastError();
    return error != 0 ? HRESULT_FROM_WIN32(error) : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  }
  IClassFactory* factory = nullptr;
  HRESULT result = get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(result)) return result;
  if (factory == nullptr) return E_FAIL;
  result = factory->CreateInstance(nullptr, iid, object);
  factory->Release();
  return result;
}

// A quoted "C:\Show" with suffix 1 becomes C:\Show\vireo1.DLL. An empty folder gives the bare file
// name. On false *path is unchanged.
bool EngineLibraryPath(const std::string& program_folder, const std::string& local_suffix, std::string* path) {
  std::string folder = program_folder;
  if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
  if (!folder.empty() && folder.back() == '"') folder.pop_back();
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  std::string full = folder + "vireo" + local_suffix + ".DLL";
  if (full.size() > kMaxFileText) return false;
  *path = full;
  return true;
}

std::string EngineOptions(const std::string& local_suffix) {
  std::string options = "/ver=1.001";
  if (!local_suffix.empty()) options += " /lds=\"" + local_suffix + "\"";
  return options;
}

EngineStartLock::EngineStartLock(const char* name) : mutex_(CreateMutexA(nullptr, FALSE, name)) {}

EngineStartLock::~EngineStartLock() {
  Release();
}

bool EngineStartLock::Take(DWORD wait_ms) {
  // Win32 counts repeated waits by the owning thread, while Release gives back just one, so an
  // owned lock must not wait again.
  if (owned_) return true;
  DWORD outcome = !mutex_.valid() ? WAIT_FAILED : WaitForSingleObject(mutex_.get(), wait_ms);
  if (outcome == WAIT_TIMEOUT) return false;
  // An abandoned mutex, left by a thread that ended while holding it, still passes to the waiter
  // and must be released.
  owned_ = outcome == WAIT_OBJECT_0 || outcome == WAIT_ABANDONED;
  return true;
}

void EngineStartLock::Release() {
  if (owned_) ReleaseMutex(mutex_.get());
  owned_ = false;
}

}  // namespace tellarion
