// help.so as a host sees it: its class factory and counts, aggregation, and the window class
// that exists while the library is loaded.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "help/help_server.h"
#include "norv/register_server.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

// Drives the built help library through its exported entry points, as a COM client would that
// skips the registry. The fixture loads the library for each test and looks up two exports; a test
// then takes a factory, makes servers from it and compares reference counts and DllCanUnloadNow
// with what is still held. Tests that open the help in a window, or show pages, first lay out a
// suite folder and make its bin folder current, because panel and pages are found from there.
// Servers are released before their host window is destroyed.
std::string ServerPath() { return (norv::test::bin_dir() / "help.so").string(); }

// Interfaces a test obtains must be released before TearDown, because FreeLibrary can unmap the
// code their method tables point into.
class HelpLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryA(ServerPath().c_str());
    ASSERT_NE(library_, nullptr);
    getClassObject_ = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(library_, "DllGetClassObject"));
    canUnload_ = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(library_, "DllCanUnloadNow"));
    // A fatal failure in SetUp skips the test body, so tests can call both pointers unchecked.
    ASSERT_TRUE(getClassObject_ && canUnload_);
  }
  void TearDown() override {
    // TearDown runs even when SetUp failed, and one test frees the library itself and clears the
    // handle; the null check covers both.
    if (library_ != nullptr) FreeLibrary(library_);
  }

  // Hands the caller one reference to release. A function that returns a value cannot use ASSERT,
  // so a failure gives null here and callers assert on the result.
  IClassFactory* Factory() {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(getClassObject_(CLSID_HelpServer, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    return factory;
  }

  HMODULE library_ = nullptr;
  DllGetClassObjectFunction getClassObject_ = nullptr;
  DllCanUnloadNowFunction canUnload_ = nullptr;
};

// An outer object that answers every QueryInterface itself and counts the questions.
class Outer final : public IUnknown {
 public:
  // Gives out its own address whatever the interface, so a test can tell by pointer and count that
  // a question reached it. The result is only good for comparing, not for calling as the interface
  // asked for.
  HRESULT QueryInterface(REFIID, void** out) override {
    ++questions;
    *out = this;
    return S_OK;
  }
  // Fixed counts suit an object on the stack: references passed on by an aggregated server neither
  // free it nor need balancing.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  std::atomic<int> questions{0};
};

TEST_F(HelpLibrary, OnlyTheHelpServerClassHasAFactory) {
  // A non-null start value proves that the failing call itself writes null to the out pointer.
  void* out = reinterpret_cast<void*>(1);
  // An interface id in place of the class id must be refused as an unknown class; the next call
  // has the right class but an interface the factory lacks, and gets a different error.
  EXPECT_EQ(getClassObject_(IID_IHelpServer, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject_(CLSID_HelpServer, IID_IHelpServer, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The refused factory is gone again.
  EXPECT_EQ(canUnload_(), S_OK);
}

TEST_F(HelpLibrary, UnloadWaitsForFactoriesObjectsAndLocks) {
  EXPECT_EQ(canUnload_(), S_OK);
  IClassFactory* factory = Factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(canUnload_(), S_FALSE);

  IHelpServer* server = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IHelpServer, reinterpret_cast<void**>(&server)), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  // Zero here shows that neither the living server nor the lock holds a reference to the factory.
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(canUnload_(), S_FALSE);  // the object and the lock

  // The server starts at one reference, so AddRef gives 2 and Release 1. The IUnknown query below
  // also raises it to 2, which is why releasing that pointer returns 1 again.
  EXPECT_EQ(server->AddRef(), 2u);
  EXPECT_EQ(server->Release(), 1u);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(server->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown->Release(), 1u);
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(server->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(server->SetValue(-12345), S_OK);
  EXPECT_EQ(server->Release(), 0u);
  EXPECT_EQ(canUnload_(), S_FALSE);  // the lock

  // The lock belongs to the library, not to the factory that took it: that one is gone, and a
  // factory fetched later can still lift it.
  IClassFactory* again = Factory();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->LockServer(FALSE), S_OK);
  EXPECT_EQ(again->Release(), 0u);
  EXPECT_EQ(canUnload_(), S_OK);
}

TEST_F(HelpLibrary, AnOuterObjectMayAskOnlyForIUnknown) {
  struct Case {
    bool aggregated;
    const IID* iid;
    HRESULT result;
  };
  // With an outer object, even IClassFactory gives CLASS_E_NOAGGREGATION instead of E_NOINTERFACE,
  // so the aggregation rule is applied before the interface is looked up.
  const Case cases[] = {
      {false, &IID_IHelpServer, S_OK},           {false, &IID_IUnknown, S_OK},
      {false, &IID_IClassFactory, E_NOINTERFACE}, {true, &IID_IUnknown, S_OK},
      {true, &IID_IHelpServer, CLASS_E_NOAGGREGATION}, {true, &IID_IClassFactory, CLASS_E_NOAGGREGATION},
  };
  IClassFactory* factory = Factory();
  ASSERT_NE(factory, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "aggregated " << c.aggregated << ", result " << std::hex << c.result);
    Outer outer;
    IUnknown* made = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(factory->CreateInstance(c.aggregated ? &outer : nullptr, *c.iid, reinterpret_cast<void**>(&made)),
              c.result);
    if (c.result != S_OK) {
      EXPECT_EQ(made, nullptr);
      continue;
    }
    // In the aggregated case this also proves that the inner unknown was returned, since Outer's
    // Release would answer 1.
    EXPECT_EQ(made->Release(), 0u);
  }
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(canUnload_(), S_OK);
}

TEST_F(HelpLibrary, AnAggregatedServerAsksItsOuterObject) {
  IClassFactory* factory = Factory();
  ASSERT_NE(factory, nullptr);
  Outer outer;
  IUnknown* inner = nullptr;
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  factory->Release();
  // The inner unknown answers for itself; its IHelpServer sends questions to the outer object.
  IHelpServer* server = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_IHelpServer, reinterpret_cast<void**>(&server)), S_OK);
  EXPECT_EQ(outer.questions, 0);
  void* answer = nullptr;
  EXPECT_EQ(server->QueryInterface(IID_IHelpServer, &answer), S_OK);
  EXPECT_EQ(outer.questions, 1);
  EXPECT_EQ(answer, &outer);
  // The inner count is untouched by this call, so the one reference from CreateInstance remains
  // and the Release below reaches 0.
  server->Release();  // goes to the outer object
  EXPECT_EQ(inner->Release(), 0u);
  EXPECT_EQ(canUnload_(), S_OK);
}

