// Building and filling the options panel: the controls in the order the panel files pair them
// with their stored places, the texts, the naming switches with their sample, the picture's
// facts and what the show switches leave visible.
#include <array>
#include <cstdio>

#include "object/pix_options_ui.h"
#include "object/resource_texts.h"
#include "pixvert/utility.h"
#include "win/com.h"
#include "win/errors.h"

namespace pixoptions {
namespace {

// Width and height by index: naming, quality, depth.
constexpr LONG kSubPanelSizes[3][2] = {{200, 200}, {200, 125}, {200, 125}};

// A string missing from the resources leaves the text already there.
void Set(std::optional<std::string>& text, std::optional<std::string> value) {
  if (value) text = std::move(value);
}

}  // namespace

// Attaches the controls to their panels. Moving, adding or dropping one AddControl call shifts the
// pairing of those after it in the same panel, so the order must change together with the panel
// files.
void PixOptionsUI::CreateControls() {
  PixOptionsPanelHolder& main = *dialog_.main_panel();
  const std::string& path = dialog_.panel_path();
  brand_.SetText("Powered by Pixvert");
  main.AddControl(brand_);
  for (std::size_t i = 0; i < sub_panels_.size(); ++i) {
    sub_panels_[i].SetSize(kSubPanelSizes[i][0], kSubPanelSizes[i][1]);
    // Numbers 1 to 3 go to these holders, 4 to the colour part and 5 to the preview. By the
    // sibling rule, "PixvertOpt.pnl" with number 1 becomes "PixvertOpt_1.pnl".
    sub_panels_[i].SetSubPanelPath(path, static_cast<int>(i + 1));
  }
  colour_.SetPanelPath(path, 4);
  preview_.SetPanelPath(path, 5);

  main.AddControl(sub_panels_[1]);
  main.AddControl(sub_panels_[0]);
  main.AddControl(sub_panels_[2]);
  main.AddControl(depth_section_);
  main.AddControl(quality_section_);
  main.AddControl(naming_section_);
  main.AddControl(file_name_label_);
  main.AddControl(colour_.holder());
  main.AddControl(preview_.holder());

  sub_panels_[0].AddControl(sample_label_);
  for (auto& toggle : toggles_) sub_panels_[0].AddControl(toggle);
  for (auto& label : toggle_labels_) sub_panels_[0].AddControl(label);
  sub_panels_[1].AddControl(quality_slider_);
  sub_panels_[1].AddControl(quality_number_);
  sub_panels_[1].AddControl(compression_button_);
  sub_panels_[1].AddControl(quality_label_);
  quality_number_.SetText("");
  sub_panels_[2].AddControl(depth_button_);

  main.AddControl(left_label_);
  main.AddControl(picture_size_);
  main.AddControl(size_value_);
  main.AddControl(size_caption_);
  main.AddControl(type_label_);
  type_label_.SetText("Type");
  size_value_.SetText("FileSize");
  size_caption_.SetText("FileSize label");

  for (PixOptionsControlSink* holder : {&quality_slider_, &quality_number_, &compression_button_, &depth_button_})
    holder->set_owner(this);
  for (std::size_t i = 0; i < toggles_.size(); ++i) {
    toggles_[i].set_owner(this);
    toggles_[i].set_role(SinkRole::kNamingToggle);
    // The id is also the flag number that OnNamingToggle passes to SetNamingFlag, so ids must run
    // from 1 to 5 in this order.
    toggles_[i].set_id(static_cast<long>(i + 1));
    toggles_[i].SetAttribute(13, 1);
  }
  quality_slider_.LinkBothWays(quality_number_, 5);
  ShowQuality();
  compression_button_.SetPopup(true);
  depth_button_.SetPopup(true);
  // Comes after the literal texts above, so strings from the resources replace them where they
  // exist.
  LoadTexts();
}

// Takes texts from the resources first and from the format's file name second, so the parts of a
// real name win over the generic ones.
void PixOptionsUI::LoadTexts() {
  {
    // Text returns copies, so the library can be let go at the end of this block while the texts
    // stay in use.
    const ResourceTexts resources;
    if (resources.loaded()) {
      for (std::size_t i = 0; i < toggle_labels_.size(); ++i)
        if (auto text = resources.Text(static_cast<unsigned>(61 + i))) toggle_labels_[i].SetText(text->c_str());
      const std::pair<PixOptionsControlSink*, unsigned> labels[] = {
          {&brand_, 66}, {&quality_section_, 67}, {&depth_section_, 68}, {&naming_section_, 69}, {&file_name_label_, 79}};
      for (const auto& [label, id] : labels)
        if (auto text = resources.Text(id)) label->SetText(text->c_str());
      Set(texts_.leading_lower, resources.Text(70));
      Set(texts_.leading_upper, resources.Text(71));
      Set(texts_.number, resources.Text(72));
      Set(texts_.off, resources.Text(73));
      Set(texts_.trailing_upper, resources.Text(74));
      Set(texts_.trailing_lower, resources.Text(75));
      Set(texts_.any, resources.Text(77));
      Set(texts_.extension, resources.Text(78));
    }
  }
  char* name = nullptr;
  if (format_ != nullptr && SUCCEEDED(format_->GetFileName2(&name)) && name != nullptr && name[0] != '\0')
    TakeFileNameTexts(name, &texts_);
}

// Rebuilds the sample and enables the toggles that matter: toggle 4 needs flag 2, and toggle 3
// needs flags 2 and 4. Toggles 1, 2 and 5 are left alone.
void PixOptionsUI::UpdateSampleName() {
  if (record_ == nullptr) return;
  const SampleName sample = BuildSampleName(*record_, texts_);
  if (NamingFlag(*record_, 2) != 0) {
    toggles_[3].SetState(0, 0x1E8);
    toggles_[2].SetState(sample.toggle3_enabled ? 0 : 0x60, 0x1E8);
  } else {
    toggles_[2].SetState(0x60, 0x1E8);
    toggles_[3].SetState(0x60, 0x1E8);
  }
  sample_label_.SetText(sample.text.c_str());
}

// A down event sets the toggle's flag in the record and a click event clears it; the sample
// follows at once. Other events, a bad id or a missing record give E_NOTIMPL and change nothing.
HRESULT PixOptionsUI::OnNamingToggle(SinkEvent event, PixOptionsControlSink& holder) {
  if (record_ == nullptr || holder.id() < 1 || holder.id() > 5) return E_NOTIMPL;
  const int toggle = static_cast<int>(holder.id());
  if (event == SinkEvent::kDown) {
    SetNamingFlag(record_, toggle, 1);
    // Toggle 4 becomes usable again with flag 2, so its pressed look is taken from the record
    // before UpdateSampleName enables it.
    if (toggle == 2) toggles_[3].SetState(NamingFlag(*record_, 4) != 0 ? 1 : 0, 1);
  } else if (event == SinkEvent::kClick) {
    SetNamingFlag(record_, toggle, 0);
  } else {
    return E_NOTIMPL;
  }
  UpdateSampleName();
  return S_OK;
}

void PixOptionsUI::ShowPictureInfo() {
  IPixvertUtility* utility = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_PixUtility, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertUtility,
                                 reinterpret_cast<void**>(&utility))) &&
      utility != nullptr) {
    const ColourDepthEntry* table = nullptr;
    LONG count = 0, longest = 0;
    if (SUCCEEDED(utility->GetDepthNames(&table, &count, &longest)) && table != nullptr)
      for (LONG i = 0; i < count; ++i)
        if (table[i].flag == depth_flag_ && table[i].name != nullptr) depth_button_.SetText(table[i].name);
    utility->Release();
  }
  if (bitmap_ != nullptr && bitmap_->header != nullptr) {
    char text[64];
    // A picture 800 wide and 600 high reads "800 * 600".
    std::snprintf(text, sizeof text, "%i * %i", static_cast<int>(bitmap_->header->biWidth),
                  static_cast<int>(bitmap_->header->biHeight));
    picture_size_.SetText(text);
  } else {
    picture_size_.SetText("No Data");
  }
}

