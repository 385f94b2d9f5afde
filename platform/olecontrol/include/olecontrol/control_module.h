// A control library: its module object (start and exit), the class factories of its control and
// property pages, and the registration that DllRegisterServer writes. The framework brings the
// library's four entry points (DllGetClassObject, DllCanUnloadNow, DllRegisterServer,
// DllUnregisterServer) and its DllMain, which runs InitInstance when the library is loaded (FALSE
// refuses the load) and ExitInstance when it goes. A control library links the framework whole
// (norv_add_server(... LIBS norv_olecontrol) does).
//
//   class CFotrixModule : public COleControlModule { BOOL InitInstance() override; ... } theModule;
//   static COleObjectFactory factory(CLSID_Fotrix, "FOTRIX.FotrixCtrl.1", "Fotrix Control",
//                                    [] -> CCmdTarget* { return new CFotrixCtrl; },
//                                    ObjectKind::control, OLEMISC_ACTIVATEWHENVISIBLE | ...);
//
// Registration of a control (HKEY_CLASSES_ROOT): CLSID\{clsid} = user type name, with subkeys
// ProgID, InprocServer32 (the library's path, ThreadingModel "Apartment"), Control, TypeLib (the
// library's type library), Version and MiscStatus\1; <ProgID> = user type name with CLSID. A
// property page gets CLSID\{clsid} and InprocServer32. The type library (SetTypeLibrary) is
// registered as keys: TypeLib\{libid}\<major.minor> = help string, with 0\win32 (the library's
// path), FLAGS and HELPDIR, and Interface\{iid} = name with TypeLib (and its Version) for each of
// its interfaces.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "olecontrol/cmd_target.h"

class COleControlModule {
 public:
  COleControlModule();
  COleControlModule(const COleControlModule&) = delete;
  COleControlModule& operator=(const COleControlModule&) = delete;
  virtual ~COleControlModule();

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }

  struct Interface {
    IID iid;
    std::string name;
  };
  struct TypeLibrary {
    GUID id{};
    WORD major = 1;
    WORD minor = 0;
    std::string help_string;
    std::vector<Interface> interfaces;
  };
  void SetTypeLibrary(TypeLibrary library) { type_library_ = std::move(library); }
  const TypeLibrary& GetTypeLibrary() const { return type_library_; }

  HINSTANCE m_hInstance = nullptr;

 private:
  TypeLibrary type_library_;
};

// This library's module object (null when it has none).
COleControlModule* AfxGetModule();

// Objects and server locks that keep the library loaded (DllCanUnloadNow).
void AfxOleLockApp();
void AfxOleUnlockApp();
LONG AfxOleLockCount();

enum class ObjectKind { control, property_page, object };

class COleObjectFactory {
 public:
  using Creator = CCmdTarget* (*)();
  COleObjectFactory(REFCLSID clsid, std::string prog_id, std::string user_type, Creator create,
                    ObjectKind kind = ObjectKind::control, DWORD misc_status = 0);
  COleObjectFactory(const COleObjectFactory&) = delete;
  COleObjectFactory& operator=(const COleObjectFactory&) = delete;
  ~COleObjectFactory();

  const CLSID& GetClassID() const { return clsid_; }
  const std::string& GetProgID() const { return prog_id_; }
  // A new object's IUnknown-derived interface `riid`.
  HRESULT CreateInstance(REFIID riid, void** ppv);
  IClassFactory* GetClassFactory() { return &class_factory_; }
  // Writes (or removes) this class's keys; `library_path` is the library's file.
  HRESULT UpdateRegistry(BOOL register_class, const std::string& library_path) const;

  static COleObjectFactory* Find(REFCLSID clsid);
  static const std::vector<COleObjectFactory*>& All();

 private:
  class ClassFactory final : public IClassFactory {
   public:
    explicit ClassFactory(COleObjectFactory& factory) : factory_(factory) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL lock) override;

   private:
    COleObjectFactory& factory_;
  };

  CLSID clsid_;
  std::string prog_id_;
  std::string user_type_;
  Creator create_;
  ObjectKind kind_;
  DWORD misc_status_;
  ClassFactory class_factory_{*this};
};

namespace norv::olecontrol {

// Everything DllRegisterServer / DllUnregisterServer do, for this library.
HRESULT register_server(BOOL register_classes);

}  // namespace norv::olecontrol
