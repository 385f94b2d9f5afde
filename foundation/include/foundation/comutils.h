// Kept apart from the graphics library's small server frame: this framework aggregates objects, keeps a module map and registers with HRESULTs.
// ComUtils: the COM server framework. Linking foundation_comutils into a server gives it the
// four server entry points and DllMain, which work on the module's list of class entries.
//
// A class announces itself with one static entry:
//
//   ComUtilsObject* CreateThing(IUnknown* outer, HRESULT* hr) { return new (std::nothrow) Thing(outer, hr); }
//   static ComUtilsClassEntry s_thingEntry(&CLSID_Thing, CreateThing, nullptr, nullptr);
//
// and derives from ComUtilsObject, answering its interfaces in NonDelegatingQueryInterface and
// forwarding each interface's IUnknown methods to the controlling unknown (COMUTILS_FORWARD_IUNKNOWN).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "norv/owned_handle.h"
#include "win/com.h"
#include "win/sync.h"

class ComUtilsClassEntry;

// ---- Object list ---------------------------------------------------------------------------

// A growable array of (object address, cookie) pairs. Cookies start at 0 and are never reused.
// Safe for Add and Remove from several threads at once.
class ComUtilsObjectList {
 public:
  struct Pair {
    std::uintptr_t value;
    std::int32_t cookie;
  };

  ComUtilsObjectList() = default;
  ComUtilsObjectList(const ComUtilsObjectList&) = delete;
  ComUtilsObjectList& operator=(const ComUtilsObjectList&) = delete;

  // Appends (value, next cookie); the capacity doubles when full (at least 10). S_OK, or
  // E_OUTOFMEMORY when the array cannot grow.
  virtual HRESULT Add(std::uintptr_t value);
  // Removes the first pair with the value; later pairs keep their order. E_FAIL when absent.
  virtual HRESULT Remove(std::uintptr_t value);
  virtual int GetCount();
  virtual int GetNextCookie();
  // E_INVALIDARG when both outputs are null; E_FAIL for an index outside the list.
  virtual HRESULT GetAt(int index, std::uintptr_t* value, std::int32_t* cookie);
  virtual ~ComUtilsObjectList();

  int GetCapacity();

 private:
  std::mutex lock_;
  int count_ = 0;
  int next_cookie_ = 0;
  Pair* array_ = nullptr;
  int capacity_ = 0;
};

// ---- Object base ---------------------------------------------------------------------------

using ComUtilsOutputFunction = void (*)(LPCSTR text);

// The base of every framework object. Its first three virtual operations have the shape of
// IUnknown's; the object's non-delegating unknown is a small IUnknown inside it that calls them
// (a real IUnknown, rather than the base pointer reinterpreted, so that calls through it are
// well-typed).
class ComUtilsObject {
 public:
  // `hr` is for derived constructors to report a failure; the base leaves it alone.
  ComUtilsObject(IUnknown* outer, HRESULT* hr);
  ComUtilsObject(const ComUtilsObject&) = delete;
  ComUtilsObject& operator=(const ComUtilsObject&) = delete;

  virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv);
  virtual ULONG NonDelegatingAddRef();
  virtual ULONG NonDelegatingRelease();
  virtual ~ComUtilsObject();
  virtual void DebugDescribe(ComUtilsOutputFunction output);

  void SetClassEntry(ComUtilsClassEntry* entry) { class_entry_ = entry; }
  ComUtilsClassEntry* GetClassEntry() const { return class_entry_; }
  // The unknown that interface calls go to: the outer object when aggregated, else this one.
  IUnknown* GetControllingUnknown() const { return controlling_unknown_; }
  // This object's non-delegating unknown.
  IUnknown* AsNonDelegatingUnknown() { return &non_delegating_; }

 private:
  class NonDelegatingUnknown final : public IUnknown {
   public:
    explicit NonDelegatingUnknown(ComUtilsObject* owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner_->NonDelegatingQueryInterface(riid, ppv); }
    ULONG AddRef() override { return owner_->NonDelegatingAddRef(); }
    ULONG Release() override { return owner_->NonDelegatingRelease(); }

   private:
    ComUtilsObject* owner_;
  };

  NonDelegatingUnknown non_delegating_{this};
  IUnknown* controlling_unknown_;
  LONG reference_count_ = 0;
  ComUtilsClassEntry* class_entry_ = nullptr;
};

// The IUnknown methods of an interface implemented by a ComUtilsObject-derived class.
#define COMUTILS_FORWARD_IUNKNOWN                                                                  \
  HRESULT QueryInterface(REFIID riid, void** ppv) override {                                       \
    return GetControllingUnknown()->QueryInterface(riid, ppv);                                     \
  }                                                                                                \
  ULONG AddRef() override { return GetControllingUnknown()->AddRef(); }                            \
  ULONG Release() override { return GetControllingUnknown()->Release(); }

// E_INVALIDARG for a null ppv, E_NOINTERFACE for a null p; else *ppv = p, AddRef'ed, S_OK.
HRESULT ComUtilsGetInterface(IUnknown* p, void** ppv);

// ---- Class entries -------------------------------------------------------------------------

using ComUtilsCreateFunction = ComUtilsObject* (*)(IUnknown* outer, HRESULT* hr);
using ComUtilsClassInitFunction = void (*)(BOOL init, const CLSID* clsid);
using ComUtilsRegisterFunction = HRESULT (*)(BOOL do_register, const CLSID* clsid);

