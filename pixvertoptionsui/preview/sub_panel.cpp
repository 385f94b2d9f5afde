/*
 * Keeps a sub-panel's record, size and load state; Build runs in derived constructors and clears
 * loaded_, and a later Init sets it.
 */
#include "preview/sub_panel.h"

#include "win/errors.h"

namespace pixoptions {

PixOptionsSubPanel::PixOptionsSubPanel(LONG width, LONG height) : width_(width), height_(height) {
  holder_.CreatePanel();
}

void PixOptionsSubPanel::SetRecord(PixvertOptions* record) {
  record_ = record;
  OnRecordChanged(false);
}

void PixOptionsSubPanel::Init() {
  ApplyStrings();
  loaded_ = true;
}

void PixOptionsSubPanel::Build() {
  loaded_ = false;
  LoadStrings();
  AddControls();
}

HRESULT PixOptionsSubPanel::SetSize(LONG width, LONG height) {
  width_ = width;
  height_ = height;
  // The new size is remembered even when there is no control to resize.
  if (holder_.control() == nullptr) return E_FAIL;
  return holder_.SetSize(width, height);
}

}  // namespace pixoptions
