// The COM runtime: initialisation counting, creation by class identifier through the
// registry (also right after this or another process changed a registration), the failures of
// each step, unloading unused libraries, GUID text.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/com_probe.h"
#include "norv/system_call_counts.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

std::string test_library(const char* file) {
  std::string path = "C:" + (norv::test::bin_dir().parent_path() / "tests" / file).string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// Registers a class identifier for a library path (which need not exist).
void register_class(REFCLSID clsid, const std::string& path) {
  std::string key = "CLSID\\" + norv::guid_to_string(clsid) + "\\InprocServer32";
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, path.c_str(), 0), ERROR_SUCCESS);
}

class Com : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

TEST(ComInit, CountsPerThreadAndKeepsTheModel) {
  IUnknown* unknown = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&unknown)),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // Another thread, never initialised, is in the implicit multithreaded apartment.
  HRESULT other = S_OK;
  std::thread([&] {
    other = CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&unknown));
  }).join();
  EXPECT_EQ(other, REGDB_E_CLASSNOTREG);
  CoUninitialize();
}

TEST_F(Com, CreatesThroughTheRegisteredLibrary) {
  HMODULE server = LoadLibraryA(test_library("com_probe.so").c_str());
  ASSERT_NE(server, nullptr);
  auto register_server = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(server, "DllRegisterServer"));
  ASSERT_NE(register_server, nullptr);
  ASSERT_EQ(register_server(), S_OK);
  FreeLibrary(server);
  EXPECT_EQ(GetModuleHandleA("com_probe.dll"), nullptr);

  IComProbe* probe = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_ALL, IID_IComProbe, reinterpret_cast<void**>(&probe)),
            S_OK);
  EXPECT_EQ(probe->Answer(), 42);
  EXPECT_NE(GetModuleHandleA("com_probe.dll"), nullptr);
  // A live object keeps its library loaded.
  CoFreeUnusedLibraries();
  EXPECT_NE(GetModuleHandleA("com_probe.dll"), nullptr);
  EXPECT_EQ(probe->Release(), 0u);
  CoFreeUnusedLibraries();
  EXPECT_EQ(GetModuleHandleA("com_probe.dll"), nullptr);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_ComProbe, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IComProbe, reinterpret_cast<void**>(&probe)), S_OK);
  probe->Release();
  factory->Release();
}

TEST_F(Com, EachFailingStepHasItsCode) {
  const CLSID unregistered{0x6E6F7276, 0x00FF, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFF}};
  const CLSID served_elsewhere{0x6E6F7276, 0x00FE, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFE}};
  const CLSID no_entry_point{0x6E6F7276, 0x00FD, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFD}};
  const CLSID missing_library{0x6E6F7276, 0x00FC, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFC}};
  const CLSID no_server_key{0x6E6F7276, 0x00FB, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFB}};
  const CLSID number_server{0x6E6F7276, 0x00F9, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xF9}};
  register_class(served_elsewhere, test_library("com_probe.so"));  // the library does not serve it
  register_class(no_entry_point, test_library("no_class_object.so"));
  register_class(missing_library, test_library("gone.so"));
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ("CLSID\\" + norv::guid_to_string(no_server_key)).c_str(), REG_SZ,
                         "A class without a server", 0),
            ERROR_SUCCESS);
  HKEY number_key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT,
                            ("CLSID\\" + norv::guid_to_string(number_server) + "\\InprocServer32").c_str(), 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &number_key, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExA(number_key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number),
            ERROR_SUCCESS);
  RegCloseKey(number_key);
  struct Case {
    const char* what;
    const CLSID& clsid;
    DWORD context;
    HRESULT expected;
  } cases[] = {
      {"unregistered class", unregistered, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"class key without InprocServer32", no_server_key, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"server named by a number, not a path", number_server, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"class the library does not serve", served_elsewhere, CLSCTX_INPROC_SERVER, E_FAIL},
      {"library without DllGetClassObject", no_entry_point, CLSCTX_INPROC_SERVER,
       HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)},
      {"library file missing", missing_library, CLSCTX_INPROC_SERVER, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
      {"local server only", served_elsewhere, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
  };
  for (const auto& c : cases) {
    IUnknown* unknown = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, c.context, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
              c.expected)
        << c.what;
    EXPECT_EQ(unknown, nullptr) << c.what;
  }
  EXPECT_EQ(CoCreateInstance(unregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_INVALIDARG);
}

