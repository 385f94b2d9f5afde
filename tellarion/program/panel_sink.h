// TellarionPanelSink: the one sink the program gives every control of its panels (the main
// panel, the property panels, the save-as panel). It reads the control's id and turns the event
// into a program command through one table per event; after every press and click, handled or
// not, both panels' states are refreshed.
#pragma once

#include "ctlkit/panel_sink_base.h"

namespace tellarion::app {

class TellarionProgram;

// Control ids the sink and the show commands share.
namespace control_id {
inline constexpr long kFolderPathBox = 1157;
inline constexpr long kOptions = 1171;
inline constexpr long kBinSlider = 1182;
inline constexpr long kStoryboardSlider = 1183;
inline constexpr long kSaveAsPath = 1536;
inline constexpr long kSaveAsSave = 1537;
inline constexpr long kSaveAsCancel = 1538;
}  // namespace control_id

// The main window's timer that keeps a click on "Options" from closing what its press opened.
inline constexpr UINT_PTR kClickGuardTimerId = 1792;
inline constexpr UINT kClickGuardMs = 100;

// Writes the help's error subject for a failure code into the log and saves the log at once.
void WriteErrorSubject(TellarionProgram& program, HRESULT code);

class TellarionPanelSink final : public ctlkit::PanelSinkBase {
 public:
  explicit TellarionPanelSink(TellarionProgram* program) : program_(program) {}

  HRESULT OnDown(INorvControl* control) override;
  HRESULT OnTrack(INorvControl* control) override;
  HRESULT OnClick(INorvControl* control) override;
  HRESULT OnRelease(INorvControl* control) override;
  HRESULT OnRightClick(INorvControl* control) override { return OnRelease(control); }
  HRESULT OnHover(INorvControl* control, WPARAM wparam, LPARAM lparam) override;

  bool tracking_slider() const { return tracking_slider_; }
  void set_tracking_slider(bool on) { tracking_slider_ = on; }

  // What an action sees of its event.
  struct Event {
    TellarionPanelSink& sink;
    TellarionProgram& program;
    INorvControl* control;
    long id;
  };

 private:
  ~TellarionPanelSink() override = default;

  TellarionProgram* program_;
  bool tracking_slider_ = false;
};

}  // namespace tellarion::app
