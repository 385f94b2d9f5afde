// The main panel: every button, the folder-path box and the two sliders of the main window, on
// one panel whose file "Tellarion" gives their looks and places, and the show tile and the
// storyboard drawn on the main display.
#include <string>

#include "ctlkit/control.h"
#include "mainwindow/tellarion_window.h"
#include "panelbuild/row_builder.h"
#include "program/tellarion_program.h"
#include "win/user.h"

namespace tellarion::app {

namespace {

constexpr long kAttrSliderOption = 76;

// The place of a folder button among the program's folder buttons (Effects, Music, Pictures,
// Shows, Sounds), or -1 for any other control.
int FolderButtonIndex(int slot) {
  switch (slot) {
    case kEffectsButton: return 0;
    case kMusicButton: return 1;
    case kPicturesButton: return 2;
    case kShowsButton: return 3;
    case kSoundsButton: return 4;
    default: return -1;
  }
}

}  // namespace

bool TellarionProgram::BuildMainPanel() {
  INorvPanel* panel = nullptr;
  HRESULT result = Factories().create_ui_object(CLSID_NorvPanel, IID_INorvPanel, reinterpret_cast<void**>(&panel));
  SetLastResultCode(result);
  if (FAILED(result) || panel == nullptr) {
    ReportError(result, "TellarionProgram::BuildMainPanel", "tlrnpanl", __LINE__, "Error in building the main panel",
                true, false, false);
    return false;
  }
  ReleaseInto(main_panel_);
  main_panel_ = panel;

  const LONG width = layout_[kLayoutMainWindow].width;
  // Until the panel is in the window, the whole top of it drags the main window.
  RECT caption{0, 0, width, 150};
  panel->SetPanelValue(ctlkit::kPanelValueCaptionRect, 0, &caption);
  panel->SetPanelValue(ctlkit::kPanelValueStretchX, 0, reinterpret_cast<void*>(LONG_PTR(layout_[kLayoutPanelExtents].x)));
  panel->SetPanelValue(ctlkit::kPanelValueStretchY, 0, reinterpret_cast<void*>(LONG_PTR(layout_[kLayoutPanelExtents].y)));

  if (Factories().create_storyboards) Factories().create_storyboards(*this);

  TellarionWindow* main = window();
  PanelRowBuilder builder(panel, panel_sink_, [](const CLSID& clsid, INorvControl** control) {
    return Factories().create_ui_object(clsid, IID_INorvControl, reinterpret_cast<void**>(control));
  });
  builder.Build(
      MainPanelRows(),
      [&](const PanelRow& row, INorvControl* control) {
        if (row.slot == kKeptByProgram) {
          set_folder_path_box(control);
          return false;
        }
        if (row.slot == kStoryboardSlider) set_storyboard_slider(control);
        if (row.slot == kOptionsButton) set_options_button(control);
        if (main == nullptr) return false;
        main->controls[std::size_t(row.slot)] = control;
        // The bin's folder buttons go down for the folder it shows; its slider follows its tiles.
        if (const int folder = FolderButtonIndex(row.slot); folder >= 0) folder_buttons[std::size_t(folder)] = control;
        if (row.slot == kBinSlider) bin_slider = control;
        return true;
      },
      [this](HRESULT created) { SetLastResultCode(created); });

  panel->SetPanelPath("Tellarion");
  std::string path = program_folder();
  if (!path.empty() && path.front() == '"') path.erase(0, 1);
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  path += "Tellarion";
  panel->PutInWindow(main_hwnd(), path.c_str());
  KeepShowAreaOverPaints();

  // A popup without a caption bar still gets a system menu.
  if (HWND hwnd = main_hwnd(); hwnd != nullptr) {
    SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) | WS_SYSMENU);
  }
  if (main != nullptr && main->controls[kStoryboardSlider] != nullptr) {
    main->controls[kStoryboardSlider]->SetAttribute(kAttrSliderOption, 1);
  }
  // From now on only the strip above the storyboard drags the window.
  caption = RECT{0, 0, width, layout_[kLayoutStoryboard].y - 1};
  panel->SetPanelValue(ctlkit::kPanelValueCaptionRect, 0, &caption);
  UpdateMainPanelButtons();
  return true;
}

}  // namespace tellarion::app