// Fills the dialog from the record, the format and the picture. SetupCompression may replace a
// compression choice in the record that the format does not offer, so opening the dialog can
// already change the record.
void PixOptionsUI::OnInitDialog() {
  dialog_.FitToPanel();
  // InitToggles leaves out toggle 4, so its pressed state is set here, both ways.
  toggles_[3].SetState(record_ != nullptr && NamingFlag(*record_, 4) != 0 ? 1 : 0, 1);
  UpdateSampleName();
  SetupCompression();
  ShowPictureInfo();
  colour_.Init();
  preview_.Init();
  if (format_ != nullptr) {
    char* name = nullptr;
    if (SUCCEEDED(format_->GetFileName2(&name)) && name != nullptr && name[0] != '\0') file_name_label_.SetText(name);
    std::array<char, 128> long_name{};
    if (SUCCEEDED(format_->GetResourceText(static_cast<LONG>(long_name.size()), long_name.data()))) {
      // Ends the text even if the format filled the whole buffer.
      long_name.back() = '\0';
      type_label_.SetText(long_name.data());
    } else {
      type_label_.SetText("");
    }
  }
  preview_.set_dialog_window(dialog_.window());
  ShowSections();
  // Polling starts only when there is a listener to tell.
  if (listener_ != nullptr || preview_listener_ != nullptr) dialog_.StartTimer(0, kPollPeriod);
  // Set back on each opening, so values left from an earlier dialog do not hide the first change.
  last_applied_ = kFirstAppliedQuality;
  last_seen_ = kFirstSeenQuality;
  dragging_ = false;
}

