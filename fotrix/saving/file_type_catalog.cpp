/*
 * Builds the list of save types from the library's format lists and answers lookups on it. The two
 * shorter Build calls gather the lists and a maker of format objects; the last one fills types_
 * and the three filters together, stills first and the movie type at the end, an order
 * StillTypeCount relies on. Each type carries an options record, which ApplyOptions hands to a
 * format and ReadOptions refreshes from one.
 */
#include "saving/file_type_catalog.h"

#include <cstring>
#include <memory>
#include <strings.h>

#include "ctlkit/com_ref.h"
#include "pixvert/ids.h"
#include "win/com.h"

namespace fotrix {

using ctlkit::ComRef;
namespace {

constexpr LONG kEntryText = 80;

// The lengths are compared first, so "MF" does not match "MFS" and the comparison stays inside
// both views.
bool SameExtension(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// One entry of the format list: its first extension, its name and its key.
struct Entry {
  char extension[kEntryText + 1] = {};
  char name[kEntryText + 1] = {};
  DWORD key = 0;
};

std::vector<Entry> ReadEntries(IPixvertFormatEnum* list) {
  std::vector<Entry> entries;
  if (list == nullptr || FAILED(list->Reset())) return entries;
  Entry entry;
  // COM enumerators by convention end with S_FALSE, which SUCCEEDED would accept as another entry,
  // so only S_OK goes on.
  while (list->NextEx(kEntryText, kEntryText, entry.extension, entry.name, &entry.key) == S_OK) {
    // The buffers hold one character more than the list is told, which leaves room for this
    // terminator after a full 80.
    entry.extension[kEntryText] = entry.name[kEntryText] = '\0';
    entries.push_back(entry);
    entry = Entry();
  }
  return entries;
}

// For "Bitmap (*.BMP)" and "BMP" this adds the text, a zero, "*.BMP" and a zero. The zeros go in
// as single characters, because a string literal would end at them.
void AppendPair(std::string* filter, const std::string& text, const std::string& extension) {
  *filter += text;
  *filter += '\0';
  *filter += "*." + extension;
  *filter += '\0';
}

// GetExt and GetName return references, so their empty answer has to outlive the call.
const std::string kEmpty;

}  // namespace

void FileTypeCatalog::Clear() {
  // Pointers and references that GetRecord, GetExt and GetName gave into the list end here, and so
  // on each Build.
  types_.clear();
  all_filter_.clear();
  stills_filter_.clear();
  wallpaper_filter_.clear();
  maker_ = nullptr;
}

void FileTypeCatalog::Build(std::string_view wallpaper_text) {
  ComRef<IPixvertManager> manager;
  if (FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager4,
                              manager.put_void()))) {
    Clear();
    return;
  }
  Build(manager.get(), wallpaper_text);
}

void FileTypeCatalog::Build(IPixvertManager* manager, std::string_view wallpaper_text) {
  Clear();
  if (manager == nullptr) return;
  ComRef<IPixvertFormatEnum> stills, movies;
  LONG largest = 0, longest = 0;
  // A list that cannot be had stays null, which ReadEntries takes as no entries, so the other kind
  // is still offered.
  if (FAILED(manager->GetSaveStillFormats(stills.put(), &largest, &longest))) stills.reset();
  if (FAILED(manager->GetSaveMovieFormats(movies.put(), &largest, &longest))) movies.reset();
  // The maker keeps the manager for the catalogue's life.
  manager->AddRef();
  // Shared, because std::function needs a callable it can copy; the copies then use one held
  // manager.
  auto held = std::make_shared<ComRef<IPixvertManager>>(manager);
  Build(stills.get(), movies.get(),
        [held](DWORD key, IPixvertFormat4** format) { return (*held)->GetFormatForKey4(key, format); },
        wallpaper_text);
}

void FileTypeCatalog::Build(IPixvertFormatEnum* stills, IPixvertFormatEnum* movies, FormatMaker maker,
                            std::string_view wallpaper_text) {
  Clear();
  // Stored after Clear, which would drop it, and before the first AddType, which calls it for the
  // type's options.
  maker_ = std::move(maker);
  std::string still_pairs;
  for (const Entry& entry : ReadEntries(stills))
    if (!SameExtension(entry.extension, "MFS")) AddType(entry.extension, entry.name, entry.key, &still_pairs);
  // The stills open all three filters. The wallpaper pair is then added to one of them only and
  // gets no entry in types_, so its place in that filter is one past the last still.
  all_filter_ = stills_filter_ = wallpaper_filter_ = still_pairs;
  AppendPair(&wallpaper_filter_, std::string(wallpaper_text), "BMP");
  for (const Entry& entry : ReadEntries(movies)) {
    if (!SameExtension(entry.extension, "AVI")) continue;
    AddType(entry.extension, entry.name, entry.key, &all_filter_);
    break;
  }
  // Each pair already ends in a zero; one more makes the empty text that closes the list.
  for (std::string* filter : {&all_filter_, &stills_filter_, &wallpaper_filter_}) *filter += '\0';
}

