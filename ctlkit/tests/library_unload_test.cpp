// The ctlkit2 library unloaded after its classes started with a look configuration on disk: the
// detach gives the configuration back while the library's own state still stands, whether the
// library goes at FreeLibrary or at the end of the process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ctlkit/control.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/file.h"
#include "win/module.h"

namespace {

std::string ServerPath() {
  std::string path = "C:" + (norv::test::bin_dir() / "ctlkit2.so").string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// Loads the library and makes and drops a button through its class factory, which starts the
// library's classes and so loads the configuration. Null when any step fails.
HMODULE LoadAndStartClasses() {
  HMODULE module = LoadLibraryA(ServerPath().c_str());
  if (module == nullptr) return nullptr;
  auto get_class_object = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  IClassFactory* factory = nullptr;
  if (get_class_object == nullptr ||
      get_class_object(CLSID_NorvButton, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK)
    return nullptr;
  IUnknown* button = nullptr;
  const HRESULT made = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&button));
  factory->Release();
  if (made != S_OK) return nullptr;
  button->Release();
  return module;
}

enum class Unload { kFreeLibrary, kProcessExit };

// Exit codes of the child that runs one case.
constexpr int kUnloaded = 0;
constexpr int kNotStarted = 3;
constexpr int kNotFreed = 4;

TEST(LibraryUnload, ReleasesTheLoadedLookConfigurationAtDetach) {
  const auto folder = norv::test::fresh_dir("unload");
  std::filesystem::create_directories(folder / "Config");
  std::ofstream(folder / "Config" / "XEng.cfg") << "lightpos.x=300\nlightpos.y=0\nlightpos.z=100\n";
  ASSERT_TRUE(SetCurrentDirectoryA(folder.string().c_str()));

  for (const Unload unload : {Unload::kFreeLibrary, Unload::kProcessExit}) {
    SCOPED_TRACE(unload == Unload::kFreeLibrary ? "FreeLibrary" : "process exit");
    // A child per case: the process exit must be a real one, and a fault in the detach ends
    // only the child.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      HMODULE module = LoadAndStartClasses();
      if (module == nullptr) _exit(kNotStarted);
      if (unload == Unload::kFreeLibrary) {
        if (!FreeLibrary(module)) _exit(kNotFreed);
        _exit(kUnloaded);
      }
      std::exit(kUnloaded);  // the exit handlers run, as at a program's return from main
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kUnloaded);
  }
}

}  // namespace
