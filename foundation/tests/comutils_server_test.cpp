// The COM server framework seen from outside, through its two test servers: exports,
// registration layout, creation, aggregation, unloading, class-init callbacks, the shared
// module block and the per-class object lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/comutils.h"  // the block's layout only: this test links no framework code
#include "norv/settings.h"
#include "norv/test_support.h"
#include "servers/comutils_probe.h"
#include "win/com.h"
#include "win/filemap.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

// Server 'a' is comutils_server_a.so in the tests folder that sits beside the binaries' folder.
std::string server_file(char which) {
  return (norv::test::bin_dir().parent_path() / "tests" / (std::string("comutils_server_") + which + ".so")).string();
}

// Takes an absolute host path: "/x/y.so" becomes "C:\x\y.so", the form handed to LoadLibraryA and
// the registry.
std::string windows_path(const std::string& host) {
  std::string path = "C:" + host;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// Reads the whole log again on each call. A log not yet created gives an empty string, which the
// class-init test counts on before its first object.
std::string debug_log() {
  std::ifstream in(norv::settings::root() / "debug.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A loaded test server and its entry points.
class Server {
 public:
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and cannot
  // be used in a constructor.
  explicit Server(char which) : module_(LoadLibraryA(windows_path(server_file(which)).c_str())) {
    EXPECT_NE(module_, nullptr) << GetLastError();
  }
  ~Server() { unload(); }
  // A copy would free the same module handle a second time.
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Clearing the handle makes a second call harmless, so a test may unload early and still let the
  // destructor run.
  void unload() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }
  HMODULE module() const { return module_; }
  // Entry points are looked up by name on each call, so the server must still be loaded.
  HRESULT get_class_object(REFCLSID clsid, REFIID riid, void** ppv) const {
    return entry<DllGetClassObjectFunction>("DllGetClassObject")(clsid, riid, ppv);
  }
  HRESULT can_unload_now() const { return entry<DllCanUnloadNowFunction>("DllCanUnloadNow")(); }
  HRESULT register_server() const { return entry<DllRegisterServerFunction>("DllRegisterServer")(); }
  // Shares the function type of DllRegisterServer, as both take nothing and return an HRESULT.
  HRESULT unregister_server() const { return entry<DllRegisterServerFunction>("DllUnregisterServer")(); }
  // The caller owns the returned reference and must release it before the server is unloaded,
  // since the factory's code lives in the library.
  IClassFactory* factory(REFCLSID clsid) const {
    IClassFactory* f = nullptr;
    EXPECT_EQ(get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    return f;
  }
  // The factory is released before returning, so the probe must live on without it. The caller
  // owns the probe's single reference.
  ICuProbe* create_probe(REFCLSID clsid) const {
    IClassFactory* f = factory(clsid);
    ICuProbe* probe = nullptr;
    EXPECT_EQ(f->CreateInstance(nullptr, IID_ICuProbe, reinterpret_cast<void**>(&probe)), S_OK);
    f->Release();
    return probe;
  }

 private:
  // F must match the export's real signature, as the cast checks nothing. A missing export is
  // recorded as a failure under its name.
  template <class F>
  F entry(const char* name) const {
    auto f = reinterpret_cast<F>(GetProcAddress(module_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  HMODULE module_;
};

// A null value name reads the key's default value. A failed read returns a marker instead of an
// empty string, so a comparison shows which of the two happened.
std::string read_text(HKEY key, const char* value) {
  char text[MAX_PATH] = {};
  // On input size is the buffer's capacity, on output the bytes stored: "Both" comes back as 5.
  DWORD size = sizeof text, type = 0;
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS) return "<missing>";
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, std::strlen(text) + 1);  // the terminating NUL counted
  return text;
}

// Any failure to open counts as absent, not just a missing key.
bool class_key_exists(REFCLSID clsid) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + norv::guid_to_string(clsid)).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

TEST(ComUtilsServer, ExportsOnlyTheFourEntryPoints) {
  if (!norv::test::have_tool("nm")) GTEST_SKIP() << "nm is not installed";
  for (char which : {'a', 'b'}) {
    std::string output;
    ASSERT_EQ(norv::test::run_tool({"nm", "-D", "--defined-only", server_file(which)}, &output), 0);
    std::set<std::string> names;
    // The symbol name is what follows the last space of an nm line. Comparing whole sets makes an
    // extra export fail the test just as a missing one does.
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) names.insert(line.substr(line.find_last_of(' ') + 1));
    EXPECT_EQ(names, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                            "DllUnregisterServer"}))
        << output;
  }
}

