/*
 * Edits one of the record's two colours through three linked slider and box pairs, with an outside
 * colour model translating between the chosen colour space and RGB. Data runs two ways:
 * OnRecordChanged gives the record's colour to the model and ShowColourSpace moves it into the
 * controls, while ApplyColour reads the sliders into the model, redraws the swatch and writes RGB
 * back to the record. ShowColourSpace ends in ApplyColour, so showing a colour also writes it. The
 * model's selected space has to match space_index_ whenever the sliders are read. LoadStrings must
 * come before Init, which fills the popup from the loaded names.
 */
#include "colour/colour_sub_panel.h"

#include <cstring>

#include "colour/storage_size.h"
#include "object/release.h"
#include "object/resource_texts.h"
#include "win/com.h"
#include "win/errors.h"

namespace pixoptions {
namespace {

constexpr long kAttrMaximum = 15;
constexpr long kAttrMinimum = 16;
constexpr long kAttrRadio = 22;
constexpr LONG kSwatchWidth = 35;
constexpr LONG kSwatchHeight = 26;
constexpr DWORD kSwatch24 = 0x400;
constexpr DWORD kSwatch32 = 0x800;


// Returns a picture holding one reference that the caller must release, or null when either the
// object or its storage cannot be made.
IPixvertImage* NewPicture(LONG width, LONG height, DWORD format) {
  IPixvertImage* picture = nullptr;
  if (FAILED(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2,
                              reinterpret_cast<void**>(&picture))) ||
      picture == nullptr)
    return nullptr;
  if (FAILED(picture->Create(width, height, format))) ReleaseAndClear(picture);
  return picture;
}

}  // namespace

// Array elements are built without a role, so the sliders get theirs here; OnControlEvent needs it
// to recognise them. The model is optional: if it cannot be created, model_ stays null, no
// swatches are made and the methods below skip their calls to it.
PixColourSubPanel::PixColourSubPanel() : PixOptionsSubPanel(200, 200) {
  for (std::size_t i = 0; i < 3; ++i) {
    sliders_[i].CreateSlider();
    boxes_[i].CreateDigitBox();
    labels_[i].CreateLabel();
    sliders_[i].set_role(SinkRole::kComponentSlider);
    sliders_[i].set_id(static_cast<long>(i));
    boxes_[i].set_id(static_cast<long>(i));
  }
  space_button_.CreateButton();
  swatch_label_.CreateLabel();
  caption_1_.CreateLabel();
  caption_2_.CreateLabel();
  choice_a_.CreateButton();
  choice_b_.CreateButton();
  reset_button_.CreateButton();
  CoInitialize(nullptr);
  if (FAILED(CoCreateInstance(CLSID_NorvColourModel, nullptr, CLSCTX_INPROC_SERVER, IID_INorvColourModel,
                              reinterpret_cast<void**>(&model_))))
    model_ = nullptr;
  if (model_ != nullptr) {
    model_->Setup(0);
    LONG ignored = 0;
    model_->SetupScale(0, 1.0f, &ignored);
    model_->SetupTone(0, 0, 0, 0.5f);
    CreateSwatches();
  }
  SetSize(200, 200);
  Build();
  CoUninitialize();
}

// ready_ is set only when both pictures exist, and ApplyColour relies on it instead of testing
// each pointer. If the second picture fails, the first stays until the destructor releases it.
void PixColourSubPanel::CreateSwatches() {
  swatch24_ = NewPicture(kSwatchWidth, kSwatchHeight, kSwatch24);
  if (swatch24_ != nullptr) swatch32_store_ = NewPicture(kSwatchWidth, kSwatchHeight, kSwatch32);
  if (swatch24_ != nullptr && swatch32_store_ != nullptr) {
    ready_ = true;
    buffer_size_ = PictureStorageSize(kSwatch32, kSwatchWidth, kSwatchHeight);
  }
}

PixColourSubPanel::~PixColourSubPanel() {
  // The label must let go of swatch_pictures_ first, as that array is a member and dies with this
  // object.
  if (swatch_label_.control() != nullptr) swatch_label_.control()->SetPictures(4, 1, nullptr);
  ReleaseAndClear(swatch24_);
  ReleaseAndClear(swatch32_);
  ReleaseAndClear(swatch32_store_);
  ReleaseAndClear(model_);
}