// How often `work`, traced in a child, made the system call `number`; -1 when tracing is not
// permitted here.
long calls_made(long number, const std::function<bool()>& work) {
  const auto counts = norv::test::count_system_calls(work);
  if (!counts) return -1;
  EXPECT_TRUE(counts->succeeded);
  const auto found = counts->by_number.find(number);
  return found == counts->by_number.end() ? 0 : found->second;
}

// The lock calls on the registry's database that `work` makes, in a traced child; -1 when tracing
// is not permitted here.
long registry_lock_calls(const std::function<bool()>& work) { return calls_made(SYS_fcntl, work); }

// Each registry call is a locked read of the shared database: finding a class's library reads
// its server key no more often than opening the key and reading its value once does.
TEST_F(Com, FindingAClassLibraryOpensItsKeyAndReadsItOnce) {
  const CLSID missing_library{0x6E6F7276, 0x00FA, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFA}};
  const std::string path = test_library("gone.so");
  register_class(missing_library, path);
  const std::string key_name = "CLSID\\" + norv::guid_to_string(missing_library) + "\\InprocServer32";
  const long one_read = registry_lock_calls([&] {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key_name.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    char text[MAX_PATH];
    DWORD size = sizeof text;
    const bool read = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) ==
                      ERROR_SUCCESS;
    RegCloseKey(key);
    return read && std::string(text) == path;
  });
  if (one_read < 0) GTEST_SKIP() << "tracing is not permitted here";
  const long lookup = registry_lock_calls([&] {
    IUnknown* unknown = nullptr;
    return CoCreateInstance(missing_library, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                            reinterpret_cast<void**>(&unknown)) == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  });
  EXPECT_GT(one_read, 0);
  EXPECT_LE(lookup, one_read);
}

// Making `objects` objects of the probe's class.
std::function<bool()> make_objects(int objects) {
  return [objects] {
    for (int i = 0; i < objects; ++i) {
      IUnknown* unknown = nullptr;
      if (CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                           reinterpret_cast<void**>(&unknown)) != S_OK)
        return false;
      unknown->Release();
    }
    return true;
  };
}

// Keeping a class's answer takes a watch on the registry's files, and a watch makes the end of
// the process wait for the kernel: a program that makes a few objects reads their class from the
// registry each time and watches nothing, while one that keeps making them stops reading it.
TEST_F(Com, OnlyAProgramThatKeepsMakingObjectsWatchesTheRegistry) {
  register_class(CLSID_ComProbe, test_library("com_probe.so"));
  const long few_watches = calls_made(SYS_inotify_init1, make_objects(4));
  if (few_watches < 0) GTEST_SKIP() << "tracing is not permitted here";
  EXPECT_EQ(few_watches, 0);
  EXPECT_GE(calls_made(SYS_inotify_init1, make_objects(100)), 1);
  // The second hundred objects are made without one more locked read of the registry.
  EXPECT_EQ(registry_lock_calls(make_objects(200)), registry_lock_calls(make_objects(100)));
}