TEST(ComUtilsServer, RegistrationWritesTheExactLayoutAndUnregistrationRemovesIt) {
  Server a('a');
  ASSERT_EQ(a.register_server(), S_OK);
  // A2 writes no line here, yet its keys are checked below with the others.
  EXPECT_EQ(debug_log(), "register A3 1\nregister A1 1\n");  // from the head of the class list
  char module_path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(a.module(), module_path, sizeof module_path), 0u);
  for (const CLSID* clsid : {&CLSID_CuA1, &CLSID_CuA2, &CLSID_CuA3}) {
    SCOPED_TRACE(norv::guid_to_string(*clsid));
    std::string class_key = "CLSID\\" + norv::guid_to_string(*clsid);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, class_key.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD sub_keys = 0, values = 0;
    // The class key itself holds one subkey, InprocServer32, and no value, not even a default one.
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    EXPECT_EQ(sub_keys, 1u);
    EXPECT_EQ(values, 0u);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (class_key + "\\InprocServer32").c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    EXPECT_EQ(sub_keys, 0u);
    // The two values are the default one, holding the module's path, and ThreadingModel.
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(read_text(key, nullptr), module_path);
    EXPECT_EQ(read_text(key, "ThreadingModel"), "Both");
    RegCloseKey(key);
  }

  ASSERT_EQ(a.unregister_server(), S_OK);
  EXPECT_EQ(debug_log(), "register A3 1\nregister A1 1\nregister A3 0\nregister A1 0\n");
  for (const CLSID* clsid : {&CLSID_CuA1, &CLSID_CuA2, &CLSID_CuA3}) EXPECT_FALSE(class_key_exists(*clsid));
  // Only the class keys go: the CLSID key above them has to survive.
  HKEY clsid_root = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &clsid_root), ERROR_SUCCESS);
  RegCloseKey(clsid_root);
  // A second unregistration fails on the first class, before its callback.
  EXPECT_EQ(a.unregister_server(), static_cast<HRESULT>(0x80070002));
  EXPECT_EQ(debug_log(), "register A3 1\nregister A1 1\nregister A3 0\nregister A1 0\n");
}

TEST(ComUtilsServer, UnregistrationStopsAtTheFirstFailingClassAndKeepsOtherSubkeys) {
  Server a('a');
  ASSERT_EQ(a.register_server(), S_OK);
  // The classes are handled in the order A3, A2, A1. Breaking the middle one lets the test see
  // what happens on both sides of the stop.
  std::string a2_key = "CLSID\\" + norv::guid_to_string(CLSID_CuA2);
  std::string a1_key = "CLSID\\" + norv::guid_to_string(CLSID_CuA1);
  ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, (a2_key + "\\InprocServer32").c_str()), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, (a1_key + "\\ProgID").c_str(), REG_SZ, "Probe.1", 0), ERROR_SUCCESS);
  EXPECT_EQ(a.unregister_server(), static_cast<HRESULT>(0x80070002));
  EXPECT_FALSE(class_key_exists(CLSID_CuA3));  // before the failure: unregistered
  EXPECT_TRUE(class_key_exists(CLSID_CuA2));   // the failing one: its empty key stays
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (a1_key + "\\InprocServer32").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);  // after it: untouched
  RegCloseKey(key);
  // A class key that holds other subkeys keeps them and itself.
  ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, a2_key.c_str()), ERROR_SUCCESS);
  EXPECT_EQ(a.unregister_server(), static_cast<HRESULT>(0x80070002));  // A3 is gone now
  ASSERT_EQ(a.register_server(), S_OK);
  ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + norv::guid_to_string(CLSID_CuA3) + "\\InprocServer32").c_str()),
            ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + norv::guid_to_string(CLSID_CuA3)).c_str()), ERROR_SUCCESS);
  EXPECT_EQ(a.unregister_server(), static_cast<HRESULT>(0x80070002));
}