TEST_F(HelpLibrary, ShowPageReportsWhatCannotBeShown) {
  const std::filesystem::path suite = norv::test::fresh_dir("suite");
  // From bin, the relative path in the cases climbs one level to the suite and comes down to this
  // page.
  norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "1wel01.htm", "<P>Welcome<P>");
  std::filesystem::create_directories(suite / "bin");
  ASSERT_TRUE(SetCurrentDirectoryA((suite / "bin").string().c_str()));
  IClassFactory* factory = Factory();
  ASSERT_NE(factory, nullptr);
  IHelpServer* server = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IHelpServer, reinterpret_cast<void**>(&server)), S_OK);
  factory->Release();

  HelpError noName{12, 7, E_FAIL};
  struct Case {
    long kind;
    const char* name;
    HelpError* onFailure;
    HRESULT result;
  };
  // The home page twice, a full path, a missing page (message page 11), the caller's record for
  // an empty name (message 12), no record to report with, a missing new home page.
  const Case cases[] = {
      {2, "ignored.htm", nullptr, S_OK}, {0, nullptr, nullptr, S_OK},
      {1, "..\\Help\\Content\\Fxd\\1wel01.htm", nullptr, S_OK}, {1, "missing.htm", nullptr, S_OK},
      {1, "", &noName, S_OK}, {1, "", nullptr, E_FAIL}, {3, "missing.htm", nullptr, S_OK},
  };
  // One server takes the cases in order without Open having been called, so ShowPage has to give
  // these results with no host window.
  for (const Case& c : cases) {
    EXPECT_EQ(server->ShowPage(0, c.kind, c.name, c.onFailure), c.result)
        << c.kind << " " << (c.name != nullptr ? c.name : "(null)");
  }
  EXPECT_EQ(server->Release(), 0u);
}

// Does nothing of its own; its known address lets a test see when the window procedure is replaced
// and when it is put back.
LRESULT HostProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

HWND MakeHost() {
  WNDCLASSA windowClass{};
  // Registering the class again in the same process fails harmlessly, since the class from the
  // first call still serves CreateWindowA; the result is therefore not checked.
  windowClass.lpfnWndProc = HostProcedure;
  windowClass.lpszClassName = "HelpServerHost";
  RegisterClassA(&windowClass);
  return CreateWindowA("HelpServerHost", "", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
}

// Looks at direct children only, in z-order, and returns the first match or null.
HWND ChildOfClass(HWND parent, const char* wanted) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    if (std::string(className) == wanted) return child;
  }
  return nullptr;
}

// A suite with the help panel where `panelFolder` says ("bin": the current folder, "Panels" the
// suite's panel folder, "" nowhere); the current folder is its program folder.
void MakeSuite(const std::string& panelFolder) {
  const std::filesystem::path suite = norv::test::fresh_dir("suite");
  std::filesystem::create_directories(suite / "bin");
  std::filesystem::create_directories(suite / "Panels");
  norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "1wel01.htm", "<P>Welcome<P>");
  if (!panelFolder.empty()) std::filesystem::copy_file(NORV_HELP_PANEL, suite / panelFolder / "Help.pnl");
  ASSERT_TRUE(SetCurrentDirectoryA((suite / "bin").string().c_str()));
}

