// The program's side of the bin browser's reports.
#pragma once

#include "rvx/ibin_browser.h"

namespace imageroamer {

class RoamerApp;

class RoamerBrowserSink final : public IBinBrowserEvents {
 public:
  explicit RoamerBrowserSink(RoamerApp& app) : app_(app) {}
  LONG OnFolderOpened(const char* folder) override;
  LONG OnItemSelected(BinItem* item) override;
  LONG OnItemDeselected(BinItem* item) override;
  LONG OnItemDragged(BinItem*) override { return 0; }
  LONG OnItemOpened(BinItem* item) override;
  LONG OnViewChanged(BinItem* selected) override;
  LONG OnItemAdded(BinItem* item) override;
  LONG OnDragOut(BinItem* item) override;

 private:
  RoamerApp& app_;
};

}  // namespace imageroamer