void PixColourSubPanel::AddControls() {
  for (std::size_t i = 0; i < 3; ++i) {
    holder_.AddControl(sliders_[i]);
    holder_.AddControl(boxes_[i]);
    holder_.AddControl(labels_[i]);
  }
  for (PixOptionsControlSink* control : {&space_button_, &swatch_label_, &caption_1_, &caption_2_, &choice_a_,
                                         &choice_b_, &reset_button_})
    holder_.AddControl(*control);
  for (PixOptionsControlSink* control : {&space_button_, &choice_a_, &choice_b_, &reset_button_}) control->set_owner(this);
  for (std::size_t i = 0; i < 3; ++i) {
    sliders_[i].set_owner(this);
    boxes_[i].set_owner(this);
    labels_[i].set_owner(this);
    sliders_[i].LinkBothWays(boxes_[i], 5);
    for (PixOptionsControlSink* control : {&sliders_[i], &boxes_[i]}) {
      // These are starting ranges only; ShowColourSpace sets the range of the current space on
      // both controls of each pair.
      control->SetAttribute(kAttrMaximum, 255);
      control->SetAttribute(kAttrMinimum, 0);
    }
  }
  space_button_.SetPopup(true);
  choice_a_.LinkBothWays(choice_b_, 1);
  choice_a_.SetAttribute(kAttrRadio, 1);
  choice_b_.SetAttribute(kAttrRadio, 1);
  // The ids equal kColourAt28 and kColourAt22, because OnControlEvent hands a button's id straight
  // to ChooseColour.
  choice_a_.set_id(1);
  choice_b_.set_id(2);
}

void PixColourSubPanel::LoadStrings() {
  const ResourceTexts resources;
  if (!resources.loaded()) return;
  // Texts 89 to 91 name the spaces and 80 to 88 the components, three for each space. Component 2
  // of space 1 is therefore entry 1 * 3 + 2 = 5, text 85. A text that is not found leaves its
  // entry empty, and the users of these arrays test for that.
  for (std::size_t i = 0; i < space_names_.size(); ++i) space_names_[i] = resources.Text(static_cast<unsigned>(89 + i));
  for (std::size_t i = 0; i < component_names_.size(); ++i)
    component_names_[i] = resources.Text(static_cast<unsigned>(80 + i));
}

void PixColourSubPanel::ApplyStrings() {
  const ResourceTexts resources;
  if (auto text = resources.Text(92)) caption_1_.SetText(text->c_str());
  if (auto text = resources.Text(93)) caption_2_.SetText(text->c_str());
}

void PixColourSubPanel::Init() {
  PixOptionsSubPanel::Init();
  space_button_.SetPopup(true);
  if (INorvPopup* popup = space_button_.popup())
    for (std::size_t i = 0; i < space_names_.size(); ++i)
      if (space_names_[i]) popup->AddItem(space_names_[i]->c_str(), static_cast<long>(i));
  ShowColourSpace();
  ApplyColour();
  OnRecordChanged(true);
}

// Points at the three components inside the record itself, so writing through it changes the
// record. The result is null while there is no record, and callers must test for that.
std::uint16_t* PixColourSubPanel::SelectedColour() const {
  if (record_ == nullptr) return nullptr;
  if (selected_ == kColourAt28) return record_->colour1;
  if (selected_ == kColourAt22) return record_->colour2;
  return nullptr;
}

void PixColourSubPanel::OnRecordChanged(bool mark) {
  std::uint16_t* colour = SelectedColour();
  if (colour == nullptr) return;
  if (model_ != nullptr) model_->SetComponents(0, colour[0], colour[1], colour[2]);
  // Button A stands for the colour at offset 28 and B for the one at offset 22.
  if (mark) choice_button(selected_ == kColourAt28 ? 1 : 2).SetState(1, 1);
  if (model_ != nullptr) {
    // The record holds red, green and blue, so they are set with space 0 selected. ShowColourSpace
    // then selects the displayed space and reads the components back in it.
    model_->SelectSpace(0);
    model_->SetComponents(0, colour[0], colour[1], colour[2]);
  }
  ShowColourSpace();
}

void PixColourSubPanel::ShowColourSpace() {
  const ColourSpaceRow& row = kColourSpaces[static_cast<std::size_t>(space_index_)];
  if (model_ != nullptr) model_->SelectSpace(row.model_space);
  for (std::size_t i = 0; i < 3; ++i) {
    for (PixOptionsControlSink* control : {&sliders_[i], &boxes_[i]}) {
      // Only the first component has a maximum of its own: in row 1 it runs from 16 to 235 while
      // the other two run from 16 to 240.
      control->SetAttribute(kAttrMaximum, i == 0 ? row.first_maximum : row.maximum);
      control->SetAttribute(kAttrMinimum, row.minimum);
    }
  }
  if (space_names_[static_cast<std::size_t>(space_index_)])
    space_button_.SetText(space_names_[static_cast<std::size_t>(space_index_)]->c_str());
  LONG components[3] = {};
  if (model_ != nullptr) model_->GetComponents(0, &components[0], &components[1], &components[2]);
  for (std::size_t i = 0; i < 3; ++i) {
    if (const auto& name = component_names_[static_cast<std::size_t>(space_index_) * 3 + i]) labels_[i].SetText(name->c_str());
    sliders_[i].SetInt(components[i]);
    boxes_[i].SetInt(components[i]);
  }
  if (INorvPopup* popup = space_button_.popup()) popup->SelectOnly(space_index_);
  ApplyColour();
}

