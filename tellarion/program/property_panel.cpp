// The property panel: a fresh panel for the kind of thing the property window shows, with its
// controls in the order its panel file expects, and a copy of the record for the undo command.
#include <new>
#include <string>

#include "ctlkit/control.h"
#include "panelbuild/row_builder.h"
#include "program/tellarion_program.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/user.h"

namespace tellarion::app {

namespace {

// The record's sound file without its folder; none when the record names no file.
std::optional<std::string> SoundName(const ShowObject& record) {
  std::string sound;
  if (!record.GetStringProperty(property::kSoundFilename, &sound) || sound.empty()) return std::nullopt;
  std::string name = FileNamePart(sound);
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

bool TellarionProgram::BuildPropertyPanel(WindowBase& window, PropertyPanelSlots& slots, int kind) {
  // A panel left by a build that stopped half-way goes first.
  ReleaseInto(property_panel_);
  INorvPanel* panel = nullptr;
  const HRESULT result =
      Factories().create_ui_object(CLSID_NorvPanel, IID_INorvPanel, reinterpret_cast<void**>(&panel));
  SetLastResultCode(result);
  if (FAILED(result) || panel == nullptr) return false;
  property_panel_ = panel;

  ShowObject* current = GetCurrentObject();
  if (current == nullptr) return false;
  saved_item_record_.reset();
  saved_item_record_.reset(new (std::nothrow) ShowObject(*current));
  if (kind == kPanelShow) {
    double volume = 0.0;
    double balance = 0.0;
    if (show_controls().MasterSettings(&volume, &balance)) {
      saved_master_volume_ = volume;
      saved_master_balance_ = balance;
    }
    saved_colour_depth_ = show_controls().DepthChoice();
  }

  slots = PropertyPanelSlots{};
  PanelRowBuilder builder(panel, panel_sink_, [](const CLSID& clsid, INorvControl** control) {
    return Factories().create_ui_object(clsid, IID_INorvControl, reinterpret_cast<void**>(control));
  });
  builder.set_file_path(kind == kPanelShow ? show()->show_names().path : current->main_file());
  builder.set_sound_name(SoundName(*current));
  builder.Build(
      PropertyPanelRows(kind),
      [&slots](const PanelRow& row, INorvControl* control) {
        SlotOf(slots, row.slot) = control;
        return false;
      },
      [this](HRESULT created) { SetLastResultCode(created); });

  // The panel file is looked up in the current folder.
  EnterProgramFolder();
  const HRESULT placed = panel->PutInWindow(window.hwnd(), PropertyPanelName(kind));
  ReleaseInto(property_panel_);
  if (FAILED(placed)) {
    slots = PropertyPanelSlots{};
    return false;
  }
  UpdatePropertyPanel();
  ShowWindow(window.hwnd(), SW_SHOW);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return true;
}

}  // namespace tellarion::app
