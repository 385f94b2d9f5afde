// The colour sub-panel: edits the record's two option colours in one of three colour spaces
// through the outside colour model, with a swatch of the result.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "pixvert/image.h"
#include "pixvertoptionsui/options_ui.h"
#include "preview/sub_panel.h"

namespace pixoptions {

// Which colour is edited: 1 the colour at offset 28, 2 the colour at offset 22.
inline constexpr int kColourAt28 = 1;
inline constexpr int kColourAt22 = 2;

struct ColourSpaceRow {
  int selector;
  LONG model_space;
  long minimum;
  long maximum;
  long first_maximum;  // the first component's own maximum
};
// Popup items 0, 1, 2.
inline constexpr std::array<ColourSpaceRow, 3> kColourSpaces = {{
    {1, kColourSpaceRgb, 0, 255, 255},
    {2, kColourSpaceYCbCr, 16, 240, 235},
    {16, kColourSpaceHsv, 0, 255, 255},
}};

class PixColourSubPanel final : public PixOptionsSubPanel {
 public:
  PixColourSubPanel();
  ~PixColourSubPanel() override;

  void Init() override;
  void AddControls() override;
  void LoadStrings() override;
  void ApplyStrings() override;
  void OnRecordChanged(bool mark) override;
  HRESULT OnControlEvent(SinkEvent event, PixOptionsControlSink& holder, INorvControl* control) override;

  void ShowColourSpace();
  void ApplyColour();
  // A popup item's space (0, 1, 2) taken as the current one; the same one changes nothing.
  void ChooseSpace(long item);
  void ChooseColour(int which);
  void ResetColour();

  int selected_colour() const { return selected_; }
  int space_index() const { return space_index_; }
  PixOptionsControlSink& component_slider(int i) { return sliders_[static_cast<std::size_t>(i)]; }
  PixOptionsControlSink& component_box(int i) { return boxes_[static_cast<std::size_t>(i)]; }
  PixOptionsControlSink& choice_button(int id) { return id == 1 ? choice_a_ : choice_b_; }
  bool has_model() const { return model_ != nullptr; }

 private:
  std::uint16_t* SelectedColour() const;
  void CreateSwatches();

  PixOptionsControlSink space_button_{SinkRole::kColourSpaceButton};
  PixOptionsControlSink choice_a_{SinkRole::kColourChoice};
  PixOptionsControlSink choice_b_{SinkRole::kColourChoice};
  std::array<PixOptionsControlSink, 3> sliders_;
  std::array<PixOptionsControlSink, 3> boxes_;
  std::array<PixOptionsControlSink, 3> labels_;
  PixOptionsControlSink swatch_label_;
  PixOptionsControlSink caption_1_;
  PixOptionsControlSink caption_2_;
  PixOptionsControlSink reset_button_{SinkRole::kColourReset};
  INorvColourModel* model_ = nullptr;
  IPixvertImage* swatch24_ = nullptr;
  // The 32-bit swatch's store, whose header and bits each conversion writes, and the picture the
  // last conversion made over them (it borrows the store's bits, so the store outlives it).
  IPixvertImage* swatch32_store_ = nullptr;
  IPixvertImage* swatch32_ = nullptr;
  // The swatch label keeps this array itself, not a copy of it.
  std::array<IUnknown*, 1> swatch_pictures_{};
  std::uint32_t buffer_size_ = 0;
  int selector_ = 1;
  int space_index_ = 0;
  int selected_ = kColourAt28;
  std::array<std::optional<std::string>, 3> space_names_;
  std::array<std::optional<std::string>, 9> component_names_;
};

}  // namespace pixoptions
