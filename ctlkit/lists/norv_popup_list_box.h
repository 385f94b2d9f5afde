// NorvPopupListBox: a modal chooser. The caller fills it with texts (each with a value, or kept
// sorted and unique) and tracks it at a screen point: a popup with a lit slab and a drop shadow
// opens there over a copy of the screen, scrolls through an inner slider when the list is long,
// and answers the item under the pointer when the left button comes up.
#pragma once

#include <memory>

#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "ctlkit/look_config.h"
#include "ctlkit/notify_sink.h"
#include "ctlkit/popup.h"
#include "foundation/comutils.h"
#include "foundation/dib.h"
#include "lists/popup_item_table.h"
#include "look/popup_look.h"

namespace ctlkit {

inline constexpr char kPopupListBoxClass[] = "PopupListBox";

class NorvPopupListBox;

// The sink the popup gives its slider. It counts its own references and reaches the popup
// through a pointer the popup clears when it goes.
class PopupListSink final : public NorvNotifySink {
 public:
  explicit PopupListSink(NorvPopupListBox* box) : box_(box) {}
  void Detach() { box_ = nullptr; }

  HRESULT OnTrack(INorvControl* control) override { return Follow(control); }
  HRESULT OnClick(INorvControl* control) override { return Follow(control); }

 private:
  HRESULT Follow(INorvControl* control);
  NorvPopupListBox* box_;
};

class NorvPopupListBox final : public ComUtilsObject, public INorvPopup {
 public:
  NorvPopupListBox(IUnknown* outer, HRESULT* hr);
  ~NorvPopupListBox() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  // Reads the popup keys and registers the popup window class (TRUE); unregisters it (FALSE).
  static void ClassInit(BOOL init, const CLSID* clsid);
  static const PopupLook& look();

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  // ---- INorvPopup: the first five operations -------------------------------------------------------
  HRESULT AddItem(const char* text, long value) override;
  HRESULT GetItemText(long key, char* buffer, long size) override;
  HRESULT RemoveItem(long index) override;
  HRESULT Track(long x, long y, long* result) override;
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long, void*) override { return E_NOTIMPL; }
  HRESULT SetNotify(IUnknown*) override { return E_NOTIMPL; }
  HRESULT SetNextMenu(INorvPopup*) override { return E_NOTIMPL; }
  HRESULT SelectOnly(long) override { return E_NOTIMPL; }
  HRESULT ToggleCheck(long) override { return E_NOTIMPL; }
  HRESULT SetCheck(long, long) override { return E_NOTIMPL; }
  HRESULT GetCheck(long, long*) override { return E_NOTIMPL; }
  HRESULT SetFlags(long) override { return E_NOTIMPL; }
  HRESULT SetItemDisabled(long, long) override { return E_NOTIMPL; }
  HRESULT SetItemFlags(long, long) override { return E_NOTIMPL; }

  // The slider's value became the top row.
  void FollowScrollBar(INorvControl* scroll_bar);

  HWND window() const { return hwnd_; }
  long visible_rows() const { return visible_rows_; }
  long hot_index() const { return hot_; }
  long top_index() const { return top_; }
  bool scroll_bar_in_use() const { return scroll_in_use_; }
  INorvControl* scroll_bar() const { return scroll_bar_.get(); }
  PopupItemTable& items() { return items_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void Measure(SIZE screen);
  long HitRow(POINT point);
  void OnPaint(HWND hwnd);

  PopupItemTable items_;
  HWND hwnd_ = nullptr;
  RECT window_rect_{0, 0, 0, 0};
  SIZE body_{0, 0};
  long maximum_rows_ = 50;
  long visible_rows_ = 0;
  long top_ = 0;
  long hot_ = -1;
  long chosen_ = -1;
  bool done_ = false;
  bool report_values_ = true;
  bool scroll_in_use_ = false;
  ComRef<INorvControl> scroll_bar_;
  SIZE scroll_size_{0, 0};
  std::unique_ptr<Dib> background_;
  INorvRenderEngine* render_engine_ = nullptr;
  INorvCursors* cursors_ = nullptr;
  PopupListSink* sink_ = nullptr;
};

}  // namespace ctlkit
