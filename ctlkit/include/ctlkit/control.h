// The interfaces every control of the library answers, and those it calls back: the host's
// event sink and the panel that holds it. Slots are in table order; reserved slots belong to the
// panels and controls that fill them.
#pragma once

#include <cstdint>

#include "ctlkit/ids.h"
#include "ctlkit/string_table.h"
#include "win/gdi.h"
#include "win/ole.h"
#include "win/shellapi.h"
#include "win/storage.h"
#include "win/unknown.h"

inline constexpr IID IID_INorvControl = ctlkit::interface_id(0x421);
inline constexpr IID IID_INorvControlPictures = ctlkit::interface_id(0x437);
inline constexpr IID IID_INorvNotify = ctlkit::interface_id(0x422);
inline constexpr IID IID_INorvPanel = ctlkit::interface_id(0x423);
// A second identifier of the panel's interface; the excitement asks for it.
inline constexpr IID IID_INorvPanel2 = ctlkit::interface_id(0x607);
// Offered by objects dragged onto a control that stand for one picture file.
inline constexpr IID IID_INorvPictureFile = ctlkit::interface_id(0x411);

// The window class every control's window has.
inline constexpr char kNorvControlClass[] = "NORVCONTROL";

namespace ctlkit {

// Control state bits.
inline constexpr DWORD kStatePressed = 0x1;
inline constexpr DWORD kStateTracking = 0x2;
inline constexpr DWORD kStateKeyboard = 0x4;
inline constexpr DWORD kStateExcited = 0x8;
inline constexpr DWORD kStateDimmed = 0x20;
inline constexpr DWORD kStateInactive = 0x40;
inline constexpr DWORD kStateLook = 0x80;
inline constexpr DWORD kStateHidden = 0x100;
inline constexpr DWORD kStateSelected = 0x200;
// The bits SetState may change; the rest are the control classes' own.
inline constexpr DWORD kStateSettable = 0x3E8;
// A change of these repaints a control.
inline constexpr DWORD kStateRepaints = 0x2A8;

// How long ending a control's window from another thread waits, at most, for that thread.
inline constexpr DWORD kCrossThreadDestroyTimeout = 2000;

// The timer that ends the hover highlight once the cursor has left.
inline constexpr UINT_PTR kExcitementTimer = 48813;

// Size kinds of GetSize and SetSize.
inline constexpr long kSizePreferred = 0;
inline constexpr long kSizeHandle = 1;
inline constexpr long kSizeMinimum = 3;

}  // namespace ctlkit

struct INorvControl;

// One link of the chain a change travels along between linked controls (stack records).
struct NorvLinkRecord {
  INorvControl* control;
  NorvLinkRecord* next;
};

struct INorvControl : IUnknown {
  virtual HRESULT SetLink(INorvControl* other, long cookie) = 0;
  virtual HRESULT SetAttribute(long id, LONG_PTR value) = 0;
  virtual HRESULT GetAttribute(long id, void* out) = 0;
  virtual HRESULT Save(IStorage* storage) = 0;
  virtual HRESULT Load(IStorage* storage) = 0;
  virtual HRESULT SetRedraw(BOOL on) = 0;
  virtual HRESULT CreateWindow(HWND parent, long x, long y) = 0;
  virtual HRESULT GetSize(long kind, SIZE* out) = 0;
  virtual HRESULT SetSize(long kind, const SIZE* size) = 0;
  virtual HRESULT GetPosition(POINT* out) = 0;
  virtual HRESULT SetPosition(const POINT* position) = 0;
  virtual HRESULT GetRect(RECT* out) = 0;
  virtual HRESULT SetNotify(IUnknown* sink) = 0;
  virtual DWORD GetState() = 0;
  virtual HRESULT SetState(DWORD bits, DWORD mask) = 0;
  virtual long GetInt() = 0;
  virtual HRESULT SetInt(long value) = 0;
  virtual HRESULT GetDouble(double* out) = 0;
  virtual HRESULT SetDouble(double value) = 0;
  virtual HRESULT GetText(char* buffer, long size) = 0;
  virtual HRESULT SetText(const char* text) = 0;
  virtual long GetType() = 0;
  virtual HRESULT Invalidate(const RECT* area, BOOL update_now) = 0;
  virtual HRESULT DestroyWindow() = 0;
  virtual HRESULT SetPictures(DWORD flags, long count, IUnknown** pictures) = 0;
  virtual HRESULT Paint(BITMAPINFO* info, void* bits, const RECT* area, const POINT* offset) = 0;
};

struct INorvControlPictures : IUnknown {
  virtual HRESULT ReloadPictures(long kind, const char* name) = 0;
};

// The host's event sink. A result of 0 or above means handled.
struct INorvNotify : IUnknown {
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT OnRelease(INorvControl* control) = 0;
  virtual HRESULT OnPress(INorvControl* control) = 0;
  virtual HRESULT OnRightClick(INorvControl* control) = 0;
  virtual HRESULT OnRightPress(INorvControl* control) = 0;
  virtual HRESULT OnHover(INorvControl* control, WPARAM key_state, LPARAM point) = 0;
  // `data` is null for files dropped from the desktop (then only 0 counts as handled).
  virtual HRESULT OnDropFiles(INorvControl* control, HDROP drop, IDataObject* data) = 0;
};

// The panel that holds controls.
struct INorvPanel : IUnknown {
  // 1 when the control already belongs to a panel.
  virtual HRESULT AddControl(INorvControl* control) = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT Reserved8() = 0;
  virtual HRESULT Reserved9() = 0;
  // Composes `area` (the panel's client coordinates) with its children into a 24-bit bitmap,
  // moved by `offset`.
  virtual HRESULT Paint(BITMAPINFO* info, void* bits, const RECT* area, const POINT* offset) = 0;
  virtual HRESULT Reserved11() = 0;
  // The panel's string table without a reference, or null.
  virtual HRESULT GetStringTable(INorvStringTable** out) = 0;
  virtual HRESULT Reserved13() = 0;
  // Ends the hover highlight of the control recorded before and records this one.
  virtual HRESULT SetFocusControl(INorvControl* control) = 0;
};

struct INorvPictureFile : IUnknown {
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT Reserved8() = 0;
  virtual HRESULT Reserved9() = 0;
  // Fills `path` (room for 260 characters) with the picture's file path.
  virtual HRESULT GetPath(char* path) = 0;
};
