// TellarionDropTarget: the main window's OLE drop target. A file dragged in from outside (the
// first of several) becomes the program's own item drag: it follows the mouse over the
// storyboard and is dropped like a bin file. Files the program cannot classify, and shortcuts
// whose target cannot be found, are refused.
#pragma once

#include <atomic>

#include "win/ole.h"

namespace tellarion::app {

class TellarionProgram;

class TellarionDropTarget final : public IDropTarget {
 public:
  // The program outlives its drop target (it revokes and releases it at shut-down).
  explicit TellarionDropTarget(TellarionProgram& program) : program_(program) {}

  HRESULT QueryInterface(const IID& iid, void** out) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;

  HRESULT DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;
  HRESULT DragOver(DWORD key_state, POINTL point, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;

 private:
  ~TellarionDropTarget() = default;
  TellarionProgram& program_;
  std::atomic<ULONG> references_{1};
  POINT previous_{0, 0};
  POINT current_{0, 0};
  HRESULT last_get_data_ = S_OK;
};

}  // namespace tellarion::app