// What a class's creation answers right after its registration changed, with the answer before
// the change having been kept: every change is seen at once, whichever process made it.
TEST_F(Com, SeesEachRegistrationChangeAtOnceWhoeverMadeIt) {
  const std::string served = test_library("com_probe.so"), missing = test_library("gone.so");
  const std::string server_key = "CLSID\\" + norv::guid_to_string(CLSID_ComProbe) + "\\InprocServer32";
  const std::string regtool = (norv::test::bin_dir() / "regtool").string();
  enum class By { this_process, another_process };
  struct Step {
    const char* what;
    By by;
    const std::string* library;  // null: the server key is deleted
    HRESULT expected;
  } steps[] = {
      {"registered here", By::this_process, &served, S_OK},
      {"pointed at a missing library elsewhere", By::another_process, &missing, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
      {"registered again elsewhere", By::another_process, &served, S_OK},
      {"removed elsewhere", By::another_process, nullptr, REGDB_E_CLASSNOTREG},
      {"registered elsewhere after a failed creation", By::another_process, &served, S_OK},
      {"removed here", By::this_process, nullptr, REGDB_E_CLASSNOTREG},
      {"registered here after a failed creation", By::this_process, &served, S_OK},
  };
  for (const Step& step : steps) {
    if (step.by == By::this_process) {
      ASSERT_EQ(step.library ? RegSetValueA(HKEY_CLASSES_ROOT, server_key.c_str(), REG_SZ, step.library->c_str(), 0)
                             : RegDeleteKeyA(HKEY_CLASSES_ROOT, server_key.c_str()),
                ERROR_SUCCESS)
          << step.what;
    } else {
      const std::string key = "HKEY_CLASSES_ROOT\\" + server_key;
      ASSERT_EQ(norv::test::run_tool(step.library ? std::vector<std::string>{regtool, "set", key, "@", "sz", *step.library}
                                                  : std::vector<std::string>{regtool, "delete", key}),
                0)
          << step.what;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {  // the second may be answered from what the first read
      IUnknown* unknown = nullptr;
      EXPECT_EQ(CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                 reinterpret_cast<void**>(&unknown)),
                step.expected)
          << step.what << ", attempt " << attempt + 1;
      if (unknown) unknown->Release();
    }
  }
}

// Threads making objects of a class while another thread changes its registration: each creation
// answers for one of the registrations, and a creation begun after the last change answers for it.
TEST(ComRegistrationThreads, SeeAChangeMadeMeanwhile) {
  const std::string served = test_library("com_probe.so"), missing = test_library("gone.so");
  const std::string server_key = "CLSID\\" + norv::guid_to_string(CLSID_ComProbe) + "\\InprocServer32";
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, server_key.c_str(), REG_SZ, served.c_str(), 0), ERROR_SUCCESS);
  constexpr int kThreads = 4;
  std::atomic<bool> settled{false};
  std::atomic<int> unexpected{0}, started{0};
  std::vector<HRESULT> last(kThreads, E_PENDING);
  std::vector<std::thread> makers;
  for (int t = 0; t < kThreads; ++t)
    makers.emplace_back([&, t] {
      if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        ++unexpected;
        return;
      }
      for (bool first = true;; first = false) {
        const bool after_last_change = settled.load();
        IUnknown* unknown = nullptr;
        const HRESULT hr = CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                            reinterpret_cast<void**>(&unknown));
        if (unknown) unknown->Release();
        if (after_last_change) {
          last[t] = hr;
          break;
        }
        if (hr != S_OK && hr != HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)) ++unexpected;
        if (first) ++started;
      }
      CoUninitialize();
    });
  // Every thread has made an object (and the answer may be kept) before anything changes.
  while (started.load() < kThreads && unexpected.load() == 0) std::this_thread::yield();
  for (int change = 0; change < 20; ++change) {
    const std::string& library = change % 2 == 0 ? missing : served;
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, server_key.c_str(), REG_SZ, library.c_str(), 0), ERROR_SUCCESS);
  }
  EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, server_key.c_str(), REG_SZ, missing.c_str(), 0), ERROR_SUCCESS);
  settled = true;
  for (std::thread& maker : makers) maker.join();
  EXPECT_EQ(unexpected.load(), 0);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(last[t], HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)) << "thread " << t;
}

TEST(GuidText, WideFormsRoundTrip) {
  const GUID guid{0xC5006001, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
  OLECHAR text[39];
  EXPECT_EQ(StringFromGUID2(guid, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{C5006001-AB3B-11CE-8468-0000B468276B}");
  EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);
  LPOLESTR allocated = nullptr;
  ASSERT_EQ(StringFromCLSID(guid, &allocated), S_OK);
  EXPECT_EQ(std::u16string(allocated), std::u16string(text));
  CoTaskMemFree(allocated);
  CLSID parsed{};
  EXPECT_EQ(CLSIDFromString(u"{c5006001-ab3b-11ce-8468-0000b468276b}", &parsed), S_OK);
  EXPECT_EQ(parsed, guid);
  EXPECT_EQ(CLSIDFromString(u"Pixvert.Image", &parsed), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"{C5006001-AB3B-11CE-8468-0000B468276B}x", &parsed), CO_E_CLASSSTRING);
  EXPECT_EQ(IIDFromString(u"nonsense", &parsed), E_INVALIDARG);
}

}  // namespace
