// The container-facing interfaces of a control, each a small object inside ControlInterfaces
// that shares the control's reference count and identity and hands the work to the control.
#pragma once

#include "olecontrol/ole_control.h"

// One interface of the control: IUnknown goes to the control.
template <class Interface>
class ControlPart : public Interface {
 public:
  // The part keeps only a reference to the control and has no state or count of its own.
  explicit ControlPart(COleControl& control) : control_(control) {}
  // COM takes two interface pointers for the same object only if both answer the same IUnknown, so
  // no part may answer this by itself.
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return control_.ExternalQueryInterface(riid, ppv); }
  // A container that holds just one part keeps the whole control alive through this count.
  ULONG AddRef() override { return control_.ExternalAddRef(); }
  ULONG Release() override { return control_.ExternalRelease(); }

 protected:
  // This reference is not counted, so the control has to outlive the part.
  COleControl& control_;
};

// There is one nested class per interface instead of one class that inherits them all, because the
// interfaces reuse method names. GetExtent in OleObject and ViewObject takes different arguments,
// and GetWindow, InitNew, Load and Save also occur in more than one interface. A method with an
// inline body here is complete: it gives a fixed answer or makes one call on the control.
class ControlInterfaces {
 public:
  explicit ControlInterfaces(COleControl& control);
  // The result is a void*, so the compiler cannot adjust it later. It has to point at exactly the
  // interface that was asked for, since each part has its own address and its own method table.
  void* find(REFIID riid);

  // The inherited constructor takes the control, so the part can be built only with one. Verbs,
  // extent, client site and closing are worked out elsewhere, while monikers, clipboard data and
  // advise connections are refused.
  class OleObject final : public ControlPart<IOleObject> {
   public:
    using ControlPart::ControlPart;
    HRESULT SetClientSite(IOleClientSite* site) override;
    HRESULT GetClientSite(IOleClientSite** site) override;
    HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT Close(DWORD save_option) override;
    HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG index, HWND parent, LPCRECT position) override;
    HRESULT EnumVerbs(IEnumOLEVERB** verbs) override;
    HRESULT Update() override { return S_OK; }
    HRESULT IsUpToDate() override { return S_OK; }
    HRESULT GetUserClassID(CLSID* clsid) override;
    // OLE_S_USEREG sends the caller to the registry for the type name, where
    // COleObjectFactory::UpdateRegistry writes it as the default value of the CLSID key. The
    // string pointer is left untouched.
    HRESULT GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
    HRESULT SetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT GetExtent(DWORD aspect, SIZEL* size) override;
    // No connection is made and no token is written, so there is nothing for Unadvise to end.
    HRESULT Advise(IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT Unadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
    HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
  };

  // Both deactivation calls go straight to the control and return its result, so the state of
  // activation is kept there and not in this part.
  class InPlaceObject final : public ControlPart<IOleInPlaceObject> {
   public:
    using ControlPart::ControlPart;
    HRESULT GetWindow(HWND* hwnd) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT InPlaceDeactivate() override { return control_.InPlaceDeactivate(); }
    HRESULT UIDeactivate() override { return control_.UIDeactivate(); }
    HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) override;
    HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
  };

  class InPlaceActiveObject final : public ControlPart<IOleInPlaceActiveObject> {
   public:
    using ControlPart::ControlPart;
    HRESULT GetWindow(HWND* hwnd) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // S_FALSE means the key was not used, so the container goes on with its own handling of the
    // message. S_OK here would swallow the keystroke.
    HRESULT TranslateAccelerator(LPMSG) override { return S_FALSE; }
    HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT EnableModeless(BOOL) override { return S_OK; }
  };

  class OleControl final : public ControlPart<IOleControl> {
   public:
    using ControlPart::ControlPart;
    HRESULT GetControlInfo(CONTROLINFO* info) override;
    HRESULT OnMnemonic(MSG*) override { return S_OK; }
    HRESULT OnAmbientPropertyChange(DISPID id) override;
    HRESULT FreezeEvents(BOOL freeze) override;
  };

  class ViewObject final : public ControlPart<IViewObject2> {
   public:
    using ControlPart::ControlPart;
    // The signature, with its plain function pointer for keep_going, has to match IViewObject2
    // exactly or override will not compile.
    HRESULT Draw(DWORD aspect, LONG index, void* aspect_info, DVTARGETDEVICE* target, HDC target_dc, HDC draw_dc,
                 LPCRECTL bounds, LPCRECTL window_bounds, BOOL (*keep_going)(ULONG_PTR), ULONG_PTR argument) override;
    HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override { return E_NOTIMPL; }
    HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
    HRESULT GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
    HRESULT GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, LPSIZEL size) override;
  };

  class DataObject final : public ControlPart<IDataObject> {
   public:
    using ControlPart::ControlPart;
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override;
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
  };

  class PersistStreamInit final : public ControlPart<IPersistStreamInit> {
   public:
    using ControlPart::ControlPart;
    HRESULT GetClassID(CLSID* clsid) override;
    // Both answers are success codes, so a caller has to compare with S_OK; SUCCEEDED would be
    // true for an unmodified control as well.
    HRESULT IsDirty() override { return control_.IsModified() ? S_OK : S_FALSE; }
    HRESULT Load(LPSTREAM stream) override;
    HRESULT Save(LPSTREAM stream, BOOL clear_dirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
    // A container starts a control with either InitNew or Load. The property bag part has its own
    // pair for containers that store named values instead of a stream.
    HRESULT InitNew() override;
  };

  class PersistPropertyBag final : public ControlPart<IPersistPropertyBag> {
   public:
    using ControlPart::ControlPart;
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT InitNew() override;
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    HRESULT Save(IPropertyBag* bag, BOOL clear_dirty, BOOL save_all) override;
  };

  class ClassInfo final : public ControlPart<IProvideClassInfo2> {
   public:
    using ControlPart::ControlPart;
    HRESULT GetClassInfo(ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetGUID(DWORD kind, GUID* guid) override;
  };

  class PropertyPages final : public ControlPart<ISpecifyPropertyPages> {
   public:
    using ControlPart::ControlPart;
    HRESULT GetPages(CAUUID* pages) override;
  };

  // The parts are held by value, so an interface pointer given to a container points into this
  // object. It must stay at its address for as long as such a pointer is in use.
  OleObject ole_object;
  InPlaceObject in_place_object;
  InPlaceActiveObject in_place_active_object;
  OleControl ole_control;
  ViewObject view_object;
  DataObject data_object;
  PersistStreamInit persist_stream;
  PersistPropertyBag persist_bag;
  ClassInfo class_info;
  PropertyPages property_pages;
};
