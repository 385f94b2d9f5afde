// The popup menu's interface, which panels show on a right click and hosts fill with items.
// Slots in table order; the popup list box answers the first five.
#pragma once

#include <initializer_list>

#include "ctlkit/ids.h"
#include "win/unknown.h"

inline constexpr CLSID CLSID_NorvPopupMenu = ctlkit::look_class_id(0xAE);
inline constexpr CLSID CLSID_OlderNorvPopupMenu =
    GUID{0xC500605Cu, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr CLSID CLSID_NorvPopupListBox = ctlkit::look_class_id(0xB0);
inline constexpr CLSID CLSID_OlderNorvPopupListBox =
    GUID{0xC500605Eu, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
// One table answers both identifiers.
inline constexpr IID IID_INorvPopup = ctlkit::interface_id(0x609);
inline constexpr IID IID_INorvPopupMenu = ctlkit::interface_id(0x424);

namespace ctlkit {

// GetAttribute ids of a popup.
inline constexpr long kPopupAttrNextMenu = 35;
inline constexpr long kPopupAttrSink = 36;  // the sink given to SetNotify, no reference
inline constexpr long kPopupAttrFontName = 8;
inline constexpr long kPopupAttrFontSize = 9;
inline constexpr long kPopupAttrFontStyle = 10;
inline constexpr long kPopupAttrSize = 41;         // the menu's own size (SIZE)
inline constexpr long kPopupAttrGreyedColour = 42;
inline constexpr long kPopupAttrRenderStyle = 94;  // 0 lit slab, 1 framed body, 2 frame
// The popup list box's SetAttribute ids.
inline constexpr long kPopupAttrMaximumRows = 15;  // 2 for anything up to 1
inline constexpr long kPopupAttrSorted = 89;
inline constexpr long kPopupAttrUnique = 90;       // checked only while sorted
inline constexpr long kPopupAttrReportIndex = 91;  // non-zero: Track reports indices, not values

}  // namespace ctlkit

struct INorvPopup : IUnknown {
  virtual HRESULT AddItem(const char* text, long position) = 0;
  virtual HRESULT GetItemText(long index, char* buffer, long size) = 0;
  virtual HRESULT RemoveItem(long index) = 0;
  // Runs the menu at a screen point; S_OK with the chosen item's index.
  virtual HRESULT Track(long x, long y, long* result) = 0;
  virtual HRESULT SetAttribute(long id, LONG_PTR value) = 0;
  virtual HRESULT GetAttribute(long id, void* out) = 0;
  virtual HRESULT SetNotify(IUnknown* sink) = 0;
  virtual HRESULT SetNextMenu(INorvPopup* menu) = 0;
  virtual HRESULT SelectOnly(long index) = 0;
  virtual HRESULT ToggleCheck(long index) = 0;
  virtual HRESULT SetCheck(long index, long state) = 0;
  virtual HRESULT GetCheck(long index, long* state) = 0;
  virtual HRESULT SetFlags(long allowed) = 0;
  virtual HRESULT SetItemDisabled(long index, long disabled) = 0;
  virtual HRESULT SetItemFlags(long index, long checkable) = 0;
};
// The menu's second identifier names the same table.
using INorvPopupMenu = INorvPopup;

// What a caller gives a menu through SetNotify to hear of its choice; the menu asks it for no
// interface. S_OK: the sink has taken the choice.
struct INorvPopupSink : IUnknown {
  virtual HRESULT OnChoose(INorvPopup* menu, long raw_index) = 0;
};

namespace ctlkit {

// A small choice menu at the cursor: each non-empty text an item, in order. The chosen item's
// index among them, or -1 when nothing is chosen or the menu cannot be made.
long PopupAtCursor(std::initializer_list<const char*> texts);

}  // namespace ctlkit
