/*
 * Answers the floating windows' requests by forwarding them to the program object, keeping no
 * state beyond that reference.
 */
#include "program/window_host_adapter.h"

#include "ctlkit/control.h"
#include "program/tellarion_program.h"

namespace tellarion::app {

HWND ProgramWindowHost::main_window() { return program_.main_hwnd(); }

LayoutRect ProgramWindowHost::Place(LayoutEntry entry) { return program_.layout()[entry]; }

// False means no label or sink was there, and *result is then left unwritten, so a caller reads it
// only after true.
bool ProgramWindowHost::HoverFileNameLabel(WPARAM wparam, LPARAM lparam, LRESULT* result) {
  INorvControl* label = program_.property_slots.file_name_label;
  if (label == nullptr || program_.panel_sink() == nullptr) return false;
  *result = program_.panel_sink()->OnHover(label, wparam, lparam);
  return true;
}

IWMX* ProgramWindowHost::DraggedItemDisplay() {
  return program_.item_drag().sprite != nullptr ? program_.wmx_dragged_item() : nullptr;
}

void ProgramWindowHost::PressSaveAsButton(long id) {
  INorvControl* button = program_.FindSaveAsControl(id);
  if (button == nullptr) return;
  if (program_.panel_sink() != nullptr) program_.panel_sink()->OnClick(button);
  // The found control is released even when no sink took the click; the hover label above is only
  // borrowed.
  button->Release();
}

SIZE ProgramWindowHost::DraggedPictureSize() {
  return SIZE{program_.item_drag().picture_width, program_.item_drag().picture_height};
}

}  // namespace tellarion::app
