// The contract between the library's controls, its panels and their hosts: the interfaces every
// control answers and those it calls back (the host's event sink, the panel that holds it and the
// panel's shared pictures), in slot order; the class identifiers a host creates them by; the
// control types, state bits and attribute ids.
#pragma once

#include <cstdint>

#include "ctlkit/bitmap.h"
#include "ctlkit/ids.h"
#include "ctlkit/string_table.h"
#include "pixvert/image.h"
#include "win/gdi.h"
#include "win/ole.h"
#include "win/shellapi.h"
#include "win/storage.h"
#include "win/unknown.h"

inline constexpr IID IID_INorvControl = ctlkit::interface_id(0x421);
inline constexpr IID IID_INorvControlPictures = ctlkit::interface_id(0x437);
inline constexpr IID IID_INorvNotify = ctlkit::interface_id(0x422);
// The sink with the release-without-change event; one table answers both identifiers.
inline constexpr IID IID_INorvNotify2 = ctlkit::interface_id(0x608);
// The panel answers both identifiers with one table.
inline constexpr IID IID_INorvPanel = ctlkit::interface_id(0x423);
inline constexpr IID IID_INorvPanel2 = ctlkit::interface_id(0x607);
// The panel's shared picture store.
inline constexpr IID IID_INorvPanelSite = ctlkit::interface_id(0x434);
// Offered by objects dragged onto a control that stand for one picture file.
inline constexpr IID IID_INorvPictureFile = ctlkit::interface_id(0x411);

// The library's classes. Each control class answers INorvControl.
inline constexpr CLSID CLSID_NorvButton = ctlkit::look_class_id(0x8E);
inline constexpr CLSID CLSID_NorvSlider = ctlkit::look_class_id(0x8F);
inline constexpr CLSID CLSID_NorvLabel = ctlkit::look_class_id(0x90);
inline constexpr CLSID CLSID_NorvListBox = ctlkit::look_class_id(0x91);
inline constexpr CLSID CLSID_NorvDataScrollBar = ctlkit::look_class_id(0x92);
inline constexpr CLSID CLSID_NorvSequenceScrollBar = ctlkit::look_class_id(0x93);
inline constexpr CLSID CLSID_NorvScroomBar = ctlkit::look_class_id(0x87);
inline constexpr CLSID CLSID_NorvEditStringBox = ctlkit::look_class_id(0xA2);
inline constexpr CLSID CLSID_NorvDigitBox = ctlkit::look_class_id(0xA3);
inline constexpr CLSID CLSID_NorvTimeCodeBox = ctlkit::look_class_id(0xA4);
inline constexpr CLSID CLSID_NorvStringBox2 = ctlkit::look_class_id(0xA6);
inline constexpr CLSID CLSID_NorvOldStringBox = ctlkit::look_class_id(0xBA);
inline constexpr CLSID CLSID_NorvStringBox = ctlkit::look_class_id(0xBC);
inline constexpr CLSID CLSID_NorvNumberBox = ctlkit::look_class_id(0xBD);
inline constexpr CLSID CLSID_NorvPanel = ctlkit::look_class_id(0xB2);