// Does nothing without a model and both swatches, and in that case the record is not written
// either.
void PixColourSubPanel::ApplyColour() {
  if (!ready_ || model_ == nullptr) return;
  model_->SetComponents(0, sliders_[0].GetInt(), sliders_[1].GetInt(), sliders_[2].GetInt());
  model_->DrawSwatch(swatch24_);
  SNorvBitMap* target = nullptr;
  if (SUCCEEDED(swatch32_store_->GetSNorvBitMap(&target)) && target != nullptr) {
    IPixvertImage* converted = nullptr;
    // Convert receives the address of the size, so it gets a copy and buffer_size_ keeps the
    // store's full size for the next call.
    DWORD size = buffer_size_;
    if (SUCCEEDED(swatch24_->Convert(kSwatch32, &converted, nullptr, target->header, target->bits, &size)) &&
        converted != nullptr) {
      // The earlier picture is released only once a new one exists, so a failed conversion leaves
      // the last swatch on the label.
      ReleaseAndClear(swatch32_);
      swatch32_ = converted;
      swatch_pictures_[0] = swatch32_;
      if (swatch_label_.control() != nullptr) swatch_label_.control()->SetPictures(4, 1, swatch_pictures_.data());
    }
  }
  // This runs whether or not the swatch could be converted, so the record follows the sliders even
  // if the display does not.
  LONG red = 0, green = 0, blue = 0;
  model_->GetRgb(0, &red, &green, &blue);
  if (std::uint16_t* colour = SelectedColour()) {
    colour[0] = static_cast<std::uint16_t>(red);
    colour[1] = static_cast<std::uint16_t>(green);
    colour[2] = static_cast<std::uint16_t>(blue);
  }
}

// Items outside the table are ignored, which covers the -1 that stands for no choice in the popup.
void PixColourSubPanel::ChooseSpace(long item) {
  if (item < 0 || item >= static_cast<long>(kColourSpaces.size())) return;
  const int selector = kColourSpaces[static_cast<std::size_t>(item)].selector;
  if (selector == selector_) return;
  selector_ = selector;
  space_index_ = static_cast<int>(item);
  ShowColourSpace();
}

void PixColourSubPanel::ChooseColour(int which) {
  if (which != kColourAt28 && which != kColourAt22) return;
  selected_ = which;
  OnRecordChanged(false);
}

// The colour at offset 22 goes back to 255 in each component and the one at offset 28 to 0. The
// record is written directly as well, since ApplyColour returns early when the model or swatches
// are absent.
void PixColourSubPanel::ResetColour() {
  const std::uint16_t value = selected_ == kColourAt22 ? 255 : 0;
  if (std::uint16_t* colour = SelectedColour()) colour[0] = colour[1] = colour[2] = value;
  for (auto& slider : sliders_) slider.SetInt(value);
  ApplyColour();
}

// Picks the action from the holder's role, with one accepted event for each role. Other events and
// roles get E_NOTIMPL.
HRESULT PixColourSubPanel::OnControlEvent(SinkEvent event, PixOptionsControlSink& holder, INorvControl*) {
  switch (holder.role()) {
    case SinkRole::kComponentSlider:
      if (event != SinkEvent::kTrack) return E_NOTIMPL;
      ApplyColour();
      return S_OK;
    case SinkRole::kColourSpaceButton: {
      if (event != SinkEvent::kClick) return E_NOTIMPL;
      if (INorvPopup* popup = space_button_.popup()) {
        popup->SetFlags(1);
        popup->SelectOnly(space_index_);
      }
      // Starting at -1 means that a popup closed without setting a choice changes nothing.
      long chosen = -1;
      const HRESULT hr = space_button_.TrackPopup(&chosen);
      if (FAILED(hr)) return hr;
      ChooseSpace(chosen);
      return S_OK;
    }
    case SinkRole::kColourChoice:
      if (event != SinkEvent::kClick) return E_NOTIMPL;
      ChooseColour(static_cast<int>(holder.id()));
      return S_OK;
    case SinkRole::kColourReset:
      if (event != SinkEvent::kClick) return E_NOTIMPL;
      ResetColour();
      return S_OK;
    default:
      return E_NOTIMPL;
  }
}

}  // namespace pixoptions
