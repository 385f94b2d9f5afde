// The program's side of the bin browser's reports.
#pragma once

#include <string>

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
  // The path line shows `path` (an item's or the folder's), or the text being typed into it.
  void ShowPath(const std::string& path);

  RoamerApp& app_;
};

}  // namespace imageroamer