void RegisterUiLibrary() {
  // ASSERT leaves only this helper: the test is marked failed, but its caller carries on. The same
  // holds for MakeSuite.
  ASSERT_TRUE(norv::register_with_regsvr32(norv::test::bin_dir(), norv::test::bin_dir() / "ctlkit2.so"));
}

TEST_F(HelpLibrary, OpenTakesTheHostWindowUntilTheServerGoes) {
  HWND host = MakeHost();
  ASSERT_NE(host, nullptr);
  MakeSuite("Panels");
  IClassFactory* factory = Factory();
  ASSERT_NE(factory, nullptr);
  IHelpServer* server = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IHelpServer, reinterpret_cast<void**>(&server)), S_OK);
  factory->Release();

  // Not a window: a fatal user-interface failure (the UI library is not registered yet, so no
  // box shows), and Open may be called again.
  EXPECT_EQ(server->Open(nullptr), E_FAIL);
  RegisterUiLibrary();
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(server->Open(host), S_OK);
  // Open puts its own procedure in place of the host's, which is what the restore check after
  // Release relies on.
  EXPECT_NE(GetWindowLongPtrA(host, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&HostProcedure));
  HWND view = ChildOfClass(host, "RenderWindow");
  ASSERT_NE(view, nullptr);
  RECT placed{};
  GetWindowRect(view, &placed);
  RECT client{};
  GetClientRect(host, &client);
  // The view fills the client area less fixed margins: a client 640 wide and 480 high would give
  // 640 - 157 = 483 by 480 - 85 = 395.
  EXPECT_EQ(placed.right - placed.left, client.right - 82 - 75);
  EXPECT_EQ(placed.bottom - placed.top, client.bottom - 50 - 35);

  // The host gets its window back as it was.
  EXPECT_EQ(server->Release(), 0u);
  // Checked while the host still exists, so it is the server's release, not the window's
  // destruction, that restores the procedure, clears the user data and removes the view.
  EXPECT_EQ(GetWindowLongPtrA(host, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&HostProcedure));
  EXPECT_EQ(GetWindowLongPtrA(host, GWL_USERDATA), 0);
  EXPECT_FALSE(IsWindow(view));
  DestroyWindow(host);
  CoUninitialize();
}

TEST_F(HelpLibrary, OpenNeedsTheHelpPanelHereOrInThePanelFolder) {
  struct Case {
    const char* folder;
    HRESULT opened;
  };
  // Nowhere first: the fatal report finds no message box before the UI library is registered.
  const Case cases[] = {{"", E_FAIL}, {"bin", S_OK}, {"Panels", S_OK}};
  for (const Case& c : cases) {
    if (c.opened == S_OK) {
      RegisterUiLibrary();
      ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    MakeSuite(c.folder);
    HWND host = MakeHost();
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    IHelpServer* server = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IHelpServer, reinterpret_cast<void**>(&server)), S_OK);
    factory->Release();
    EXPECT_EQ(server->Open(host), c.opened) << c.folder;
    // A failed Open must leave no page view behind in the host, so the child's presence has to
    // match the result.
    EXPECT_EQ(ChildOfClass(host, "RenderWindow") != nullptr, c.opened == S_OK) << c.folder;
    EXPECT_EQ(server->Release(), 0u);
    DestroyWindow(host);
    if (c.opened == S_OK) CoUninitialize();
  }
}

TEST_F(HelpLibrary, TheRenderWindowClassLivesWithTheLibrary) {
  WNDCLASSA windowClass{};
  // No factory or server has been made yet, so loading the library alone must have registered the
  // class.
  ASSERT_TRUE(GetClassInfoA(library_, "RenderWindow", &windowClass));
  EXPECT_EQ(windowClass.style, 0x28Bu);
  EXPECT_EQ(windowClass.cbClsExtra, 0);
  EXPECT_EQ(windowClass.cbWndExtra, 0);
  EXPECT_EQ(windowClass.hIcon, nullptr);
  EXPECT_EQ(windowClass.hCursor, nullptr);
  EXPECT_EQ(windowClass.hbrBackground, nullptr);
  EXPECT_EQ(windowClass.lpszMenuName, nullptr);
  HWND window = CreateWindowA("RenderWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, library_, nullptr);
  EXPECT_NE(window, nullptr);
  // The window has to go before the library does, because a window class cannot be unregistered
  // while a window of it exists.
  if (window != nullptr) DestroyWindow(window);

  const HMODULE unloaded = library_;
  ASSERT_TRUE(FreeLibrary(library_));
  // Cleared so that TearDown does not free the library a second time; the copy keeps the old
  // handle value for the lookup below.
  library_ = nullptr;
  EXPECT_FALSE(GetClassInfoA(unloaded, "RenderWindow", &windowClass));
}

}  // namespace
