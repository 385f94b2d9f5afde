// Controls' system side: pictures (IPicture, IPictureDisp, OleCreatePictureIndirect), event
// connections (IConnectionPointContainer, IConnectionPoint), persistence through streams and
// property bags, class information, and the result codes and dispatch ids that controls share.
#pragma once

#include "win/gdi.h"
#include "win/oleauto.h"
#include "win/storage.h"

// ---- Result codes -------------------------------------------------------------------------
#define NORV_CTL(value) static_cast<HRESULT>(value##u)
inline constexpr HRESULT CONNECT_E_NOCONNECTION = NORV_CTL(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = NORV_CTL(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = NORV_CTL(0x80040202);
inline constexpr HRESULT CTL_E_ILLEGALFUNCTIONCALL = NORV_CTL(0x800A0005);
inline constexpr HRESULT CTL_E_OVERFLOW = NORV_CTL(0x800A0006);
inline constexpr HRESULT CTL_E_OUTOFMEMORY = NORV_CTL(0x800A0007);
inline constexpr HRESULT CTL_E_INVALIDPROPERTYVALUE = NORV_CTL(0x800A017C);
inline constexpr HRESULT CTL_E_SETNOTSUPPORTEDATRUNTIME = NORV_CTL(0x800A017D);
inline constexpr HRESULT CTL_E_SETNOTSUPPORTED = NORV_CTL(0x800A017F);
inline constexpr HRESULT CTL_E_SETNOTPERMITTED = NORV_CTL(0x800A0183);
inline constexpr HRESULT CTL_E_GETNOTSUPPORTEDATRUNTIME = NORV_CTL(0x800A0189);
inline constexpr HRESULT CTL_E_GETNOTSUPPORTED = NORV_CTL(0x800A018A);
inline constexpr HRESULT CTL_E_PROPERTYNOTFOUND = NORV_CTL(0x800A01A6);
inline constexpr HRESULT CTL_E_INVALIDPICTURE = NORV_CTL(0x800A01E1);
inline constexpr HRESULT CTL_E_CUSTOM_FIRST = NORV_CTL(0x800A0258);
#undef NORV_CTL

// ---- Stock dispatch ids -------------------------------------------------------------------
inline constexpr DISPID DISPID_ABOUTBOX = -552;
inline constexpr DISPID DISPID_REFRESH = -550;
inline constexpr DISPID DISPID_CLICK = -600;
inline constexpr DISPID DISPID_DBLCLICK = -601;
inline constexpr DISPID DISPID_KEYDOWN = -602;
inline constexpr DISPID DISPID_KEYPRESS = -603;
inline constexpr DISPID DISPID_KEYUP = -604;
inline constexpr DISPID DISPID_MOUSEDOWN = -605;
inline constexpr DISPID DISPID_MOUSEMOVE = -606;
inline constexpr DISPID DISPID_MOUSEUP = -607;
inline constexpr DISPID DISPID_ERROREVENT = -608;
// Ambient properties a container answers on its site's IDispatch.
inline constexpr DISPID DISPID_AMBIENT_BACKCOLOR = -701;
inline constexpr DISPID DISPID_AMBIENT_DISPLAYNAME = -702;
inline constexpr DISPID DISPID_AMBIENT_FORECOLOR = -704;
inline constexpr DISPID DISPID_AMBIENT_USERMODE = -709;
inline constexpr DISPID DISPID_AMBIENT_UIDEAD = -710;
// The properties of a picture's dispatch interface.
inline constexpr DISPID DISPID_PICT_HANDLE = 0;
inline constexpr DISPID DISPID_PICT_HPAL = 2;
inline constexpr DISPID DISPID_PICT_TYPE = 3;
inline constexpr DISPID DISPID_PICT_WIDTH = 4;
inline constexpr DISPID DISPID_PICT_HEIGHT = 5;

// ---- Pictures -----------------------------------------------------------------------------
using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;
using OLE_XPOS_PIXELS = LONG;
using OLE_YPOS_PIXELS = LONG;

inline constexpr SHORT PICTYPE_UNINITIALIZED = -1;
inline constexpr SHORT PICTYPE_NONE = 0;
inline constexpr SHORT PICTYPE_BITMAP = 1;
inline constexpr SHORT PICTYPE_METAFILE = 2;
inline constexpr SHORT PICTYPE_ICON = 3;
inline constexpr SHORT PICTYPE_ENHMETAFILE = 4;

struct PICTDESC {
  // Named, so that the union below declares no anonymous type (which ISO C++ does not allow).
  struct Bitmap {
    HBITMAP hbitmap;
    HPALETTE hpal;
  };
  struct Icon {
    HICON hicon;
  };
  UINT cbSizeofstruct;
  UINT picType;
  union {
    Bitmap bmp;
    Icon icon;
  };
};
using LPPICTDESC = PICTDESC*;

inline constexpr IID IID_IPicture{0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
inline constexpr IID IID_IPictureDisp{0x7BF80981, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// Sizes are in HIMETRIC (0.01 mm): a bitmap's pixels at the screen's logical resolution. The
// source rectangle of Render counts y upwards from the picture's bottom, so the whole picture is
// (0, height, width, -height).
struct IPicture : IUnknown {
  virtual HRESULT get_Handle(OLE_HANDLE* handle) = 0;
  virtual HRESULT get_hPal(OLE_HANDLE* palette) = 0;
  virtual HRESULT get_Type(SHORT* type) = 0;
  virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
  virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
  virtual HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC x_source,
                         OLE_YPOS_HIMETRIC y_source, OLE_XSIZE_HIMETRIC cx_source,
                         OLE_YSIZE_HIMETRIC cy_source, LPCRECT bounds) = 0;
  virtual HRESULT set_hPal(OLE_HANDLE palette) = 0;
  virtual HRESULT get_CurDC(HDC* dc) = 0;
  virtual HRESULT SelectPicture(HDC dc_in, HDC* dc_out, OLE_HANDLE* bitmap_out) = 0;
  virtual HRESULT get_KeepOriginalFormat(BOOL* keep) = 0;
  virtual HRESULT put_KeepOriginalFormat(BOOL keep) = 0;
  virtual HRESULT PictureChanged() = 0;
  virtual HRESULT SaveAsFile(LPSTREAM stream, BOOL save_copy, LONG* size) = 0;
  virtual HRESULT get_Attributes(DWORD* attributes) = 0;
};
using LPPICTURE = IPicture*;

struct IPictureDisp : IDispatch {};
using LPPICTUREDISP = IPictureDisp*;

// A picture object over a bitmap (with its palette, which may be null) or an empty picture
// (PICTYPE_NONE); a null description makes an uninitialised picture. With `own` the object
// deletes the bitmap and palette when it goes. Other picture types answer E_NOTIMPL.
HRESULT OleCreatePictureIndirect(LPPICTDESC description, REFIID riid, BOOL own, LPVOID* object);

// ---- Connection points --------------------------------------------------------------------
inline constexpr IID IID_IConnectionPointContainer{0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnectionPoints{0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnections{0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IProvideClassInfo{0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IProvideClassInfo2{0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

struct IConnectionPoint;
struct IConnectionPointContainer;

struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
  virtual HRESULT Next(ULONG count, CONNECTDATA* connections, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** copy) = 0;
};

struct IEnumConnectionPoints : IUnknown {
  virtual HRESULT Next(ULONG count, IConnectionPoint** points, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;
};

struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};
using LPCONNECTIONPOINT = IConnectionPoint*;

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};
using LPCONNECTIONPOINTCONTAINER = IConnectionPointContainer*;

// Class information without a type library: only the identifiers (GetGUID) are answered.
inline constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;
struct IProvideClassInfo : IUnknown {
  virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;
};
struct IProvideClassInfo2 : IProvideClassInfo {
  virtual HRESULT GetGUID(DWORD kind, GUID* guid) = 0;
};

// ---- Persistence --------------------------------------------------------------------------
inline constexpr IID IID_IPersistStreamInit{0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
inline constexpr IID IID_IPropertyBag{0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IPersistPropertyBag{0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IErrorLog{0x3127CA40, 0x446E, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

struct IPersistStreamInit : IPersist {
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(LPSTREAM stream) = 0;
  virtual HRESULT Save(LPSTREAM stream, BOOL clear_dirty) = 0;
  virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
  virtual HRESULT InitNew() = 0;
};
using LPPERSISTSTREAMINIT = IPersistStreamInit*;

struct IErrorLog : IUnknown {
  virtual HRESULT AddError(LPCOLESTR property, EXCEPINFO* error) = 0;
};

// Read asks for the type in value->vt (VT_EMPTY: the bag's own); a missing name answers E_INVALIDARG.
struct IPropertyBag : IUnknown {
  virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
  virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;
};
using LPPROPERTYBAG = IPropertyBag*;

struct IPersistPropertyBag : IPersist {
  virtual HRESULT InitNew() = 0;
  virtual HRESULT Load(IPropertyBag* bag, IErrorLog* log) = 0;
  virtual HRESULT Save(IPropertyBag* bag, BOOL clear_dirty, BOOL save_all) = 0;
};

// ---- Property pages -----------------------------------------------------------------------
inline constexpr IID IID_IPropertyPageSite{0xB196B28C, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IPropertyPage{0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

inline constexpr DWORD PROPPAGESTATUS_DIRTY = 0x1;
inline constexpr DWORD PROPPAGESTATUS_VALIDATE = 0x2;
inline constexpr DWORD PROPPAGESTATUS_CLEAN = 0x4;

// What a page tells its frame: its title and size in pixels (strings are task memory).
struct PROPPAGEINFO {
  ULONG cb;
  LPOLESTR pszTitle;
  SIZE size;
  LPOLESTR pszDocString;
  LPOLESTR pszHelpFile;
  DWORD dwHelpContext;
};

struct MSG;

struct IPropertyPageSite : IUnknown {
  virtual HRESULT OnStatusChange(DWORD flags) = 0;
  virtual HRESULT GetLocaleID(LCID* locale) = 0;
  virtual HRESULT GetPageContainer(IUnknown** container) = 0;
  virtual HRESULT TranslateAccelerator(MSG* msg) = 0;
};

// Apply answers S_OK when the page's values were written to its objects; a value that fails the
// page's checks answers E_FAIL and keeps the page as it is.
struct IPropertyPage : IUnknown {
  virtual HRESULT SetPageSite(IPropertyPageSite* site) = 0;
  virtual HRESULT Activate(HWND parent, LPCRECT rect, BOOL modal) = 0;
  virtual HRESULT Deactivate() = 0;
  virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
  virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
  virtual HRESULT Show(UINT command) = 0;
  virtual HRESULT Move(LPCRECT rect) = 0;
  virtual HRESULT IsPageDirty() = 0;
  virtual HRESULT Apply() = 0;
  virtual HRESULT Help(LPCOLESTR help_dir) = 0;
  virtual HRESULT TranslateAccelerator(MSG* msg) = 0;
};

// A modal frame over the pages (created by class identifier) for the objects: one tab per page
// in the order given, OK, Cancel and Apply (enabled while a page has changes). OK applies every
// changed page and closes; a page whose values fail its checks is shown and the frame stays.
// S_OK however the frame was closed; the creation's error when a page cannot be made.
HRESULT OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption, ULONG objects, IUnknown** object_list,
                               ULONG pages, const CLSID* page_list, LCID locale, DWORD reserved, LPVOID reserved2);