TEST(ComUtilsServer, CreationThroughCoCreateInstance) {
  {
    // The scope unloads the server again while its registration stays, so CoCreateInstance below
    // has to find and load the library through the registry.
    Server a('a');
    ASSERT_EQ(a.register_server(), S_OK);
  }
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ICuProbe* probe = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_CuA1, nullptr, CLSCTX_INPROC_SERVER, IID_ICuProbe, reinterpret_cast<void**>(&probe)),
            S_OK);
  // The module answers to a .dll name although the file on disk ends in .so.
  HMODULE loaded = GetModuleHandleA("comutils_server_a.dll");
  EXPECT_NE(loaded, nullptr);
  EXPECT_EQ(probe->GetModuleInstance(), loaded);
  // The probe alone accounts for the one lock; the factory used to make it adds none.
  EXPECT_EQ(probe->GetModuleLockCount(), 1);
  // The last object has to go before CoUninitialize, or the check at the end could not expect an
  // unloaded library.
  EXPECT_EQ(probe->Release(), 0u);
  // A class the registry sends to the library but the library does not have: E_FAIL.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ("CLSID\\" + norv::guid_to_string(CLSID_CuB1) + "\\InprocServer32").c_str(),
                         REG_SZ, windows_path(server_file('a')).c_str(), 0),
            ERROR_SUCCESS);
  IUnknown* unknown = nullptr;
  // This is the code DllGetClassObject returns for a class it does not know, passed on to the
  // caller of CoCreateInstance.
  EXPECT_EQ(CoCreateInstance(CLSID_CuB1, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
            E_FAIL);
  CoUninitialize();
  EXPECT_EQ(GetModuleHandleA("comutils_server_a.dll"), nullptr);  // unused: unloaded with COM
}

TEST(ComUtilsServer, ClassObjects) {
  Server a('a');
  // Starts as a non-null value, so finding null afterwards proves the failing call cleared it.
  void* object = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(a.get_class_object(CLSID_CuB1, IID_IClassFactory, &object), E_FAIL);
  EXPECT_EQ(object, nullptr);
  // The class is known here, but its factory does not offer the object's own interface, hence a
  // different error from the one above.
  EXPECT_EQ(a.get_class_object(CLSID_CuA1, IID_ICuProbe, &object), E_NOINTERFACE);
  IClassFactory* first = a.factory(CLSID_CuA1);
  IClassFactory* second = a.factory(CLSID_CuA1);
  ASSERT_NE(first, nullptr);
  // Each request makes a new factory instead of handing out a shared one.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->AddRef(), 2u);  // each starts with one reference
  EXPECT_EQ(first->Release(), 1u);
  EXPECT_EQ(second->Release(), 0u);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(a.get_class_object(CLSID_CuA1, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // The query raises the factory's count to 2, and both pointers share that count. The two
  // releases through unknown therefore give 1 and then 0, and object must not be used after them.
  EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, &object), S_OK);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(unknown->Release(), 0u);
  EXPECT_EQ(first->Release(), 0u);
}

// An outer object that aggregates a framework object and counts what reaches it.
class Outer : public IUnknown {
 public:
  // Holds the reference CreateInstance hands out. It is the non-delegating unknown, the one
  // pointer that controls the inner object's lifetime.
  IUnknown* inner = nullptr;
  int query_calls = 0;
  // Starts at one for the test itself. Release only counts down and deletes nothing, because the
  // object lives on the stack.
  LONG refs = 1;
  // Answers IUnknown with itself so that the aggregate has one identity, and passes other
  // interfaces to the inner object.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    ++query_calls;
    if (riid == IID_IUnknown) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    // This has to be the non-delegating unknown: a delegating interface would send the query back
    // here without end.
    return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
};

