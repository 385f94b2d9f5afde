// The lists of loadable and saveable formats that clients show in their dialogs.
#include <algorithm>
#include <cstring>

#include "pixvert/core/format_base/format_list.h"
#include "pixvert/core/manager/format_enum.h"
#include "pixvert/core/manager/format_manager.h"

namespace pixvert {

// Walks the shared format list once in its own order and keeps the entries that pass three
// filters: direction, kind and duplicates. Both reported sizes cover only the entries kept, so
// they are 0 when nothing passes.
HRESULT FormatManager::build_list(bool load, bool stills, bool movies, IPixvertFormatEnum** out,
                                  LONG* largestBlock, LONG* longestText) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  const FormatList& list = FormatList::instance();
  std::vector<FormatEnumItem> items;
  std::vector<std::size_t> taken;
  LONG largest = 0, longest = 0;
  for (std::size_t i = 0; i < list.count(); ++i) {
    const FormatListEntry& entry = list.entry(i);
    // Bit 0x1 marks loading and 0x2 saving. An entry with both bits set can appear in both lists.
    if ((entry.mode & (load ? 0x1 : 0x2)) == 0) continue;
    // With both flags set the kind is not tested. Otherwise movies alone keeps entries whose movie
    // field is nonzero, and stills alone keeps those where it is zero.
    if (!(stills && movies) && (movies ? entry.movie == 0 : entry.movie != 0)) continue;
    // Only entries already kept are compared, so the first of several duplicates wins, and an
    // entry dropped by the filters above cannot hide a later one.
    if (std::any_of(taken.begin(), taken.end(),
                    [&](std::size_t j) { return list.IsDuplicateEntry(j, i); }))
      continue;
    taken.push_back(i);
    items.push_back({entry.extensionBlock, entry.longText, entry.formatKey});
    largest = std::max(largest, entry.blockSize);
    // The extra 1 leaves room for the terminator: a text of 10 characters reports 11.
    longest = std::max(longest, static_cast<LONG>(entry.longText.size() + 1));
  }
  const HRESULT hr = FormatEnum::Make(std::move(items), out);
  if (FAILED(hr)) return hr;
  // Either size may be null. They are written only after the enumerator exists, so a failure
  // leaves the caller's values untouched.
  if (largestBlock != nullptr) *largestBlock = largest;
  if (longestText != nullptr) *longestText = longest;
  return S_OK;
}

HRESULT FormatManager::EnumLoadFormats(IPixvertFormatEnum** out) {
  return build_list(true, true, true, out, nullptr, nullptr);
}
HRESULT FormatManager::EnumSaveFormats(IPixvertFormatEnum** out) {
  return build_list(false, true, true, out, nullptr, nullptr);
}
HRESULT FormatManager::GetLoadFormats(IPixvertFormatEnum** out, LONG* largestBlock, LONG* longestText) {
  return build_list(true, true, true, out, largestBlock, longestText);
}
HRESULT FormatManager::GetSaveFormats(IPixvertFormatEnum** out, LONG* largestBlock, LONG* longestText) {
  return build_list(false, true, true, out, largestBlock, longestText);
}
HRESULT FormatManager::GetLoadStillFormats(IPixvertFormatEnum** out, LONG* largestBlock, LONG* longestText) {
  return build_list(true, true, false, out, largestBlock, longestText);
}
HRESULT FormatManager::GetSaveStillFormats(IPixvertFormatEnum** out, LONG* largestBlock, LONG* longestText) {
  return build_list(false, true, false, out, largestBlock, longestText);
}
HRESULT FormatManager::GetLoadMovieFormats(IPixvertFormatEnum** out, LONG* largestBlock, LONG* longestText) {
  return build_list(true, false, true, out, largestBlock, longestText);
}
HRESULT FormatManager::GetSaveMovieFormats(IPixvertFormatEnum** out, LONG* largestBlock, LONG* longestText) {
  return build_list(false, false, true, out, largestBlock, longestText);
}

}  // namespace pixvert