// Panel order and bit order differ: sub-panel 0 is naming and follows bit 2, sub-panel 1 is
// quality and follows bit 0, sub-panel 2 is depth and follows bit 1.
void PixOptionsUI::ShowSections() {
  sub_panels_[0].Show(show_[2]);
  sub_panels_[2].Show(show_[1]);
  sub_panels_[1].Show(show_[0]);
  colour_.Show(show_[3]);
  preview_.Show(show_[4]);
  file_name_label_.Show(show_[5]);
  quality_section_.Show(show_[0]);
  depth_section_.Show(show_[1]);
  naming_section_.Show(show_[2]);
  depth_button_.Show(false);
}

// Presses the toggles whose flags are set and releases none, so it counts on toggles that start
// out released.
void PixOptionsUI::InitToggles() {
  if (record_ == nullptr) return;
  for (int toggle : {1, 5, 2, 3})
    if (NamingFlag(*record_, toggle) != 0) toggles_[static_cast<std::size_t>(toggle - 1)].SetState(1, 1);
}

// Sends each control's event to its handler by role. For the slider it only notes whether a drag
// is going on; the value is not read here.
HRESULT PixOptionsUI::OnControlEvent(SinkEvent event, PixOptionsControlSink& holder, INorvControl* control) {
  switch (holder.role()) {
    case SinkRole::kQualitySlider:
      if (control == nullptr) return E_INVALIDARG;
      if (event == SinkEvent::kTrack) dragging_ = true;
      if (event == SinkEvent::kClick) dragging_ = false;
      return S_OK;
    case SinkRole::kQualityNumber:
      return event == SinkEvent::kClick ? S_OK : E_NOTIMPL;
    case SinkRole::kCompressionButton:
      return event == SinkEvent::kClick ? OnCompressionClick() : E_NOTIMPL;
    case SinkRole::kDepthButton:
      return event == SinkEvent::kClick ? OnDepthClick() : E_NOTIMPL;
    case SinkRole::kNamingToggle:
      return OnNamingToggle(event, holder);
    default:
      return E_NOTIMPL;
  }
}

}  // namespace pixoptions
