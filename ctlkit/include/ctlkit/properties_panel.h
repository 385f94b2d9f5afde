// The paged properties panel: a panel that shows one page of controls at a time under a header
// of close, page and Revert buttons, and the sink through which its host hears of page choices,
// revert requests and closing.
#pragma once

#include "ctlkit/control.h"

inline constexpr CLSID CLSID_NorvPropertiesPanel = ctlkit::look_class_id(0xB3);
inline constexpr CLSID CLSID_OlderNorvPropertiesPanel = ctlkit::older_class_id(0x61);
inline constexpr IID IID_INorvPropertiesPanel = ctlkit::interface_id(0x433);
inline constexpr IID IID_INorvPropertiesPanel2 = ctlkit::interface_id(0x7EE);

// Implemented by the host; the panel asks it for no interface.
struct INorvPropertiesSink : IUnknown {
  // Asked whenever a page is shown: S_OK enables the Revert button, anything else disables it.
  virtual HRESULT CanRevert(long page_id) = 0;
  virtual HRESULT Revert(long page_id) = 0;
  // A page was chosen from the page menu; it is shown after this returns.
  virtual HRESULT PageSelected(long page_id) = 0;
  // The close button hid the panel window.
  virtual HRESULT Closed() = 0;
};

struct INorvPropertiesPanel : IUnknown {
  // Page ids are unique in the process.
  virtual HRESULT AddPage(const char* name, long* page_id) = 0;
  // The panel's AddControl result; S_FALSE (a control already in the panel) still puts it on the page.
  virtual HRESULT AddPageControl(long page_id, INorvControl* control, long layout_flags) = 0;
  virtual HRESULT ShowPage(long page_id) = 0;
  virtual HRESULT UnlistPage(long page_id) = 0;
  virtual HRESULT ListPage(long page_id) = 0;
  virtual HRESULT SetPageName(const char* name, long page_id) = 0;
  // Null removes the sink.
  virtual HRESULT SetPageSink(INorvPropertiesSink* sink) = 0;
};

struct INorvPropertiesPanel2 : IUnknown {
  // Opens the menu of listed pages at the anchor's top-left corner moved by (dx, dy).
  virtual HRESULT TrackPageMenu(INorvControl* anchor, long dy, long dx) = 0;
};
