// Embedding a control in a container: the object's side (IOleObject, IOleInPlaceObject,
// IOleInPlaceActiveObject, IOleControl, IViewObject2, ISpecifyPropertyPages) and the
// container's (IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame, IOleControlSite), with verbs,
// extents in HIMETRIC and the in-place activation protocol.
#pragma once

#include "win/ole.h"
#include "win/olectl.h"
#include "win/user.h"

// ---- Records and constants ----------------------------------------------------------------
struct SIZEL {
  // Extents travel in HIMETRIC, 0.01 mm a unit, so an inch is 2540. A control 200 pixels wide on a
  // 96 dpi screen is 200 * 2540 / 96, about 5292 units.
  LONG cx;
  LONG cy;
};
using LPSIZEL = SIZEL*;
struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECTL = RECTL*;
using LPCRECTL = const RECTL*;
struct POINTF {
  float x;
  float y;
};
using BORDERWIDTHS = RECT;
using LPCBORDERWIDTHS = const RECT*;
using LPBORDERWIDTHS = RECT*;
using HOLEMENU = HGLOBAL;

// Menus per group on the shared menu bar. The container fills entries 0, 2 and 4 and the object 1,
// 3 and 5, so the two can write one array without overlap. An object's first group goes in at
// position width[0], its second at width[0] + width[1] + width[2]. With {1, 1, 2, ...} the second
// starts at 4.
struct OLEMENUGROUPWIDTHS {
  LONG width[6];
};

struct OLEINPLACEFRAMEINFO {
  // The caller sets this to the structure's size before GetWindowContext, so that the container
  // can tell which layout it is filling.
  UINT cb;
  BOOL fMDIApp;
  HWND hwndFrame;
  HACCEL haccel;
  UINT cAccelEntries;
};
using LPOLEINPLACEFRAMEINFO = OLEINPLACEFRAMEINFO*;

struct OLEVERB {
  // Zero and negative numbers are the predefined OLEIVERB_ verbs. An object numbers its own verbs
  // from 1 upwards.
  LONG lVerb;
  LPOLESTR lpszVerbName;
  DWORD fuFlags;
  DWORD grfAttribs;
};
using LPOLEVERB = OLEVERB*;

struct CONTROLINFO {
  ULONG cb;
  HACCEL hAccel;
  USHORT cAccel;
  DWORD dwFlags;
};

// Counted array of identifiers (property pages); the array is task memory the caller frees.
struct CAUUID {
  ULONG cElems;
  GUID* pElems;
};

// Passed as DoVerb's first argument. INPLACEACTIVATE opens the object's window in the container,
// while UIACTIVATE also brings up its menus and border tools.
inline constexpr LONG OLEIVERB_PRIMARY = 0;
inline constexpr LONG OLEIVERB_SHOW = -1;
inline constexpr LONG OLEIVERB_OPEN = -2;
inline constexpr LONG OLEIVERB_HIDE = -3;
inline constexpr LONG OLEIVERB_UIACTIVATE = -4;
inline constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
inline constexpr LONG OLEIVERB_DISCARDUNDOSTATE = -6;
inline constexpr LONG OLEIVERB_PROPERTIES = -7;

inline constexpr DWORD OLEVERBATTRIB_NEVERDIRTIES = 1;
inline constexpr DWORD OLEVERBATTRIB_ONCONTAINERMENU = 2;

// These are alternatives, not bits to combine. Zero asks for saving, so a zeroed argument to Close
// does not discard changes.
inline constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
inline constexpr DWORD OLECLOSE_NOSAVE = 1;
inline constexpr DWORD OLECLOSE_PROMPTSAVE = 2;

// Bits that GetMiscStatus combines. INSIDEOUT, ACTIVATEWHENVISIBLE and SETCLIENTSITEFIRST together
// give 0x20180. The last one asks the container to call SetClientSite before loading or
// initialising the object, so that ambient properties can be read during the load.
inline constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
inline constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
inline constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
inline constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
inline constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;

inline constexpr DWORD USERCLASSTYPE_FULL = 1;
inline constexpr DWORD USERCLASSTYPE_SHORT = 2;
inline constexpr DWORD USERCLASSTYPE_APPNAME = 3;

