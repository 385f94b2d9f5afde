// The design tools' view of a library panel.
#include "ctlkit/panel_file.h"
#include "knob/norv_sequence_scroll_bar.h"
#include "panel/norv_panel.h"
#include "slider/norv_slider.h"

namespace ctlkit {

// The cast tests the object's real class, so a null panel or another implementation of INorvPanel
// gives an empty optional, and callers must check it before use.
std::optional<PanelDesign> PanelDesign::Of(INorvPanel* panel) {
  auto* ours = dynamic_cast<NorvPanel*>(panel);
  if (ours == nullptr) return std::nullopt;
  return PanelDesign(ours);
}

HRESULT PanelDesign::SaveToFile(const char* path) { return panel_->SaveToFile(path); }
HRESULT PanelDesign::LoadFromFile(const char* path) { return panel_->LoadFromFile(path); }
HRESULT PanelDesign::LoadStringsFromFile(const char* path) { return panel_->LoadStringsFromFile(path); }
void PanelDesign::SetPanelFile(const char* path) { panel_->set_panel_file(path); }

PanelProperties& PanelDesign::properties() { return panel_->properties(); }
void PanelDesign::SetLookRegion(long look, INorvRegion* region) { panel_->SetLookRegion(look, region); }
INorvRegion* PanelDesign::look_region(long look) const { return panel_->look_region(look); }
// A background change can destroy a look's cut-outs when they cannot be rebuilt, so don't keep
// this pointer across one.
const RectList* PanelDesign::look_cutouts(long look) const { return panel_->look_cutouts(look); }
void PanelDesign::SetColourSource(std::unique_ptr<Dib> source) { panel_->SetColourSource(std::move(source)); }
const Dib* PanelDesign::colour_source() const { return panel_->colour_source(); }
// A null here does not mean there is no background: KeepBackgroundCompact drops the picture once
// it converts, leaving only background_bitmap.
IPixvertImage* PanelDesign::background_picture() const { return panel_->background_picture(); }
INorvBitmap* PanelDesign::background_bitmap() const { return panel_->background_bitmap(); }

std::size_t PanelDesign::child_count() const { return panel_->children().size(); }
// Gives the live entry, not a copy, and at() throws std::out_of_range for an index of
// child_count() or more. Unless a shown fixed child holds the layout, Arrange overwrites x, y,
// width and height of shown children, while layoutFlags written here steer it.
PanelPositionInfo& PanelDesign::child_position(std::size_t index) { return panel_->children().at(index)->position; }

HRESULT PanelDesign::AddPicture(const char* name, const char* file) {
  return panel_->shared_pictures().AddPictureFromFile(name, file);
}

HRESULT PanelDesign::PutPicture(const char* name, IPixvertImage* picture) {
  return panel_->shared_pictures().PutPicture(name, picture);
}

HRESULT PanelDesign::AddSequence(const char* name, const char* folder) {
  if (name == nullptr || folder == nullptr) return E_INVALIDARG;
  return panel_->shared_pictures().AddSequenceFromFolder(name, folder);
}

// Returns copies, so later changes to the shared pictures don't show in the list. An entry without
// a bitmap is still listed, with false last: {"dial", 2, false}.
std::vector<PanelDesign::SharedEntry> PanelDesign::pictures() const {
  std::vector<SharedEntry> entries;
  for (const auto& entry : panel_->shared_pictures().pictures())
    entries.push_back({entry->name, entry->uses.load(), entry->bitmap != nullptr});
  return entries;
}

std::vector<PanelDesign::SharedEntry> PanelDesign::sequences() const {
  std::vector<SharedEntry> entries;
  // A sequence without a name is listed under an empty string, and the last field is true without
  // a test.
  for (const auto& entry : panel_->shared_pictures().sequences())
    entries.push_back({entry->sequence->name().value_or(std::string()), entry->uses.load(), true});
  return entries;
}

// Empty both for a control of another kind and for a slider or knob with no sequence set.
std::optional<std::string> ControlSequence(INorvControl* control) {
  const SequenceName* shown = nullptr;
  if (auto* slider = dynamic_cast<NorvSlider*>(control)) shown = &slider->sequence();
  if (auto* knob = dynamic_cast<NorvSequenceScrollBar*>(control)) shown = &knob->sequence();
  if (shown == nullptr || shown->empty()) return std::nullopt;
  return shown->name();
}

// Unlike ControlSequence, this tells the wrong kind of control apart: it gives E_NOINTERFACE, as
// does a null control.
HRESULT SetControlSequence(INorvControl* control, const char* name) {
  if (auto* slider = dynamic_cast<NorvSlider*>(control)) return slider->UseSequence(name);
  if (auto* knob = dynamic_cast<NorvSequenceScrollBar*>(control)) return knob->UseSequence(name);
  return E_NOINTERFACE;
}

}  // namespace ctlkit
