// TellarionDropTarget: the main window's OLE drop target. Files dropped from outside are taken
// by the bin-and-dragging concern; until it is there every drop is refused, so nothing is lost.
#pragma once

#include <atomic>

#include "win/ole.h"

namespace tellarion::app {

class TellarionDropTarget final : public IDropTarget {
 public:
  TellarionDropTarget() = default;

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;

  HRESULT DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;
  HRESULT DragOver(DWORD key_state, POINTL point, DWORD* effect) override;
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;

 private:
  ~TellarionDropTarget() = default;
  std::atomic<ULONG> references_{1};
};

}  // namespace tellarion::app