// Failure codes have the top bit set and do not fit a positive signed 32-bit value, hence the
// unsigned suffix and the cast. The success codes below need neither.
#define NORV_OLE(value) static_cast<HRESULT>(value##u)
inline constexpr HRESULT OLE_E_NOTRUNNING = NORV_OLE(0x80040005);
inline constexpr HRESULT OLEOBJ_E_NOVERBS = NORV_OLE(0x80040180);
inline constexpr HRESULT OLEOBJ_E_INVALIDVERB = NORV_OLE(0x80040181);
// A success code, so a check for failure alone does not notice it. It is not OLEOBJ_E_INVALIDVERB
// with the top bit cleared: that gives 0x00040181, which is OLEOBJ_S_CANNOT_DOVERB_NOW.
inline constexpr HRESULT OLEOBJ_S_INVALIDVERB = 0x00040180;
inline constexpr HRESULT OLEOBJ_S_CANNOT_DOVERB_NOW = 0x00040181;
inline constexpr HRESULT OLE_S_USEREG = 0x00040000;
inline constexpr HRESULT OLE_E_PROMPTSAVECANCELLED = NORV_OLE(0x8004000C);
#undef NORV_OLE

// The identifiers down to IID_IEnumOLEVERB differ only in their first field, so a wrong digit
// there names another interface instead of none.
inline constexpr IID IID_IOleObject{0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceObject{0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleWindow{0x00000114, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceUIWindow{0x00000115, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceFrame{0x00000116, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceActiveObject{0x00000117, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleClientSite{0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceSite{0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IViewObject{0x0000010D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IViewObject2{0x00000127, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumOLEVERB{0x00000104, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleControl{0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IOleControlSite{0xB196B289, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_ISpecifyPropertyPages{0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// Only pointers to these appear below, so declaring the names is enough.
struct IMoniker;
struct IOleContainer;
struct IAdviseSink;
struct IEnumSTATDATA;

// ---- The container's side -----------------------------------------------------------------
struct IOleWindow : IUnknown {
  // Virtual methods are laid out in declaration order, base first. Inserting or moving one here
  // shifts the methods of each interface derived from this one, and callers built with the old
  // order would reach the wrong method.
  virtual HRESULT GetWindow(HWND* hwnd) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;
};

struct IOleInPlaceActiveObject;

struct IOleInPlaceUIWindow : IOleWindow {
  // Border space is negotiated in this order: GetBorder, RequestBorderSpace, SetBorderSpace. The
  // widths use a RECT but are thicknesses, not coordinates: {0, 28, 0, 0} claims a strip of 28
  // pixels along the top.
  virtual HRESULT GetBorder(LPRECT border) = 0;
  virtual HRESULT RequestBorderSpace(LPCBORDERWIDTHS widths) = 0;
  virtual HRESULT SetBorderSpace(LPCBORDERWIDTHS widths) = 0;
  virtual HRESULT SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) = 0;
};

struct IOleInPlaceFrame : IOleInPlaceUIWindow {
  // The object starts with an empty menu, lets the container insert its groups here, adds its own,
  // and then calls SetMenu. On deactivation RemoveMenus takes the container's groups out again
  // before the object destroys the menu.
  virtual HRESULT InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths) = 0;
  virtual HRESULT SetMenu(HMENU shared, HOLEMENU descriptor, HWND active_object) = 0;
  virtual HRESULT RemoveMenus(HMENU shared) = 0;
  virtual HRESULT SetStatusText(LPCOLESTR text) = 0;
  // FALSE while the object shows a modal dialog, TRUE afterwards.
  virtual HRESULT EnableModeless(BOOL enable) = 0;
  virtual HRESULT TranslateAccelerator(LPMSG msg, WORD id) = 0;
};

struct IOleClientSite : IUnknown {
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT GetContainer(IOleContainer** container) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;
};
using LPOLECLIENTSITE = IOleClientSite*;

// GetWindow gives the parent of the object's window; GetWindowContext its position in that
// window (pixels) and the clipping rectangle.
struct IOleInPlaceSite : IOleWindow {
  // Activation runs CanInPlaceActivate, OnInPlaceActivate, GetWindowContext, then OnUIActivate if
  // the object shows its interface. Deactivation goes back through OnUIDeactivate and
  // OnInPlaceDeactivate. S_FALSE here is a refusal although it counts as success, so compare with
  // S_OK.
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                   LPRECT clip, LPOLEINPLACEFRAMEINFO frame_info) = 0;
  virtual HRESULT Scroll(SIZE extent) = 0;
  virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT DiscardUndoState() = 0;
  virtual HRESULT DeactivateAndUndo() = 0;
  // The object asks for a new rectangle here and moves its window when the container answers
  // through IOleInPlaceObject::SetObjectRects.
  virtual HRESULT OnPosRectChange(LPCRECT position) = 0;
};

// LockInPlaceActive keeps the container from deactivating the object while it fires events.
struct IOleControlSite : IUnknown {
  virtual HRESULT OnControlInfoChanged() = 0;
  // Each TRUE needs a matching FALSE, also on error paths, or the container stays unable to
  // deactivate the object.
  virtual HRESULT LockInPlaceActive(BOOL lock) = 0;
  virtual HRESULT GetExtendedControl(IDispatch** control) = 0;
  // Converts in either direction: the flags decide which of the two points is read and which is
  // written.
  virtual HRESULT TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) = 0;
  virtual HRESULT TranslateAccelerator(MSG* msg, DWORD modifiers) = 0;
  virtual HRESULT OnFocus(BOOL got_focus) = 0;
  virtual HRESULT ShowPropertyFrame() = 0;
};

// ---- The object's side --------------------------------------------------------------------
struct IEnumOLEVERB : IUnknown {
  // S_FALSE means fewer verbs than requested were delivered, so a loop must look at the fetched
  // count and not only for failure.
  virtual HRESULT Next(ULONG count, LPOLEVERB verbs, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumOLEVERB** copy) = 0;
};

struct IOleObject : IUnknown {
  // A null site detaches the object from its container.
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(LPCOLESTR container_app, LPCOLESTR container_object) = 0;
  virtual HRESULT Close(DWORD save_option) = 0;
  virtual HRESULT SetMoniker(DWORD which, IMoniker* moniker) = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
  virtual HRESULT GetClipboardData(DWORD reserved, IDataObject** data) = 0;
  // The position is in pixels relative to the parent window, unlike SetExtent and GetExtent, which
  // use HIMETRIC.
  virtual HRESULT DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG index, HWND parent, LPCRECT position) = 0;
  virtual HRESULT EnumVerbs(IEnumOLEVERB** verbs) = 0;
  virtual HRESULT Update() = 0;
  virtual HRESULT IsUpToDate() = 0;
  virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
  virtual HRESULT GetUserType(DWORD form, LPOLESTR* name) = 0;
  virtual HRESULT SetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT Advise(IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT Unadvise(DWORD connection) = 0;
  virtual HRESULT EnumAdvise(IEnumSTATDATA** advises) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  virtual HRESULT SetColorScheme(LOGPALETTE* palette) = 0;
};
using LPOLEOBJECT = IOleObject*;

struct IOleInPlaceObject : IOleWindow {
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  // The position gives the object's full size and the clip only the visible part, so scaling to
  // the clip would distort a partly scrolled object.
  virtual HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) = 0;
  virtual HRESULT ReactivateAndUndo() = 0;
};

struct IOleInPlaceActiveObject : IOleWindow {
  // S_OK means the object consumed the key. S_FALSE hands it back for the container's normal
  // message handling.
  virtual HRESULT TranslateAccelerator(LPMSG msg) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
  virtual HRESULT ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame_window) = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;
};

struct IOleControl : IUnknown {
  virtual HRESULT GetControlInfo(CONTROLINFO* info) = 0;
  virtual HRESULT OnMnemonic(MSG* msg) = 0;
  virtual HRESULT OnAmbientPropertyChange(DISPID id) = 0;
  // Calls nest: after two TRUE calls, events resume only after the second FALSE.
  virtual HRESULT FreezeEvents(BOOL freeze) = 0;
};

struct IViewObject : IUnknown {
  // During a long drawing the object calls keep_going with the given argument at intervals, and a
  // FALSE result cancels the rest. The callback may be null.
  virtual HRESULT Draw(DWORD aspect, LONG index, void* aspect_info, DVTARGETDEVICE* target, HDC target_dc,
                       HDC draw_dc, LPCRECTL bounds, LPCRECTL window_bounds, BOOL (*keep_going)(ULONG_PTR),
                       ULONG_PTR keep_going_argument) = 0;
  virtual HRESULT GetColorSet(DWORD aspect, LONG index, void* aspect_info, DVTARGETDEVICE* target,
                              HDC target_dc, LOGPALETTE** colours) = 0;
  // The value written to freeze is the key that Unfreeze needs later.
  virtual HRESULT Freeze(DWORD aspect, LONG index, void* aspect_info, DWORD* freeze) = 0;
  virtual HRESULT Unfreeze(DWORD freeze) = 0;
  virtual HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
  virtual HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) = 0;
};

struct IViewObject2 : IViewObject {
  virtual HRESULT GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, LPSIZEL size) = 0;
};

struct ISpecifyPropertyPages : IUnknown {
  // The caller supplies the structure and the object allocates the array. Its cElems and pElems
  // fit the pages and page_list arguments of OleCreatePropertyFrame, after which the caller frees
  // pElems.
  virtual HRESULT GetPages(CAUUID* pages) = 0;
};