TEST(ComUtilsServer, AggregationRules) {
  Server a('a');
  // An object of another class, used to read the module's lock count and A1's object list without
  // adding to that list.
  ICuProbe* witness = a.create_probe(CLSID_CuA3);
  ASSERT_NE(witness, nullptr);
  IClassFactory* factory = a.factory(CLSID_CuA1);
  Outer outer;
  void* object = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(factory->CreateInstance(&outer, IID_ICuProbe, &object), E_NOINTERFACE);  // IID_IDispatch alike
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(witness->GetModuleLockCount(), 1);  // nothing was made
  int count = 0, next = 0;
  LONG live = 0;
  ASSERT_EQ(witness->GetClassObjects(CLSID_CuA1, &count, &next, &live), S_OK);
  // The next cookie is still 0, so the refused request did not use one up.
  EXPECT_EQ(next, 0);

  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  EXPECT_EQ(outer.inner->AddRef(), 2u);  // the non-delegating unknown starts at one
  EXPECT_EQ(outer.inner->Release(), 1u);
  ICuProbe* probe = nullptr;
  ASSERT_EQ(outer.inner->QueryInterface(IID_ICuProbe, reinterpret_cast<void**>(&probe)), S_OK);
  EXPECT_EQ(outer.query_calls, 0);  // the inner unknown answers for itself
  // Sampled after the query above, so a reference which that query took on the outer object is
  // already included.
  LONG outer_refs = outer.refs;
  probe->AddRef();  // interface calls go to the outer object
  EXPECT_EQ(outer.refs, outer_refs + 1);
  void* via_probe = nullptr;
  // Asking the inner object's interface for IUnknown must lead to the outer object, as COM's
  // identity rule demands.
  EXPECT_EQ(probe->QueryInterface(IID_IUnknown, &via_probe), S_OK);
  EXPECT_EQ(via_probe, static_cast<IUnknown*>(&outer));
  EXPECT_EQ(outer.query_calls, 1);
  // One lock for the witness and one for the aggregated object.
  EXPECT_EQ(witness->GetModuleLockCount(), 2);
  // Destroys the inner object although probe was never released: its references were counted on
  // the outer object. The probe pointer is dead from here on.
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(witness->GetModuleLockCount(), 1);
  factory->Release();
  witness->Release();
}

TEST(ComUtilsServer, CanUnloadNowFollowsObjectsAndLockServer) {
  Server a('a');
  EXPECT_EQ(a.can_unload_now(), S_OK);
  IClassFactory* factory = a.factory(CLSID_CuA1);
  EXPECT_EQ(a.can_unload_now(), S_OK);  // factories are not counted
  // A lock alone is enough to keep the server loaded, with no object alive; further down an object
  // alone does the same.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(a.can_unload_now(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(a.can_unload_now(), S_OK);
  ICuProbe* probe = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ICuProbe, reinterpret_cast<void**>(&probe)), S_OK);
  EXPECT_EQ(a.can_unload_now(), S_FALSE);
  probe->Release();
  EXPECT_EQ(a.can_unload_now(), S_OK);
  factory->Release();
}

