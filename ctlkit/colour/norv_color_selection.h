// NorvColorSelection: the colour chooser. Its panel of three component sliders, each linked both
// ways to a digit box, a swatch label, a mode button and a close button is built on the first
// Select and kept; moving a slider (or typing into its digit box) edits one byte of the colour
// and rebuilds the swatch picture the label shows. The mode menu only relabels the mode button:
// the sliders edit red, green and blue in every mode.
#pragma once

#include "ctlkit/color_selection.h"
#include "ctlkit/com_ref.h"
#include "ctlkit/notify_sink.h"
#include "ctlkit/popup.h"
#include "foundation/comutils.h"

namespace ctlkit {

class NorvColorSelection;

// The sink the chooser gives its controls. It counts its own references and reaches the chooser
// through a pointer the chooser clears when it goes, so a control released late calls nothing
// freed and the controls do not keep the chooser alive.
class ColorSelectionSink final : public NorvNotifySink {
 public:
  explicit ColorSelectionSink(NorvColorSelection* chooser) : chooser_(chooser) {}
  void Detach() { chooser_ = nullptr; }
  HRESULT OnTrack(INorvControl* control) override;
  HRESULT OnClick(INorvControl* control) override;

 private:
  NorvColorSelection* chooser_;
};

// Command ids of the chooser's controls.
inline constexpr long kChooserClose = 1;
inline constexpr long kChooserRedSlider = 2;
inline constexpr long kChooserRedDigits = 3;
inline constexpr long kChooserGreenSlider = 4;
inline constexpr long kChooserGreenDigits = 5;
inline constexpr long kChooserBlueSlider = 6;
inline constexpr long kChooserBlueDigits = 7;
inline constexpr long kChooserSwatch = 8;
inline constexpr long kChooserMode = 9;

// The swatch picture's size.
inline constexpr long kSwatchWidth = 64;
inline constexpr long kSwatchHeight = 48;

// The colour with the component a control of that command id edits replaced by `value` (kept
// within 0..255); other ids leave it as it is.
COLORREF WithComponent(COLORREF colour, long command, long value);
// A 64 x 48 32-bit picture filled with the colour, with one reference; null when the picture
// library cannot make it.
ComRef<IPixvertImage> MakeSwatchPicture(COLORREF colour);

class NorvColorSelection final : public ComUtilsObject, public INorvColorSelection {
 public:
  NorvColorSelection(IUnknown* outer, HRESULT* hr);
  ~NorvColorSelection() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  // ---- INorvColorSelection ----------------------------------------------------------------------
  HRESULT Select(HWND window, const char* panel_file) override;

  // ---- What the sink hands on -----------------------------------------------------------------------
  // A component slider moved (also by its digit box).
  HRESULT Tracked(INorvControl* control);
  // The close button, a component control, or the mode button.
  HRESULT Clicked(INorvControl* control);

  // ---- For tests --------------------------------------------------------------------------------
  COLORREF colour() const { return colour_; }
  long mode() const { return mode_; }
  INorvPanel* panel() const { return panel_.get(); }
  INorvPopup* mode_menu() const { return mode_menu_.get(); }
  INorvControl* mode_button() const { return mode_button_.get(); }
  INorvControl* swatch_label() const { return swatch_label_.get(); }
  IUnknown* swatch() const { return swatch_; }
  HWND window() const { return window_; }
  INorvNotify2* sink() const { return sink_; }

 private:
  void BuildChooser();
  HRESULT BuildControls();
  void RebuildSwatch();
  void ChooseMode();
  // Gives the control the chooser's sink.
  void Listen(INorvControl& control);

  ColorSelectionSink* sink_ = nullptr;
  ComRef<INorvPanel> panel_;
  ComRef<INorvPopup> mode_menu_;
  ComRef<INorvControl> mode_button_;
  long mode_ = 0;
  HWND window_ = nullptr;
  // One reference, held here rather than in a smart pointer: the swatch label keeps the address
  // of this field and reads the current picture through it.
  IUnknown* swatch_ = nullptr;
  ComRef<INorvControl> swatch_label_;
  COLORREF colour_ = 0;
};

}  // namespace ctlkit
