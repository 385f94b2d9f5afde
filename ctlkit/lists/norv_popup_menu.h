// NorvPopupMenu: the library's modal menu. A caller adds text items and separators, optionally
// check marks, and tracks it at a screen point: a topmost popup window opens over a copy of the
// screen, runs its own message loop and answers the chosen item. Mouse (press-drag-release or
// click-move-click), arrows, Enter, Escape and type-ahead drive it; menus chained below it share
// its popup, each reporting its own choice to its own sink.
#pragma once

#include <memory>
#include <string>

#include "ctlkit/com_ref.h"
#include "ctlkit/look_config.h"
#include "ctlkit/popup.h"
#include "foundation/comutils.h"
#include "foundation/dib.h"
#include "lists/list_item.h"
#include "lists/norv_list_box.h"
#include "look/popup_look.h"

namespace ctlkit {

inline constexpr char kNorvPopupClass[] = "NORVPOPUP";

// Where a popup of `size` (body) opens for the point `at`: centred across it, the first row's
// middle on it (`first_row_height` 0 without items), kept on a screen of `screen` with its shadow.
POINT PlacePopup(SIZE screen, POINT at, SIZE size, long first_row_height, SIZE shadow);

class NorvPopupMenu final : public ComUtilsObject, public INorvPopup {
 public:
  NorvPopupMenu(IUnknown* outer, HRESULT* hr);
  ~NorvPopupMenu() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  // Loads the look configuration, reads the popup keys (the menus' and the list items' font) and
  // registers the popup window class (TRUE); unregisters it (FALSE).
  static void ClassInit(BOOL init, const CLSID* clsid);
  static const PopupLook& look();

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  // ---- INorvPopup ----------------------------------------------------------------------------------
  HRESULT AddItem(const char* text, long position) override;
  HRESULT GetItemText(long index, char* buffer, long size) override;
  HRESULT RemoveItem(long index) override;
  HRESULT Track(long x, long y, long* result) override;
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  HRESULT SetNotify(IUnknown* sink) override;
  HRESULT SetNextMenu(INorvPopup* menu) override;
  HRESULT SelectOnly(long index) override;
  HRESULT ToggleCheck(long index) override;
  HRESULT SetCheck(long index, long state) override;
  HRESULT GetCheck(long index, long* state) override;
  HRESULT SetFlags(long allowed) override;
  HRESULT SetItemDisabled(long index, long disabled) override;
  HRESULT SetItemFlags(long index, long checkable) override;

  // Lays the rows out and answers the menu's own size.
  SIZE Measure();
  HWND window() const { return hwnd_; }
  long hot_index() const { return hot_; }
  long render_style() const { return render_style_; }
  bool radio() const { return radio_; }
  const NorvListItem* item(long raw_index) const { return ItemAt(items_, raw_index); }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static bool IsSeparator(const NorvListItem& item);
  static bool IsSelectable(const NorvListItem& item) { return !IsSeparator(item) && item.disabled == 0; }
  // The item and its raw index at a menu index (counting only items that are not separators).
  NorvListItem* ItemAtMenuIndex(long index, long* raw_index = nullptr) const;
  // The menu chained below this one (no reference), or null.
  static NorvPopupMenu* Next(NorvPopupMenu* menu);
  HRESULT ApplyFont();
  // The popup window's messages.
  void OnPaint(HWND hwnd);
  void OnMouseMove(HWND hwnd, LPARAM lparam);
  void OnKeyDown(HWND hwnd, WPARAM key);
  // A typed character (a code point) added to the type-ahead text.
  void OnChar(HWND hwnd, WPARAM character);
  void CloseByChoice(HWND hwnd);
  void Draw(Dib& target, POINT offset);
  void DrawSeparator(Dib& target, POINT offset, const NorvListItem& item);
  long StepSelectable(long from, int direction) const;
  HRESULT ReportChoice(long* result);

  ListItemChain items_;
  HWND hwnd_ = nullptr;
  long hot_ = -1;
  std::unique_ptr<Dib> background_;
  CheckMark check_;
  bool check_allowed_ = false;
  bool check_present_ = false;
  bool radio_ = false;
  HWND saved_capture_ = nullptr;
  ComRef<IUnknown> sink_;
  ComRef<INorvPopup> next_;
  bool done_ = false;
  std::string typed_;  // UTF-8, whole characters
  bool closing_by_choice_ = false;
  std::string font_face_;
  long font_size_ = 16;
  long font_style_ = 1;
  COLORREF greyed_colour_ = 0x606060;
  long render_style_ = 0;
  SIZE measured_{0, 0};
  INorvRenderEngine* render_engine_ = nullptr;
  INorvCursors* cursors_ = nullptr;
};

}  // namespace ctlkit
