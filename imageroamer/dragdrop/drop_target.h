// The bin window's drop target: files dragged onto the bin window from outside go to the
// browser's drop operations, which copy the last of them into a folder; the program's own drag
// coming back over the bin window is cancelled.
#pragma once

#include "rvx/ibin_browser.h"
#include "win/ole.h"

namespace imageroamer {

class DragDataObject;

class RoamerDropTarget final : public IDropTarget {
 public:
  // Starts at 0 references; the registration takes the first.
  static RoamerDropTarget* Create(HWND bin_window, IBinBrowser* browser);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;
  HRESULT DragOver(DWORD key_state, POINTL point, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;

  // The drag the program itself runs now, or none.
  void set_own_drag(DragDataObject* drag) { own_drag_ = drag; }
  DragDataObject* own_drag() const { return own_drag_; }

 private:
  RoamerDropTarget(HWND bin_window, IBinBrowser* browser) : bin_window_(bin_window), browser_(browser) {}
  ~RoamerDropTarget() = default;
  // The browser's drop of the last file the data offers; -1 when it offers no file.
  HRESULT TakeLastFile(IDataObject* data);

  ULONG references_ = 0;
  HWND bin_window_;
  IBinBrowser* browser_;
  void* drop_ = nullptr;
  DragDataObject* own_drag_ = nullptr;
};

}  // namespace imageroamer