void FileTypeCatalog::AddType(const char* extension, const char* name, DWORD key, std::string* filter) {
  FileType type;
  type.extension = extension;
  type.name = name;
  type.key = key;
  ComRef<IPixvertFormat4> format;
  // A type whose format cannot be made, or does not give its options, is listed all the same; its
  // record keeps size 0, and ApplyOptions refuses it.
  if (maker_ && SUCCEEDED(maker_(key, format.put())) && format) {
    PixvertOptions read{};
    read.size = kOptionsFullSize;
    if (SUCCEEDED(format->GetOptions(&read))) {
      type.options = read;
      type.options.size = kOptionsFullSize;
    }
  }
  AppendPair(filter, type.name + " (*." + type.extension + ")", type.extension);
  types_.push_back(std::move(type));
}

const std::string& FileTypeCatalog::GetExt(std::uint32_t index) const {
  return index < Count() ? types_[index].extension : kEmpty;
}

const std::string& FileTypeCatalog::GetName(std::uint32_t index) const {
  return index < Count() ? types_[index].name : kEmpty;
}

PixvertOptions* FileTypeCatalog::GetRecord(std::uint32_t index) {
  return index < Count() ? &types_[index].options : nullptr;
}

int FileTypeCatalog::FindByKey(DWORD key, std::uint32_t* index) const {
  // The index is tested before it is lowered, so three types are visited as 2, 1, 0 and the
  // unsigned value does not wrap inside the loop.
  for (std::size_t i = types_.size(); i-- > 0;)
    if (types_[i].key == key) {
      if (index != nullptr) *index = std::uint32_t(i);
      return 0;
    }
  return 1;
}

int FileTypeCatalog::FindByExt(std::string_view extension, std::uint32_t* index) const {
  for (std::size_t i = types_.size(); i-- > 0;)
    if (SameExtension(types_[i].extension, extension)) {
      if (index != nullptr) *index = std::uint32_t(i);
      return 0;
    }
  return 1;
}

PixvertOptions* FileTypeCatalog::RecordByKey(DWORD key) {
  std::uint32_t index = 0;
  return FindByKey(key, &index) == 0 ? GetRecord(index) : nullptr;
}

PixvertOptions* FileTypeCatalog::RecordForFormat(IPixvertFormat4* format) {
  DWORD key = 0;
  if (format == nullptr || FAILED(format->GetFormatKey(&key))) return nullptr;
  return RecordByKey(key);
}

IPixvertFormat4* FileTypeCatalog::GetFormat(std::uint32_t index) const {
  if (index >= Count() || !maker_) return nullptr;
  ComRef<IPixvertFormat4> format;
  if (FAILED(maker_(types_[index].key, format.put()))) return nullptr;
  return format.release();
}

const std::string& FileTypeCatalog::GetFilter(bool stills_only, bool wallpaper) const {
  if (!stills_only) return all_filter_;
  return wallpaper ? wallpaper_filter_ : stills_filter_;
}

HRESULT FileTypeCatalog::ApplyOptions(IPixvertFormat4* format) {
  PixvertOptions* record = RecordForFormat(format);
  if (record == nullptr || record->size != kOptionsFullSize) return E_FAIL;
  return format->SetOptions(record);
}

HRESULT FileTypeCatalog::ReadOptions(IPixvertFormat4* format) {
  PixvertOptions* record = RecordForFormat(format);
  if (record == nullptr) return E_FAIL;
  PixvertOptions read{};
  read.size = kOptionsFullSize;
  const HRESULT hr = format->GetOptions(&read);
  // Read into a local first, so a failed read leaves the earlier options in place.
  if (SUCCEEDED(hr)) *record = read;
  return hr;
}

std::uint32_t StillTypeCount(const FileTypeCatalog& catalog) {
  const std::uint32_t count = catalog.Count();
  // Looks at the last type only: BMP, JPG, AVI gives 2, and a list without AVI at its end gives
  // its full count.
  return count > 0 && SameExtension(catalog.GetExt(count - 1), "AVI") ? count - 1 : count;
}

}  // namespace fotrix
