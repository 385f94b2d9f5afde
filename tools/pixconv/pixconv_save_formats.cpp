/*
 * Collects the manager's still-picture savers into a list and searches that list by extension.
 * saver_for returns a pointer into the vector it is given, so the vector must outlive the pointer
 * and stay unchanged meanwhile.
 */
#include "pixconv_save_formats.h"

#include <algorithm>
#include <cstring>

#include "com_object.h"

namespace pixconv {

std::vector<SaveFormat> still_save_formats(IPixvertManager4* manager) {
  std::vector<SaveFormat> formats;
  toolkit::Held<IPixvertFormatEnum> list;
  LONG largestBlock = 0, longestText = 0;
  if (FAILED(manager->GetSaveStillFormats(&list.p, &largestBlock, &longestText)) || list.p == nullptr) return formats;
  std::vector<char> block(static_cast<std::size_t>(std::max<LONG>(largestBlock, 0)) + 2),
      text(static_cast<std::size_t>(std::max<LONG>(longestText, 0)) + 2);
  DWORD key = 0;
  while (true) {
    // Cleared on each round so that nothing of a longer earlier entry is left behind a shorter
    // one.
    std::fill(block.begin(), block.end(), '\0');
    std::fill(text.begin(), text.end(), '\0');
    if (list.p->NextEx(static_cast<LONG>(block.size()), static_cast<LONG>(text.size()), block.data(), text.data(),
                       &key) != S_OK)
      return formats;
    SaveFormat format{text.data(), {}, key};
    // The extensions lie one after another, closed by an empty string: "JPG\0JPE\0\0" gives JPG,
    // then JPE four bytes on, then stops.
    for (const char* ext = block.data(); *ext != '\0'; ext += std::strlen(ext) + 1) format.extensions.emplace_back(ext);
    formats.push_back(std::move(format));
  }
}

// The comparison is exact, case included, and the first saver in list order wins when several
// share an extension.
const SaveFormat* saver_for(const std::vector<SaveFormat>& formats, const std::string& extension) {
  for (const SaveFormat& format : formats)
    if (std::find(format.extensions.begin(), format.extensions.end(), extension) != format.extensions.end())
      return &format;
  return nullptr;
}

}  // namespace pixconv
