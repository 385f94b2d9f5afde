// The quality and compression controls: the format's option list or its compression range,
// the choice the record holds, and the two popups (the compression choices, and the depths
// the format can store, which only informs).
#include <array>

#include "object/pix_options_ui.h"
#include "pixvert/utility.h"
#include "win/com.h"
#include "win/errors.h"

namespace pixoptions {
namespace {

constexpr long kAttrSliderMaximum = 15;
constexpr long kAttrSliderMinimum = 16;
constexpr long kAttrSliderNoTrack = 76;
constexpr DWORD kEnabled = 0;
constexpr DWORD kDisabled = 0x60;
// The second argument of SetState limits which bits change. 0x60 lies inside 0x1E8 and bit 1 does
// not, so enabling or disabling leaves a toggle's pressed bit alone.
constexpr DWORD kEnableMask = 0x1E8;

// Each buffer has one zeroed byte beyond the size of its field, so a text that fills the whole
// field still ends in a null.
struct OptionEntry {
  std::array<char, kOptionNameSize + 1> name{};
  std::array<char, kOptionDescriptionSize + 1> description{};
  LONG flags = 0;
  LONG second = 0;
  LONG choice = 0;
};

// Compares with S_OK instead of using SUCCEEDED, because S_FALSE, the usual end of a COM
// enumeration, is a success code too.
bool NextEntry(IPixvertOptionList* list, OptionEntry* entry) {
  return list->Next(entry->name.data(), entry->description.data(), &entry->flags, &entry->second, &entry->choice) ==
         S_OK;
}

// Removing item 0 moves the next one into its place, so the loop empties the popup. It ends only
// because RemoveItem fails once nothing is left.
void RemoveAllItems(INorvPopup* popup) {
  if (popup == nullptr) return;
  while (SUCCEEDED(popup->RemoveItem(0))) {
  }
}

}  // namespace

void PixOptionsUI::ShowQuality() {
  if (record_ != nullptr) quality_slider_.SetInt(record_->compressionValue);
}

// Chooses how compression is offered: the format's option list if it has one, else a plain slider
// range, else neither. The format must offer IPixvertFormatInfo for either of the first two. It
// can run again for another format, as the old list is released first.
void PixOptionsUI::SetupCompression() {
  choice_count_ = 0;
  bool reset = true;
  if (option_list_ != nullptr) {
    option_list_->Release();
    option_list_ = nullptr;
  }
  IPixvertFormatInfo* info = nullptr;
  if (format_ != nullptr) {
    format_->SetEditFlag(1);
    if (FAILED(format_->QueryInterface(IID_IPixvertFormatInfo, reinterpret_cast<void**>(&info)))) info = nullptr;
  }
  if (info != nullptr) {
    IUnknown* created = nullptr;
    if (SUCCEEDED(format_->CreateOptionList(&created)) && created != nullptr) {
      if (FAILED(created->QueryInterface(IID_IPixvertOptionList, reinterpret_cast<void**>(&option_list_))))
        option_list_ = nullptr;
      // option_list_ holds its own reference from QueryInterface, so the one from CreateOptionList
      // is given back.
      created->Release();
    }
    if (option_list_ != nullptr) {
      RemoveAllItems(compression_button_.popup());
      option_list_->Reset();
      OptionEntry entry;
      while (NextEntry(option_list_, &entry)) {
        // Each item's id is its position in the list, which OnCompressionClick later hands to
        // Skip; the two must stay in step.
        if (compression_button_.popup() != nullptr)
          compression_button_.popup()->AddItem(entry.description.data(), choice_count_);
        ++choice_count_;
      }
      compression_button_.SetState(kEnabled, kEnableMask);
      // Set even when the list turned out empty; ShowCompressionChoice then finds no entry and
      // shows "None".
      list_mode_ = true;
      slider_mode_ = false;
      reset = false;
    } else if (info->GetInfoValue9() == 0) {
      WORD maximum = 0;
      info->GetCompressionMax(&maximum);
      // A maximum of 5 gives no slider range; 6 gives one from 0 to 6.
      if (maximum > 5) {
        quality_slider_.SetAttribute(kAttrSliderMaximum, maximum);
        quality_slider_.SetAttribute(kAttrSliderMinimum, 0);
        slider_mode_ = true;
        list_mode_ = false;
        reset = false;
      }
    }
  }
  if (reset) {
    choice_count_ = 0;
    list_mode_ = false;
    slider_mode_ = false;
  }
  // The record's value goes in first, because ShowCompressionChoice may then replace it with 100
  // on a disabled slider.
  ShowQuality();
  ShowCompressionChoice();
  quality_slider_.SetAttribute(kAttrSliderNoTrack, 1);
  if (info != nullptr) info->Release();
}

// Brings the button and slider in line with the record's choice, and may change the record and
// slider_mode_ on the way.
void PixOptionsUI::ShowCompressionChoice() {
  bool shown = false;
  if (list_mode_ && option_list_ != nullptr && record_ != nullptr) {
    option_list_->Reset();
    OptionEntry entry;
    bool found = false;
    while (NextEntry(option_list_, &entry))
      if (entry.choice == record_->compressionChoice) {
        found = true;
        break;
      }
    // A choice the format does not know falls back to the first entry. With 7 in the record and a
    // list of 1 and 2, entry 1 is shown and, further down, written to the record.
    if (!found) {
      option_list_->Reset();
      found = NextEntry(option_list_, &entry);
    }
    if (found) {
      LONG kind = 0;
      if (format_ != nullptr) format_->GetKindFlag(&kind);
      compression_button_.SetState(kind == 1 ? kEnabled : kDisabled, kEnableMask);
      compression_button_.SetText(entry.description.data());
      record_->compressionChoice = entry.choice;
      // The lowest flag bit of the chosen entry says whether it takes a quality value, so each new
      // choice can enable or disable the slider.
      slider_mode_ = (entry.flags & 1) != 0;
      shown = true;
    }
  }
  if (!shown) {
    compression_button_.SetText("None");
    compression_button_.SetState(kDisabled, kEnableMask);
  }
  if (slider_mode_ || auto_) {
    quality_slider_.SetState(kEnabled, kEnableMask);
  } else {
    quality_slider_.SetState(kDisabled, kEnableMask);
    quality_slider_.SetInt(100);
  }
}

HRESULT PixOptionsUI::OnCompressionClick() {
  if (choice_count_ <= 1 || option_list_ == nullptr || record_ == nullptr) return S_OK;
  INorvPopup* popup = compression_button_.popup();
  if (popup == nullptr) return E_FAIL;
  popup->SetFlags(1);
  option_list_->Reset();
  OptionEntry entry;
  long current = 0;
  // Finds the position of the record's choice to mark it in the popup; without a match, position 0
  // is marked.
  for (long i = 0; NextEntry(option_list_, &entry); ++i)
    if (entry.choice == record_->compressionChoice) {
      current = i;
      break;
    }
  popup->SelectOnly(current);
  long chosen = -1;
  if (FAILED(compression_button_.TrackPopup(&chosen)) || chosen < 0) return S_OK;
  // The walk above left the list at some other position. From the start, a chosen 2 skips entries
  // 0 and 1, and the next read yields the third.
  option_list_->Reset();
  option_list_->Skip(chosen);
  const HRESULT hr = NextEntry(option_list_, &entry) ? S_OK : E_FAIL;
  if (hr == S_OK) record_->compressionChoice = entry.choice;
  if (preview_listener_ != nullptr) preview_listener_->OptionsChanged(record_);
  if (listener_ != nullptr) listener_->OptionsChanged(record_);
  ShowCompressionChoice();
  return hr;
}

// Refills the popup on each click from the utility's depth table and the format's depth mask.
// Without a format it stays empty.
HRESULT PixOptionsUI::OnDepthClick() {
  INorvPopup* popup = depth_button_.popup();
  RemoveAllItems(popup);
  HRESULT hr = S_OK;
  if (format_ != nullptr) {
    IPixvertFormatInfo* info = nullptr;
    hr = format_->QueryInterface(IID_IPixvertFormatInfo, reinterpret_cast<void**>(&info));
    if (FAILED(hr) || info == nullptr) return FAILED(hr) ? hr : E_FAIL;
    LONG mask = 0;
    info->GetDepthMask(&mask);
    info->Release();
    IPixvertUtility* utility = nullptr;
    hr = CoCreateInstance(CLSID_PixUtility, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertUtility,
                          reinterpret_cast<void**>(&utility));
    if (FAILED(hr) || utility == nullptr) return FAILED(hr) ? hr : E_FAIL;
    const ColourDepthEntry* table = nullptr;
    LONG count = 0, longest = 0;
    if (SUCCEEDED(utility->GetDepthNames(&table, &count, &longest)) && table != nullptr && popup != nullptr) {
      for (LONG i = 0; i < count; ++i) {
        popup->AddItem(table[i].name != nullptr ? table[i].name : "", i);
        // Depths the format cannot store are shown disabled.
        popup->SetItemDisabled(i, (table[i].flag & mask) == 0 ? 1 : 0);
        // Marks the depth of the current picture, found by Run from its bits per pixel.
        if (table[i].flag == depth_flag_) popup->SelectOnly(i);
      }
    }
    utility->Release();
  }
  if (popup == nullptr) return E_FAIL;
  popup->SetFlags(1);
  long chosen = -1;
  // The choice only shows which depths the format can store; nothing is applied.
  depth_button_.TrackPopup(&chosen);
  return hr;
}

}  // namespace pixoptions
