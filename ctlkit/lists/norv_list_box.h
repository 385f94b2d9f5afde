// NorvListBox: a panel control showing a vertical list of text rows on a lit slab, with a check
// column for marked rows and an inner vertical slider that scrolls it, shown only while there are
// more items than rows. A click toggles a row's mark, or in single-selection mode marks only it.
// Items are not saved with the panel: a panel file restores the look, size and attributes.
#pragma once

#include <memory>

#include "ctlkit/com_ref.h"
#include "ctlkit/control_base.h"
#include "ctlkit/notify_sink.h"
#include "ctlkit/list_box.h"
#include "lists/list_item.h"

namespace ctlkit {

class NorvListBox;

// The sink the list box gives its slider. It counts its own references and reaches the list box
// through a pointer the list box clears when it goes.
class ListBoxSink final : public NorvNotifySink {
 public:
  explicit ListBoxSink(NorvListBox* box) : box_(box) {}
  void Detach() { box_ = nullptr; }

  HRESULT OnTrack(INorvControl* control) override { return Follow(control, FALSE); }
  HRESULT OnRelease(INorvControl* control) override { return Follow(control, TRUE); }

 private:
  HRESULT Follow(INorvControl* control, BOOL update_now);
  NorvListBox* box_;
};

// The check mark: an 8-bit mask and the width the check column takes (0 without a mark).
struct CheckMark {
  std::unique_ptr<Dib> mask;
  long width = 0;
};
// The library's check-mark picture, or the drawn 12 x 9 mark when the picture cannot be built.
CheckMark LoadCheckMark();
CheckMark DrawnCheckMark();

// A vertical slider painted by the window it sits in, from 0, of the requested size: the scroll
// bar inside the list box and the popup list box.
ComRef<INorvControl> MakeInnerSlider(SIZE requested);

class NorvListBox final : public NorvControl, public INorvListBox {
 public:
  NorvListBox(IUnknown* outer, HRESULT* hr);
  ~NorvListBox() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  // Registers the controls' window class unless the button has, and reads the look defaults.
  static void ClassInit(BOOL init, const CLSID* clsid);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  // ---- INorvListBox -------------------------------------------------------------------------------
  HRESULT AddItem(const char* text, long position) override;
  HRESULT GetItemText(long index, char* buffer, long size) override;
  HRESULT RemoveItem(long index) override;
  HRESULT SelectOnly(long index) override;
  HRESULT GetItemCount(long kind, long* count) override;
  HRESULT GetItemIndices(long kind, long* indices, long* count) override;
  HRESULT SelectItem(long index) override;
  HRESULT DeselectItem(long index) override;

  // ---- INorvControl -------------------------------------------------------------------------------
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  HRESULT CreateWindow(HWND parent, long x, long y) override;
  HRESULT SetSize(long kind, const SIZE* size) override;
  long GetInt() override { return Count(items_); }

  // ---- The control base's operations --------------------------------------------------------------
  HRESULT Render(Dib* target, const RECT* area, const POINT* offset) override;
  LRESULT OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnLButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  HRESULT GetPreferredSize(SIZE* out) override;
  HRESULT GetMinimumSize(SIZE* out) override;
  HRESULT OnLinkedChange(NorvLinkRecord*, long) override { return S_OK; }

  // The slider's value became the top row.
  void FollowScrollBar(INorvControl* scroll_bar, BOOL update_now);

  // For tests: the inner slider, the rows shown at once, the first row shown and the text width.
  INorvControl* scroll_bar() const { return scroll_bar_.get(); }
  long visible_rows() const { return visible_rows_; }
  long top_index() const { return top_; }
  long text_width() const { return text_width_; }
  long check_width() const { return check_.width; }
  bool checks_shown() const { return show_checks_; }
  const NorvListItem* item(long index) const { return ItemAt(items_, index); }

 protected:
  // The scroll bar is drawn as part of the list's face.
  std::uint64_t PartChanges() const override;

 private:
  bool ScrollBarVisible() const;
  SIZE ScrollBarPreferredSize() const;
  long Indent() const { return 10 + (show_checks_ ? check_.width : 0); }
  // Shortens the renderer's copy of the item's text to the text width, ending it in "...".
  void FitText(NorvListItem& item);
  void Refit();
  // Shows or hides the slider for the item count and sets its range.
  void UpdateScrollBarForCount();
  void ResetScroll();
  // The index of the shown row under a client point, or -1.
  long HitRow(POINT point) const;
  HRESULT MarkItem(long index, long selected);

  ListItemChain items_;
  bool show_checks_ = true;
  bool single_select_ = false;
  long text_width_ = 150;
  long preferred_height_ = 0;
  long visible_rows_ = 5;
  long top_ = 0;
  long hot_ = -1;
  long previous_hot_ = -1;
  long pressed_ = -1;
  bool pressing_ = false;
  HWND saved_capture_ = nullptr;
  HWND parent_ = nullptr;
  ComRef<INorvControl> scroll_bar_;
  CheckMark check_;
  ListBoxSink* sink_ = nullptr;
};

}  // namespace ctlkit
