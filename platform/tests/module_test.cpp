// Modules: loading by Windows name, the search order, DllMain attach and detach in their
// place between static construction and destruction, built-in modules with hideable exports.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "norv/builtin_modules.h"
#include "norv/settings.h"
#include "norv/test_support.h"
#include "win/errors.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

// Loads probe libraries and built-in modules through the Win32 loader calls and checks handles,
// names and errors. The probes leave lines in debug.log under the settings root, which debug_log
// reads afresh on each call, a missing file giving an empty string. Tests compare the whole log,
// so they need it empty at their start and see the exact order of construction, attach, detach and
// destruction. Loads are counted, so a successful LoadLibraryA is paired with a FreeLibrary.
std::string debug_log() {
  std::ifstream in(norv::settings::root() / "debug.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using ProbeAnswerFunction = int (*)();

TEST(Modules, DllNameLoadsTheSharedObjectBesideTheCaller) {
  HMODULE module = LoadLibraryA("DLLMAIN_PROBE.DLL");
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(debug_log(), "construct\nattach\n");
  auto answer = reinterpret_cast<ProbeAnswerFunction>(GetProcAddress(module, "ProbeAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "Missing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // Loaded modules are found whatever the case of the name, and with or without its ending.
  EXPECT_EQ(GetModuleHandleA("dllmain_probe.dll"), module);
  EXPECT_EQ(GetModuleHandleA("DllMain_Probe"), module);
  char name[MAX_PATH];
  DWORD length = GetModuleFileNameA(module, name, sizeof name);
  // The reported name is that of the file really loaded, with a drive put in front and the slashes
  // turned: /x/tests/dllmain_probe.so becomes C:\x\tests\dllmain_probe.so.
  std::string expected = "C:" + (norv::test::bin_dir().parent_path() / "tests" / "dllmain_probe.so").string();
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(std::string(name, length), expected);

  // Loaded twice: one handle, and only the second FreeLibrary unloads it.
  EXPECT_EQ(LoadLibraryA("dllmain_probe"), module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(debug_log(), "construct\nattach\n");
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(debug_log(), "construct\nattach\ndetach at unload\ndestroy\n");
  EXPECT_EQ(GetModuleHandleA("dllmain_probe.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // A new load constructs and attaches again.
  module = LoadLibraryA("dllmain_probe.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(debug_log(), "construct\nattach\ndetach at unload\ndestroy\nconstruct\nattach\n");
  FreeLibrary(module);
}

TEST(Modules, DetachAtExitComesBeforeStaticDestruction) {
  // The detach under test happens while a process exits, so a forked child does the loading and
  // exiting. Its log lines go to the file the parent reads, which is complete once waitpid has
  // returned.
  pid_t child = fork();
  if (child == 0) {
    // Status 3 tells a failed load from a normal end, and _exit leaves without running the exit
    // handlers.
    if (!LoadLibraryA("dllmain_probe.dll")) _exit(3);
    std::exit(0);  // runs the exit handlers, as a program's return from main does
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(debug_log(), "construct\nattach\ndetach at exit\ndestroy\n");
}

TEST(Modules, LoadFailures) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("no_such_library.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryA("dllmain_refuse.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  // The refused library's detach is the one line logged, and the failed load leaves no module to
  // be found by name.
  EXPECT_EQ(debug_log(), "refused library detached\n");
  EXPECT_EQ(GetModuleHandleA("dllmain_refuse.dll"), nullptr);
  // A file that is not a library.
  auto folder = norv::test::fresh_dir("junk");
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before the load reads it. JUNK.DLL must be matched to junk.so, or the error would be that of a
  // module not found.
  std::ofstream(folder / "junk.so") << "not a library";
  std::string path = "C:" + (folder / "JUNK.DLL").string();
  EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

TEST(Modules, FullPathsAndRegisteredFolders) {
  auto folder = norv::test::fresh_dir("Modules");
  std::filesystem::copy_file(norv::test::bin_dir().parent_path() / "tests" / "dllmain_probe.so",
                             folder / "Relocated.so");
  std::string windows_folder = "C:" + folder.string();
  for (char& c : windows_folder) c = c == '/' ? '\\' : c;
  EXPECT_EQ(LoadLibraryA("relocated.dll"), nullptr);  // not beside us, not registered yet

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Modules", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // Path is a list of folders parted by semicolons. The module is in the second one, so a first
  // folder without it must not end the search.
  std::string list = "C:\\nowhere;" + windows_folder;
  // The size of a REG_SZ value includes the terminator, hence the + 1.
  ASSERT_EQ(RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(list.c_str()),
                           static_cast<DWORD>(list.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The same name failed before the value was written, so the folders are looked up at the load
  // and the earlier failure is not remembered.
  HMODULE module = LoadLibraryA("relocated.dll");
  ASSERT_NE(module, nullptr);
  // The full path, in another case, leads to the module already loaded. Its count is now 2, which
  // the two FreeLibrary calls below undo.
  EXPECT_EQ(LoadLibraryA((windows_folder + "\\RELOCATED.DLL").c_str()), module);
  FreeLibrary(module);
  FreeLibrary(module);
}

TEST(Modules, RelativePathsAreReportedInFull) {
  auto folder = norv::test::fresh_dir("relative");
  std::filesystem::copy_file(norv::test::bin_dir().parent_path() / "tests" / "dllmain_probe.so", folder / "Relocated.so");
  // The load below names its file relative to this folder. The working directory is a setting of
  // the whole process.
  std::filesystem::current_path(folder.parent_path());
  HMODULE module = LoadLibraryA("relative\\relocated.dll");
  ASSERT_NE(module, nullptr);
  char name[MAX_PATH];
  DWORD length = GetModuleFileNameA(module, name, sizeof name);
  std::string expected = "C:" + (folder / "Relocated.so").string();
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(std::string(name, length), expected);
  FreeLibrary(module);
}

TEST(Modules, ProgramModuleAndShortBuffers) {
  HMODULE program = GetModuleHandleA(nullptr);
  ASSERT_NE(program, nullptr);
  char name[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(GetModuleFileNameA(program, name, sizeof name), length);
  EXPECT_TRUE(std::string(name).ends_with("\\platform_module_test")) << name;
  EXPECT_EQ(std::strncmp(name, "C:\\", 3), 0);
  char small[6];
  SetLastError(0);
  // Six bytes hold five characters and the terminator. A cut name is reported by returning the
  // buffer's size, not the name's length, together with the last error.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Reading `small` as a C string also proves that the cut name is terminated.
  EXPECT_EQ(std::string_view(small), std::string_view(name, 5));
}

// The 7 lets the test see that the pointer from GetProcAddress leads to this very function.
int FakeDirectDrawCreate() { return 7; }

TEST(Modules, BuiltInModulesWithHideableExports) {
  norv::builtin::add_exports("DDRAW", {{"DirectDrawCreate", reinterpret_cast<FARPROC>(&FakeDirectDrawCreate)}});
  EXPECT_EQ(GetModuleHandleA("ddraw.dll"), nullptr);  // not loaded yet
  // A built-in module is known by its base name, so the case, the ending and even a system folder
  // in front make no difference.
  for (const char* name : {"DDRAW.DLL", "ddraw", "C:\\WINNT\\system32\\DDraw.dll"}) {
    HMODULE ddraw = LoadLibraryA(name);
    ASSERT_NE(ddraw, nullptr) << name;
    EXPECT_EQ(GetModuleHandleA("DDRAW"), ddraw);
    EXPECT_NE(GetProcAddress(ddraw, "DirectDrawCreate"), nullptr);
    FreeLibrary(ddraw);
  }
  // MAPI32 and TAPI32 load only while their part of the system is there (the mail and telephony
  // tests cover that).
  for (const char* module : {"DSOUND", "DINPUT", "VERSION", "MSVCRT", "KERNEL32", "USER32", "GDI32", "SHELL32"}) {
    HMODULE loaded = LoadLibraryA((std::string(module) + ".dll").c_str());
    EXPECT_NE(loaded, nullptr) << module;
    char file[MAX_PATH];
    EXPECT_GT(GetModuleFileNameA(loaded, file, sizeof file), 0u) << module;
    FreeLibrary(loaded);
  }
  HMODULE ddraw = LoadLibraryA("ddraw.dll");
  // Hiding acts on a module that is already loaded, since the handle was taken before. The lookup
  // then fails as for an export that does not exist, until show_all_exports brings it back.
  norv::builtin::set_export_hidden("ddraw", "DirectDrawCreate", true);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(ddraw, "DirectDrawCreate"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  norv::builtin::show_all_exports();
  auto create = reinterpret_cast<int (*)()>(GetProcAddress(ddraw, "DirectDrawCreate"));
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create(), 7);
  FreeLibrary(ddraw);
}

}  // namespace