namespace ctlkit {

// The identifiers the first-generation build of the library served the same classes under.
constexpr GUID older_class_id(BYTE low) {
  return GUID{0xC5006000u | low, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
}

}  // namespace ctlkit

inline constexpr CLSID CLSID_OlderNorvButton = ctlkit::older_class_id(0x3E);
inline constexpr CLSID CLSID_OlderNorvSlider = ctlkit::older_class_id(0x3F);
inline constexpr CLSID CLSID_OlderNorvLabel = ctlkit::older_class_id(0x40);
inline constexpr CLSID CLSID_OlderNorvListBox = ctlkit::older_class_id(0x41);
inline constexpr CLSID CLSID_OlderNorvDataScrollBar = ctlkit::older_class_id(0x42);
inline constexpr CLSID CLSID_OlderNorvSequenceScrollBar = ctlkit::older_class_id(0x43);
inline constexpr CLSID CLSID_OlderNorvScroomBar = ctlkit::older_class_id(0x37);
inline constexpr CLSID CLSID_OlderNorvEditStringBox = ctlkit::older_class_id(0x50);
inline constexpr CLSID CLSID_OlderNorvDigitBox = ctlkit::older_class_id(0x51);
inline constexpr CLSID CLSID_OlderNorvTimeCodeBox = ctlkit::older_class_id(0x52);
inline constexpr CLSID CLSID_OlderNorvStringBox2 = ctlkit::older_class_id(0x54);
inline constexpr CLSID CLSID_OlderNorvOldStringBox = ctlkit::older_class_id(0x69);
inline constexpr CLSID CLSID_OlderNorvStringBox = ctlkit::older_class_id(0x6B);
inline constexpr CLSID CLSID_OlderNorvNumberBox = ctlkit::older_class_id(0x6C);
inline constexpr CLSID CLSID_OlderNorvPanel = ctlkit::older_class_id(0x60);

// The window class every control's window has.
inline constexpr char kNorvControlClass[] = "NORVCONTROL";

namespace ctlkit {

// Control state bits (GetState / SetState).
inline constexpr DWORD kStateOn = 0x1;           // a button down or a toggle on
inline constexpr DWORD kStatePressed = 0x2;      // a mouse press is tracked; the control holds the capture
inline constexpr DWORD kStateFocused = 0x4;      // characters and key-ups reach the control only while set
inline constexpr DWORD kStateExcited = 0x8;      // the mouse is over the control; the excitement timer runs
inline constexpr DWORD kStateGhosted = 0x20;     // drawn with the ghosted look
inline constexpr DWORD kStateDisabled = 0x40;    // presses, focus and keys are ignored
inline constexpr DWORD kStateSelected = 0x80;    // a panel inside another panel draws a frame round itself
inline constexpr DWORD kStateHidden = 0x100;     // the window is hidden
inline constexpr DWORD kStateHighlighted = 0x200;  // the excited look without the timer
// The bits SetState may change; the rest are the control classes' own.
inline constexpr DWORD kStateSettable = 0x3E8;
// A change of these repaints a control.
inline constexpr DWORD kStateRepaints = 0x2A8;

// What GetType answers.
inline constexpr long kTypePushButton = 1;
inline constexpr long kTypeToggleButton = 2;
inline constexpr long kTypeSequenceScrollBar = 3;
inline constexpr long kTypeSlider = 4;
inline constexpr long kTypeStringBox = 5;  // the string boxes and the edit string box
inline constexpr long kTypeTimeCodeBox = 6;
inline constexpr long kTypeNumberBox = 7;
inline constexpr long kTypeListBox = 8;
inline constexpr long kTypeLabel = 9;
inline constexpr long kTypeDataScrollBar = 11;
inline constexpr long kTypeDigitBox = 12;
inline constexpr long kTypeScroomBar = 13;
inline constexpr long kTypePanel = -1;

// Kinds of a control's named pictures.
inline constexpr std::int32_t kPictureContent = 2;
inline constexpr std::int32_t kPictureUp = 0x1000;
inline constexpr std::int32_t kPictureExcited = 0x2000;
inline constexpr std::int32_t kPictureDown = 0x4000;
inline constexpr std::int32_t kPictureGhosted = 0x8000;

// Attribute ids (SetAttribute / GetAttribute) that have names; the others are numbers a class
// gives its own meaning.
inline constexpr long kAttrTextColor = 1;
inline constexpr long kAttrTextColorHigh = 2;
inline constexpr long kAttrEdgeSize = 7;
inline constexpr long kAttrFontName = 8;
inline constexpr long kAttrFontSize = 9;
inline constexpr long kAttrFontStyle = 10;
inline constexpr long kAttrBorderX = 11;
inline constexpr long kAttrBorderY = 12;
inline constexpr long kAttrGlowSpill = 14;
inline constexpr long kAttrText = 21;
inline constexpr long kAttrPanel = 23;
inline constexpr long kAttrTrackMouse = 24;
inline constexpr long kAttrTextAlign = 27;
inline constexpr long kAttrColor = 28;
inline constexpr long kAttrColorHigh = 29;
inline constexpr long kAttrColorExcited = 30;
inline constexpr long kAttrGlowColor = 31;
inline constexpr long kAttrControlId = 32;
inline constexpr long kAttrAlpha = 34;
inline constexpr long kAttrGlowColorExcited = 37;
inline constexpr long kAttrTextColorExcited = 38;
inline constexpr long kAttrTextColorGhosted = 42;
inline constexpr long kAttrColorGhosted = 43;
inline constexpr long kAttrPaintByParent = 47;
inline constexpr long kAttrGlowAlpha = 51;
inline constexpr long kAttrGlowAlphaExcited = 52;
inline constexpr long kAttrBulbAlpha = 53;
inline constexpr long kAttrStringId = 54;
inline constexpr long kAttrCommandId = 56;
inline constexpr long kAttrKeepText = 61;
inline constexpr long kAttrNoFace = 70;
inline constexpr long kAttrTextHideStates = 71;
inline constexpr long kAttrDropPictures = 72;
inline constexpr long kAttrRegion = 73;
inline constexpr long kAttrRegionOffsetX = 74;
inline constexpr long kAttrRegionOffsetY = 75;
inline constexpr long kAttrUpOffset = 77;
inline constexpr long kAttrDownOffset = 78;
inline constexpr long kAttrDropTarget = 92;
// Read-only, beyond the shared ids: how the last edit of an edit string box (or a digit box)
// ended: VK_RETURN or VK_ESCAPE for the key that ended it, 0 when the focus went elsewhere or no
// edit has ended yet. The box's OnClick says that an edit ended; a host that reads this attribute
// then can take Return as "done" and Escape as "cancel".
inline constexpr long kAttrEditBoxEndKey = 93;

// How long ending a control's window from another thread waits, at most, for that thread.
inline constexpr DWORD kCrossThreadDestroyTimeout = 2000;

// The timer that ends the hover highlight once the cursor has left.
inline constexpr UINT_PTR kExcitementTimer = 48813;

// Panel values (SetPanelValue / GetPanelValue).
inline constexpr long kPanelValuePopup = 35;
inline constexpr long kPanelValuePaintSuspension = 40;
inline constexpr long kPanelValueCloseRect = 4096;
inline constexpr long kPanelValueCaptionRect = 4097;
inline constexpr long kPanelValueMinimizeRect = 4098;
inline constexpr long kPanelValueMaximizeRect = 4099;
inline constexpr long kPanelValueLookCount = 4100;
inline constexpr long kPanelValueLook = 4101;
inline constexpr long kPanelValueStretchX = 4102;
inline constexpr long kPanelValueStretchY = 4103;
inline constexpr long kPanelValueChildAt = 4104;
inline constexpr long kPanelValueChildCount = 4105;
inline constexpr long kPanelValueChildById = 4106;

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

// The host's event sink. Each event names the control that fires it; a result of 0 or above
// means the host handled it.
struct INorvNotify : IUnknown {
  virtual HRESULT OnDown(INorvControl* control) = 0;
  virtual HRESULT OnTrack(INorvControl* control) = 0;
  virtual HRESULT OnClick(INorvControl* control) = 0;
  virtual HRESULT OnRelease(INorvControl* control) = 0;
  virtual HRESULT OnPress(INorvControl* control) = 0;
  virtual HRESULT OnRightClick(INorvControl* control) = 0;
  virtual HRESULT OnRightPress(INorvControl* control) = 0;
  virtual HRESULT OnHover(INorvControl* control, WPARAM key_state, LPARAM point) = 0;
  // `data` is null for files dropped from the desktop (then only 0 counts as handled).
  virtual HRESULT OnDropFiles(INorvControl* control, HDROP drop, IDataObject* data) = 0;
};

// A press of a value control ended without a change, or a text box lost the focus unchanged.
// Controls ask their sink for it at that moment and send nothing to a sink without it.
struct INorvNotify2 : INorvNotify {
  virtual HRESULT OnReleaseUnchanged(INorvControl* control) = 0;
};

// The panel's shared pictures and picture sequences, by name (the path a picture or a sequence's
// numbered folder was loaded from). Every object handed out carries a reference.
struct INorvPanelSite : IUnknown {
  // S_OK when the name is known or loads; a picture kept only as a compact picture gives no
  // picture object (and the other way round).
  virtual HRESULT GetPicture(const char* name, IPixvertImage** picture, INorvBitmap** bitmap) = 0;
  virtual HRESULT AddRefPicture(const char* name) = 0;
  // E_FAIL when the name is unknown or nobody uses it.
  virtual HRESULT ReleasePicture(const char* name) = 0;
  // Loads a known name afresh; S_FALSE for a name that is not known.
  virtual HRESULT ReloadPicture(const char* name) = 0;
  virtual HRESULT GetSequence(const char* name, long index, INorvBitmap** picture) = 0;
  virtual HRESULT GetSequenceLength(const char* name, long* count) = 0;
  virtual HRESULT AddRefSequence(const char* name) = 0;
  virtual HRESULT ReleaseSequence(const char* name) = 0;
  virtual HRESULT ReloadSequence(const char* name) = 0;
};

// The panel: the container of controls that a host puts into its window.
struct INorvPanel : IUnknown {
  // S_FALSE (with a debug text) when the control already belongs to a panel; E_FAIL once the
  // panel is in a window.
  virtual HRESULT AddControl(INorvControl* control, long layout_flags) = 0;
  virtual HRESULT PutInWindow(HWND host, const char* panel_file) = 0;
  // Shows every hidden child, forgets fixed positions and arranges the children again.
  virtual HRESULT ResetControls() = 0;
  virtual HRESULT SetPanelValue(long id, long index, void* value) = 0;
  virtual HRESULT GetPanelValue(long id, long index, void* out) = 0;
  virtual HRESULT Reserved8(long a, long b, long c) = 0;
  virtual HRESULT RemoveFromWindow() = 0;
  // Composes `area` (the panel's client coordinates) with its children into a 24-bit bitmap,
  // a client point p landing at p + `offset`.
  virtual HRESULT Paint(BITMAPINFO* info, void* bits, const RECT* area, const POINT* offset) = 0;
  virtual HRESULT SetControlsHidden(INorvControl** show, long show_count, INorvControl** hide, long hide_count) = 0;
  // The panel's string table without a reference, or null.
  virtual HRESULT GetStringTable(INorvStringTable** out) = 0;
  virtual HRESULT SetPanelPath(const char* path) = 0;
  // Ends the hover highlight of the control recorded before and records this one.
  virtual HRESULT SetFocusControl(INorvControl* control) = 0;
  // The first child with that command id (attribute 56) or control id (attribute 32), with a
  // reference; null when none has it.
  virtual INorvControl* FindControlByCommand(long command) = 0;
  virtual INorvControl* FindControlById(long id) = 0;
  virtual HRESULT SetBackground(IPixvertImage* picture) = 0;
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
