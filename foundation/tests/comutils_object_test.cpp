// The framework's pieces used directly: the object list, the module map and its full block,
// objects of a class entry defined here, detaching live objects, the interface helper.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "foundation/comutils.h"

namespace {

// Nothing is allocated before the first Add; the eleventh value forces the step from 10 to 20.
// Cookies count from 0, so the value 11 at index 10 has cookie 10.
TEST(ComUtilsObjectList, GrowsByDoublingFromTen) {
  ComUtilsObjectList list;
  EXPECT_EQ(list.GetCapacity(), 0);
  for (std::uintptr_t v = 1; v <= 10; ++v) ASSERT_EQ(list.Add(v), S_OK);
  EXPECT_EQ(list.GetCapacity(), 10);
  ASSERT_EQ(list.Add(11), S_OK);
  EXPECT_EQ(list.GetCapacity(), 20);
  EXPECT_EQ(list.GetCount(), 11);
  std::uintptr_t value = 0;
  std::int32_t cookie = -1;
  ASSERT_EQ(list.GetAt(10, &value, &cookie), S_OK);
  EXPECT_EQ(value, 11u);
  EXPECT_EQ(cookie, 10);
}

// Removing 100, which had cookie 0, moves 200 and 300 down while they keep cookies 1 and 2. Adding
// 100 again gives it cookie 3, not its old one.
TEST(ComUtilsObjectList, RemovingKeepsOrderAndCookiesAreNeverReused) {
  ComUtilsObjectList list;
  for (std::uintptr_t v : {100u, 200u, 300u}) list.Add(v);
  ASSERT_EQ(list.Remove(100), S_OK);
  struct Expected {
    std::uintptr_t value;
    std::int32_t cookie;
  } expected[] = {{200, 1}, {300, 2}};
  for (int i = 0; i < 2; ++i) {
    std::uintptr_t value = 0;
    std::int32_t cookie = -1;
    ASSERT_EQ(list.GetAt(i, &value, &cookie), S_OK);
    EXPECT_EQ(value, expected[i].value);
    EXPECT_EQ(cookie, expected[i].cookie);
  }
  list.Add(100);
  std::int32_t cookie = -1;
  // Either output may be left out, as the value is here, but not both.
  ASSERT_EQ(list.GetAt(2, nullptr, &cookie), S_OK);
  EXPECT_EQ(cookie, 3);
  EXPECT_EQ(list.GetNextCookie(), 4);
  EXPECT_EQ(list.Remove(999), E_FAIL);
  EXPECT_EQ(list.GetAt(0, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(list.GetAt(-1, nullptr, &cookie), E_FAIL);
  EXPECT_EQ(list.GetAt(3, nullptr, &cookie), E_FAIL);
  ComUtilsObjectList empty;
  EXPECT_EQ(empty.Remove(1), E_FAIL);
}

// Each of the four threads adds 2000 values and removes the 1000 even ones, so 4000 stay listed,
// while the next cookie counts all 8000 adds.
TEST(ComUtilsObjectList, StaysConsistentUnderConcurrentAddAndRemove) {
  ComUtilsObjectList list;
  std::vector<std::thread> threads;
  for (std::uintptr_t t = 0; t < 4; ++t)
    threads.emplace_back([&list, t] {
      for (std::uintptr_t i = 0; i < 2000; ++i) {
        // The thread number in the upper half keeps the values of different threads apart, so a
        // Remove cannot take another thread's value.
        std::uintptr_t value = (t << 32) | i;
        list.Add(value);
        if (i % 2 == 0) list.Remove(value);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(list.GetCount(), 4 * 1000);
  EXPECT_EQ(list.GetNextCookie(), 4 * 2000);
}

TEST(ComUtilsModuleMap, SharedBetweenMapsOfOneProcessAndRefusesWhenFull) {
  ComUtilsModuleMap first;
  ComUtilsModuleMap second;
  EXPECT_EQ(first.Add(0x1000), S_OK);
  EXPECT_EQ(second.Add(0x1000), S_OK);  // listed already: nothing changes
  EXPECT_EQ(second.Remove(0x1000), S_OK);
  EXPECT_EQ(first.Remove(0x1000), E_FAIL);  // one block: it is gone for both
  // The block is empty again at this point, so exactly its capacity fits and the next new value is
  // refused.
  for (std::uint64_t v = 1; v <= kComUtilsModuleMapCapacity; ++v) ASSERT_EQ(first.Add(v), S_OK) << v;
  EXPECT_EQ(first.Add(0xFFFF), E_OUTOFMEMORY);
  EXPECT_EQ(second.Add(5), S_OK);  // present already: fine even when full
  EXPECT_EQ(first.Remove(1), S_OK);
  EXPECT_EQ(first.Add(0xFFFF), S_OK);
}

TEST(ComUtilsModuleMap, RegistersOneModuleOnlyAndLeavesOnDestruction) {
  ComUtilsModuleMap observer;
  {
    ComUtilsModuleMap map;
    map.RegisterModule(reinterpret_cast<HMODULE>(0x5000));
    map.RegisterModule(reinterpret_cast<HMODULE>(0x6000));  // ignored: one is stored
    EXPECT_EQ(observer.Remove(0x6000), E_FAIL);
    // S_OK would come back whether or not the value was listed; the failing Remove after the scope
    // is what shows that the destructor took it out.
    EXPECT_EQ(observer.Add(0x5000), S_OK);
  }
  EXPECT_EQ(observer.Remove(0x5000), E_FAIL);  // the destructor removed it
}

// A class defined in this test program.
const CLSID CLSID_Local{0x6E6F7276, 0xC100, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xC1, 0x00}};
// These counts last for the whole process, so the exact values expected below depend on which
// tests ran before in the same process.
int g_init_calls = 0;
int g_deinit_calls = 0;

class LocalObject : public ComUtilsObject {
 public:
  using ComUtilsObject::ComUtilsObject;
  // The nothrow form gives a null pointer when memory runs out instead of throwing through the
  // class entry.
  static ComUtilsObject* Create(IUnknown* outer, HRESULT* hr) { return new (std::nothrow) LocalObject(outer, hr); }
};

void CountInit(BOOL init, const CLSID* clsid) {
  EXPECT_EQ(*clsid, CLSID_Local);
  ++(init ? g_init_calls : g_deinit_calls);
}

ComUtilsClassEntry s_local(&CLSID_Local, LocalObject::Create, CountInit, nullptr);

// A second class whose init callback takes its time, to show that creations wait for the pass.
const CLSID CLSID_Slow{0x6E6F7276, 0xC101, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xC1, 0x01}};
// Set on the runner thread and read on the test's thread, hence atomic.
std::atomic<bool> g_slow_started{false};
std::atomic<bool> g_slow_finished{false};

// The finished flag is set only after the pause, so a creation that did not wait for the pass
// would still find it false.
void SlowInit(BOOL init, const CLSID*) {
  if (!init) return;
  g_slow_started = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  g_slow_finished = true;
}

ComUtilsClassEntry s_slow(&CLSID_Slow, LocalObject::Create, SlowInit, nullptr);

// The first creation starts the init pass on the runner; the second is made only once SlowInit is
// known to be running. One count for the other class shows that a single pass served both
// creations.
TEST(ComUtilsClassEntry, CreationOnAnotherThreadWaitsForTheClassInitPass) {
  HRESULT hr = S_OK;
  ComUtilsObject* first = nullptr;
  std::thread runner([&] { first = s_slow.CreateObject(nullptr, &hr); });
  while (!g_slow_started) std::this_thread::yield();
  ComUtilsObject* second = s_local.CreateObject(nullptr, &hr);
  EXPECT_TRUE(g_slow_finished);  // the pass ended before this creation went on
  runner.join();
  EXPECT_EQ(g_init_calls, 1);
  for (ComUtilsObject* object : {first, second}) {
    // A new object starts with no references, so this pair takes the count from 0 to 1 and back,
    // which destroys it.
    object->NonDelegatingAddRef();
    object->NonDelegatingRelease();
  }
}

// Of two live objects the first is destroyed while attached and leaves the entry's list; the
// second is detached first, so its end is not reported.
TEST(ComUtilsClassEntry, DetachClearsLiveObjectsEntries) {
  EXPECT_EQ(ComUtilsFindClass(CLSID_Local), &s_local);
  EXPECT_EQ(ComUtilsFindClass(GUID_NULL), nullptr);
  HRESULT hr = S_OK;
  ComUtilsObject* first = s_local.CreateObject(nullptr, &hr);
  ComUtilsObject* second = s_local.CreateObject(nullptr, &hr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(g_init_calls, 1);
  EXPECT_EQ(first->GetClassEntry(), &s_local);
  EXPECT_EQ(s_local.GetLiveCount(), 2);
  first->NonDelegatingAddRef();
  EXPECT_EQ(first->NonDelegatingRelease(), 0u);  // destroyed: unlisted
  EXPECT_EQ(s_local.GetLiveCount(), 1);
  EXPECT_EQ(s_local.GetObjectList().GetCount(), 1);

  ComUtilsDetachObjects();
  EXPECT_EQ(second->GetClassEntry(), nullptr);
  ComUtilsInitClasses(FALSE);
  EXPECT_EQ(g_deinit_calls, 1);
  second->NonDelegatingAddRef();
  second->NonDelegatingRelease();  // no longer calls back into the entry
  // The count stays at 1 although the object is gone, because its link to the entry was cleared
  // before the release.
  EXPECT_EQ(s_local.GetLiveCount(), 1);
}

TEST(ComUtilsClassEntry, NoDeinitWithoutInit) {
  ComUtilsInitClasses(FALSE);
  EXPECT_EQ(g_deinit_calls, 0);
}

TEST(ComUtilsObject, InterfaceHelperAndDescription) {
  HRESULT hr = S_OK;
  // This object lives on the stack, so the test must not release it to zero, which would make it
  // delete itself.
  LocalObject object(nullptr, &hr);
  // A non-null start value makes the later null check prove that the failed query cleared the
  // output.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(ComUtilsGetInterface(nullptr, &out), E_NOINTERFACE);
  EXPECT_EQ(ComUtilsGetInterface(object.AsNonDelegatingUnknown(), nullptr), E_INVALIDARG);
  EXPECT_EQ(object.NonDelegatingQueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object.GetControllingUnknown(), object.AsNonDelegatingUnknown());
  // Being static, it can be used in the lambda without a capture, and a lambda without captures
  // converts to a plain function pointer.
  static std::string described;
  object.DebugDescribe([](LPCSTR text) { described = text; });
  EXPECT_EQ(described, "Unknown object");
  EXPECT_EQ(ComUtilsLockModule(TRUE), 2);  // the object counts one
  EXPECT_EQ(ComUtilsLockModule(FALSE), 1);
}

}  // namespace