class ComUtilsClassEntry {
 public:
  // Links the entry at the head of the module's class list. Built during static construction.
  ComUtilsClassEntry(const CLSID* clsid, ComUtilsCreateFunction create, ComUtilsClassInitFunction class_init,
                     ComUtilsRegisterFunction register_callback);
  ComUtilsClassEntry(const ComUtilsClassEntry&) = delete;
  ComUtilsClassEntry& operator=(const ComUtilsClassEntry&) = delete;
  virtual ~ComUtilsClassEntry();

  // Runs the class-init pass (first time), creates the object, counts and lists it. Null on failure.
  ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  // A new factory for IID_IUnknown and IID_IClassFactory; E_NOINTERFACE otherwise.
  HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
  // Called by the base destructor: unlists and uncounts the object.
  void ObjectDestroyed(ComUtilsObject* object);

  ComUtilsClassEntry* GetNext() const { return next_; }
  const CLSID* GetClsid() const { return clsid_; }
  LONG GetLiveCount() const { return live_count_; }
  ComUtilsObjectList& GetObjectList() { return *object_list_; }
  ComUtilsClassInitFunction GetClassInit() const { return class_init_; }
  ComUtilsRegisterFunction GetRegisterCallback() const { return register_callback_; }

 private:
  const CLSID* clsid_;
  LONG live_count_ = 0;
  ComUtilsCreateFunction create_;
  ComUtilsClassInitFunction class_init_;
  ComUtilsRegisterFunction register_callback_;
  ComUtilsClassEntry* next_;
  ComUtilsObjectList* object_list_;
};

ComUtilsClassEntry* ComUtilsGetFirstClass();
// The first entry with this class identifier, or null.
ComUtilsClassEntry* ComUtilsFindClass(REFCLSID clsid);

// ---- Class factory -------------------------------------------------------------------------

class ComUtilsClassFactory final : public IClassFactory {
 public:
  explicit ComUtilsClassFactory(ComUtilsClassEntry* entry) : entry_(entry) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  ~ComUtilsClassFactory() = default;
  ComUtilsClassEntry* entry_;
  LONG reference_count_ = 0;
};

// ---- Module-wide helpers -------------------------------------------------------------------

// The class-init callbacks of every class: once with TRUE before the first object is made,
// once with FALSE at detach when the TRUE pass ran.
void ComUtilsInitClasses(BOOL init);
// Counts a lock (TRUE) or drops one (FALSE); returns the new count.
LONG ComUtilsLockModule(BOOL lock);
void ComUtilsProcessAttach(BOOL attach);
// Clears the class entry of every live object, so objects that outlive the module's entries
// never call back into them.
void ComUtilsDetachObjects();
// The module's instance handle (stored at attach; null before).
HINSTANCE ComUtilsGetModuleInstance();

HRESULT ComUtilsRegisterClasses();
HRESULT ComUtilsUnregisterClasses();
// Threading model: 0 none, 1 "Apartment", 2 "Both".
HRESULT ComUtilsRegisterInprocServer(LPCSTR module_file, const CLSID* clsid, int threading_model);
HRESULT ComUtilsWriteServerKey(LPCSTR path, LPCSTR server_key, const CLSID* clsid, int threading_model);
HRESULT ComUtilsUnregisterInprocServer(const CLSID* clsid);
HRESULT ComUtilsDeleteServerKey(LPCSTR server_key, const CLSID* clsid);

// ---- Module map ----------------------------------------------------------------------------

// The per-process shared block "ComUtils_Map_%08x" (the process id): the module handles of
// every framework module loaded in the process. Handles are 64-bit here, so each entry is 8
// bytes (the block is 8,224 bytes).
struct ComUtilsModuleBlock {
  LONG use_count;                // ComUtilsModuleMap objects in the process that map the block
  CRITICAL_SECTION lock;         // guards the entries
  DWORD entry_count;
  std::uint64_t entries[1024];   // module handles, unordered, no duplicates
};
static_assert(offsetof(ComUtilsModuleBlock, lock) == 4);
static_assert(offsetof(ComUtilsModuleBlock, entry_count) == 28);
static_assert(offsetof(ComUtilsModuleBlock, entries) == 32);
static_assert(sizeof(ComUtilsModuleBlock) == 8224);

inline constexpr DWORD kComUtilsModuleMapCapacity = 1024;

class ComUtilsModuleMap {
 public:
  ComUtilsModuleMap();
  ComUtilsModuleMap(const ComUtilsModuleMap&) = delete;
  ComUtilsModuleMap& operator=(const ComUtilsModuleMap&) = delete;
  ~ComUtilsModuleMap();

  // Stores the handle and adds it, only while no handle is stored.
  void RegisterModule(HMODULE module);
  // E_FAIL without the block; E_OUTOFMEMORY when all 1,024 entries are taken; S_OK otherwise
  // (also when the value is listed already).
  HRESULT Add(std::uint64_t value);
  // E_FAIL without the block or when the value is not listed.
  HRESULT Remove(std::uint64_t value);

 private:
  HMODULE registered_;
  norv::OwnedHandle mapping_;  // closed after the destructor has unmapped the view
  ComUtilsModuleBlock* view_ = nullptr;
};

// The module's one map, constructed at load and destroyed at unload.
ComUtilsModuleMap& ComUtilsGetModuleMap();

// The block's name for a process: "ComUtils_Map_%08x".
void ComUtilsModuleMapName(DWORD process_id, char (&name)[32]);
