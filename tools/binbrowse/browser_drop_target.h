// The host window's OLE drop target: files dragged in from another program become the browser
// control's external drag. The keys choose what the drop does (Ctrl copies, Shift moves, both
// link); without keys the files are copied, which leaves the other program's files as they were.
// The file list is read again at the drop, since a drag from an X program names its files only
// then.
#pragma once

#include <atomic>

#include "binsrv/bin_browser.h"
#include "win/ole.h"

namespace binbrowse {

// The control's drop modes.
inline constexpr LONG kDropNone = 0, kDropCopy = 1, kDropMove = 2, kDropLink = 3;

// The mode the keys ask for among the effects the source allows (the first allowed of copy,
// move and link when it does not allow that one), or kDropNone.
LONG DropModeFor(DWORD key_state, DWORD allowed);
DWORD EffectOfMode(LONG mode);

class BrowserDropTarget final : public IDropTarget {
 public:
  // The browser is held for the target's life; `window` gives the points their client origin.
  BrowserDropTarget(HWND window, IBinBrowserControl* browser);

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;

  HRESULT DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;
  HRESULT DragOver(DWORD key_state, POINTL point, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;

  // What the control answered to the last drop (S_OK before any).
  HRESULT last_drop_result() const { return last_drop_result_; }

 private:
  ~BrowserDropTarget();
  POINT ClientPoint(POINTL screen) const;

  std::atomic<ULONG> references_{1};
  HWND window_;
  IBinBrowserControl* browser_;
  bool active_ = false;
  DWORD allowed_ = DROPEFFECT_NONE;
  HRESULT last_drop_result_ = S_OK;
};

}  // namespace binbrowse