TEST(ComUtilsServer, ConstructorFailureDestroysTheHalfMadeObject) {
  Server a('a');
  IClassFactory* factory = a.factory(CLSID_CuA2);
  void* object = reinterpret_cast<void*>(0x1);
  // Creating an A2 fails by design, and the factory has to pass on the constructor's own error
  // code.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &object), E_ACCESSDENIED);
  EXPECT_EQ(object, nullptr);
  // Searches instead of comparing the whole log, so other lines may stand around this one.
  EXPECT_NE(debug_log().find("A2 destroyed\n"), std::string::npos);
  EXPECT_EQ(a.can_unload_now(), S_OK);
  factory->Release();
  // Any live probe can report on another class's list, so an A1 object is used to look at A2's.
  ICuProbe* probe = a.create_probe(CLSID_CuA1);
  // The -1 values make sure the zeros checked below were written by the call.
  int count = -1, next = -1;
  LONG live = -1;
  ASSERT_EQ(probe->GetClassObjects(CLSID_CuA2, &count, &next, &live), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(live, 0);
  probe->Release();
}

TEST(ComUtilsServer, ClassInitRunsOnceAndAgainAtDetach) {
  {
    Server a('a');
    EXPECT_EQ(debug_log(), "");  // loading alone runs nothing
    // The first creation runs the callbacks of all three classes, A2 included, although no A2 is
    // made here. The second creation adds no line.
    ICuProbe* first = a.create_probe(CLSID_CuA1);
    ICuProbe* second = a.create_probe(CLSID_CuA3);
    EXPECT_EQ(debug_log(), "init A3 1\ninit A2 1\ninit A1 1\n");
    first->Release();
    second->Release();
  }
  // Leaving the scope unloaded the library, which ran the callbacks again with 0, in the same
  // order as before.
  EXPECT_EQ(debug_log(), "init A3 1\ninit A2 1\ninit A1 1\ninit A3 0\ninit A2 0\ninit A1 0\n");
  { Server b('b'); }  // no object made: no callback at detach either
  EXPECT_EQ(debug_log(), "init A3 1\ninit A2 1\ninit A1 1\ninit A3 0\ninit A2 0\ninit A1 0\n");
}

// The process's shared block, mapped for reading.
class Block {
 public:
  Block() {
    char name[32];
    // The name ends in the process id as eight hex digits: 4660 gives ComUtils_Map_00001234. With
    // its NUL that is 22 characters, well inside the buffer.
    std::snprintf(name, sizeof name, "ComUtils_Map_%08x", static_cast<unsigned>(getpid()));
    // Opens and never creates, so the object tests false until a framework module has made the
    // block.
    mapping_ = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
    // Zero offsets and a zero size map the block from its start to its end.
    if (mapping_) view_ = static_cast<ComUtilsModuleBlock*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0));
  }
  ~Block() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  // Needs a mapped view, so test the object for true first.
  ComUtilsModuleBlock* operator->() const { return view_; }
  explicit operator bool() const { return view_ != nullptr; }
  // Returns a copy of the used entries, which later loads and unloads do not change.
  std::vector<std::uint64_t> entries() const { return {view_->entries, view_->entries + view_->entry_count}; }

 private:
  HANDLE mapping_ = nullptr;
  ComUtilsModuleBlock* view_ = nullptr;
};

TEST(ComUtilsServer, TwoModulesShareOneBlock) {
  // The temporary closes its mapping at once, so it cannot keep a block alive for the rest of the
  // test.
  EXPECT_FALSE(Block());  // no framework module loaded yet
  Server a('a');
  Server b('b');
  Block block;
  ASSERT_TRUE(block);
  // Taken now because module() returns null once the server is unloaded.
  auto handle_a = reinterpret_cast<std::uint64_t>(a.module());
  auto handle_b = reinterpret_cast<std::uint64_t>(b.module());
  EXPECT_EQ(block->use_count, 2);
  // Entries stand in load order.
  EXPECT_EQ(block.entries(), (std::vector<std::uint64_t>{handle_a, handle_b}));
  a.unload();
  EXPECT_EQ(block->use_count, 1);
  EXPECT_EQ(block.entries(), std::vector<std::uint64_t>{handle_b});  // the last entry moved into its place
  // The first module to leave must not delete the lock while the other still uses it.
  EXPECT_TRUE(TryEnterCriticalSection(&block->lock));  // still alive and free
  LeaveCriticalSection(&block->lock);
  b.unload();
  // The block can still be read after both modules are gone, because this test holds a mapping of
  // its own.
  EXPECT_EQ(block->use_count, 0);
  EXPECT_EQ(block->entry_count, 0u);
}

TEST(ComUtilsServer, ObjectListsGiveEachObjectANewCookie) {
  Server a('a');
  ICuProbe* probes[3];
  for (auto& p : probes) p = a.create_probe(CLSID_CuA1);
  EXPECT_EQ(probes[0]->GetCookie(), 0);
  EXPECT_EQ(probes[2]->GetCookie(), 2);
  // Removes the first object of three, so the checks below would notice if the others were
  // renumbered.
  probes[0]->Release();
  int count = 0, next = 0;
  LONG live = 0;
  ASSERT_EQ(probes[1]->GetClassObjects(CLSID_CuA1, &count, &next, &live), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(live, 2);
  // The next cookie counts creations, not live objects: three were made and two remain.
  EXPECT_EQ(next, 3);
  EXPECT_EQ(probes[1]->GetCookie(), 1);
  EXPECT_EQ(probes[2]->GetCookie(), 2);
  ICuProbe* another = a.create_probe(CLSID_CuA1);
  EXPECT_EQ(another->GetCookie(), 3);  // never a cookie given before
  another->Release();
  probes[1]->Release();
  probes[2]->Release();
}

}  // namespace
