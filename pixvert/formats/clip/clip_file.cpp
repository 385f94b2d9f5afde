// The clip file: storage "NorvUI" with the stream "Properties" (the property set, saved with its
// class identifier) and, once made, the stream "Picon". A new file is written beside the old one,
// with every other element of the old file copied over, and then takes its place.
#include <string>
#include <vector>

#include "norv/temporary_file.h"
#include "pixvert/formats/clip/clip_names.h"
#include "pixvert/formats/clip/clip_storage.h"
#include "win/file.h"
#include "win/storage.h"

namespace pixvert {
namespace {

// Readers share a clip file with each other (several loads of one clip at once) but not with a
// writer; the elements inside are each opened once per opening of the file.
constexpr DWORD kFileReadMode = STGM_READ | STGM_SHARE_DENY_WRITE;
// Structured storage requires exclusive sharing for an element opened inside a storage, so the
// file's deny-write mode cannot be reused here.
constexpr DWORD kReadMode = STGM_READ | STGM_SHARE_EXCLUSIVE;
// The create flag replaces a file or element that already has the name, instead of making the call
// fail.
constexpr DWORD kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr const char16_t* kUiStorage = u"NorvUI";
constexpr const char16_t* kPropertiesStream = u"Properties";
constexpr const char16_t* kPiconStream = u"Picon";
constexpr std::size_t kDisplayNameSize = 260;

// Opens the file and then its "NorvUI" storage. Both go back to the caller because a child storage
// stops working once its parent is released, so root has to outlive ui.
HRESULT open_for_reading(const char* file, ComPtr<IStorage>* root, ComPtr<IStorage>* ui) {
  const std::optional<std::u16string> wide = to_wide(file);
  if (!wide) return STG_E_INVALIDNAME;
  HRESULT hr = StgOpenStorage(wide->c_str(), nullptr, kFileReadMode, nullptr, 0, root->put());
  if (FAILED(hr)) return hr;
  if (!*root) return E_FAIL;
  hr = (*root)->OpenStorage(kUiStorage, nullptr, kReadMode, nullptr, 0, ui->put());
  if (FAILED(hr)) return hr;
  return *ui ? S_OK : E_FAIL;
}

// Copies the elements of `from` into `to`, leaving out the properties stream of "NorvUI".
HRESULT copy_elements(IStorage* from, IStorage* to, bool inUi) {
  ComPtr<IEnumSTATSTG> elements;
  HRESULT hr = from->EnumElements(0, nullptr, 0, elements.put());
  if (FAILED(hr) || !elements) return FAILED(hr) ? hr : E_FAIL;
  STATSTG stat{};
  ULONG fetched = 0;
  // The elements come one at a time, and anything other than S_OK ends the walk.
  while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
    // The enumerator allocates the name for its caller, so it is copied first and then freed,
    // before any of the paths that skip or return.
    const std::u16string name = stat.pwcsName != nullptr ? stat.pwcsName : u"";
    CoTaskMemFree(stat.pwcsName);
    // WriteProperties writes a fresh properties stream after the copy, so the old one is not
    // carried over. "Picon" and the other elements pass through.
    if (name.empty() || (inUi && name == kPropertiesStream)) continue;
    if (stat.type == STGTY_STREAM) {
      ComPtr<IStream> source, target;
      hr = from->OpenStream(name.c_str(), nullptr, kReadMode, 0, source.put());
      if (SUCCEEDED(hr)) hr = to->CreateStream(name.c_str(), kCreateMode, 0, 0, target.put());
      // Both streams have just been opened and stand at their start, so the element's recorded
      // size covers the whole content.
      if (SUCCEEDED(hr)) hr = source->CopyTo(target.get(), stat.cbSize, nullptr, nullptr);
    } else if (stat.type == STGTY_STORAGE) {
      ComPtr<IStorage> source, target;
      hr = from->OpenStorage(name.c_str(), nullptr, kReadMode, nullptr, 0, source.put());
      if (SUCCEEDED(hr)) hr = to->CreateStorage(name.c_str(), kCreateMode, 0, 0, target.put());
      if (SUCCEEDED(hr)) hr = copy_elements(source.get(), target.get(), !inUi && name == kUiStorage);
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}


}  // namespace

// Loads the property set from the file, then hands out the display name and fills values_ with the
// numbers. The first property that cannot be read ends the call with its error.
HRESULT ClipStorage::ReadProperties(const char* file, std::string* displayName) {
  if (file == nullptr || displayName == nullptr) return E_INVALIDARG;
  ComPtr<IStorage> root, ui;
  HRESULT hr = open_for_reading(file, &root, &ui);
  if (FAILED(hr)) return hr;
  ComPtr<IStream> stream;
  hr = ui->OpenStream(kPropertiesStream, nullptr, kReadMode, 0, stream.put());
  if (FAILED(hr)) return hr;
  ComPtr<IClipPropertySet> properties;
  // The stream begins with a class identifier; this call creates the object it names and lets it
  // load itself from the rest, matching OleSaveToStream in WriteProperties.
  hr = OleLoadFromStream(stream.get(), IID_IClipPropertySet, properties.put_void());
  if (FAILED(hr)) return hr;
  if (!properties) return E_FAIL;
  char name[kDisplayNameSize] = {};
  hr = properties->GetString("NLRClipDisplayName", name, sizeof name);
  if (FAILED(hr)) return hr;
  *displayName = name;
  // Each key is paired with the address of its field, so GetLong stores straight into values_. A
  // failure part way leaves the fields before it already replaced.
  const std::pair<const char*, LONG*> numbers[] = {
      {"NLRClipSrcIn", &values_.nlrClipSrcIn},         {"NLRClipLen", &values_.nlrClipLen},
      {"NLRClipComponents", &values_.nlrClipComponents}, {"NLRClipOffset", &values_.nlrClipOffset},
      {"Length", &values_.length},                     {"Components", &values_.components},
      {"InsertComponents", &values_.insertComponents}, {"ClipComponents", &values_.clipComponents}};
  for (const auto& [key, value] : numbers) {
    hr = properties->GetLong(key, value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Fills a property set in memory, builds a complete new clip file under a temporary name and only
// then puts it in place of the target. The target itself is opened just for reading, so an error
// before the last step does not alter its contents.
HRESULT ClipStorage::WriteProperties(const char* file, const char* displayName) {
  if (file == nullptr || displayName == nullptr) return E_INVALIDARG;
  const std::optional<std::u16string> wideTarget = to_wide(file);
  if (!wideTarget) return STG_E_INVALIDNAME;
  const std::optional<std::string> clipName = to_narrow(info_.name);
  ComPtr<IClipPropertySet> properties;
  HRESULT hr = CoCreateInstance(CLSID_ClipPropertySet, nullptr, CLSCTX_INPROC_SERVER, IID_IClipPropertySet,
                                properties.put_void());
  if (FAILED(hr)) return hr;
  // This pointer refers into clipName, which must live until the entries are stored. A record name
  // that cannot be narrowed is written as an empty string.
  const char* recordName = clipName ? clipName->c_str() : "";
  // One row of the table below. A row without text must have a number, since the loop dereferences
  // it unchecked.
  struct Entry {
    const char* key;
    const char* text;    // a string property
    const LONG* number;  // else a 32-bit one
  };
  // The keys ReadProperties asks for must stay in this table, or reading a newly written file
  // fails. The record name goes under two keys, while the display name comes from the caller.
  const Entry entries[] = {{"NLRClipDisplayName", displayName, nullptr},
                           {"NLRClipName", recordName, nullptr},
                           {"NLRClipSrcIn", nullptr, &values_.nlrClipSrcIn},
                           {"NLRClipLen", nullptr, &values_.nlrClipLen},
                           {"NLRClipComponents", nullptr, &values_.nlrClipComponents},
                           {"NLRClipOffset", nullptr, &values_.nlrClipOffset},
                           {"SourceTape", "CB Clip", nullptr},
                           {"Length", nullptr, &values_.length},
                           {"SourceIn", nullptr, &values_.sourceIn},
                           {"Components", nullptr, &values_.components},
                           {"ClipComponents", nullptr, &values_.clipComponents},
                           {"InsertComponents", nullptr, &values_.insertComponents},
                           {"ClipName", recordName, nullptr}};
  for (const Entry& entry : entries) {
    hr = entry.text != nullptr ? properties->SetString(entry.key, entry.text, 0)
                               : properties->SetLong(entry.key, *entry.number, 0);
    if (FAILED(hr)) return hr;
  }
  ComPtr<IPersistStream> persist;
  // Asked for before the temporary file is made, so a property set that cannot be saved ends the
  // call early.
  if (FAILED(properties->QueryInterface(IID_IPersistStream, persist.put_void())) || !persist) return E_NOINTERFACE;

  norv::TemporaryFile temporary(file, "lcp");
  if (temporary.name().empty()) return STG_E_CANTSAVE;
  const std::optional<std::u16string> wideTemporary = to_wide(temporary.name());
  if (!wideTemporary) return STG_E_INVALIDNAME;
  {
    ComPtr<IStorage> root, ui;
    ComPtr<IStream> stream;
    hr = StgCreateDocfile(wideTemporary->c_str(), kCreateMode, 0, root.put());
    if (FAILED(hr)) return hr;
    if (!root) return E_FAIL;
    ComPtr<IStorage> old;
    // A target that cannot be opened, such as one that does not exist yet, contributes no elements
    // and the new file starts empty.
    if (SUCCEEDED(StgOpenStorage(wideTarget->c_str(), nullptr, kFileReadMode, nullptr, 0, old.put())) && old) {
      hr = copy_elements(old.get(), root.get(), false);
      if (FAILED(hr)) return hr;
    }
    old.reset();
    // Opening is tried first because the copy may already have brought "NorvUI" over; creating it
    // straight away would replace it and lose its "Picon". Creation is for a file that has no such
    // storage yet.
    if (FAILED(root->OpenStorage(kUiStorage, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, ui.put()))) {
      hr = root->CreateStorage(kUiStorage, kCreateMode, 0, 0, ui.put());
      if (FAILED(hr)) return hr;
    }
    hr = ui->CreateStream(kPropertiesStream, kCreateMode, 0, 0, stream.put());
    if (FAILED(hr)) return hr;
    hr = OleSaveToStream(persist.get(), stream.get());
    if (FAILED(hr)) return hr;
    // The children are let go before the root is committed, and the root closes at the end of this
    // block. The new file is held exclusively until then, so the replacement has to come after the
    // block.
    stream.reset();
    ui.reset();
    hr = root->Commit(STGC_DEFAULT);
    if (FAILED(hr)) return hr;
  }
  return temporary.replace(file);
}

// Takes the display name from the current clip and passes it to WriteProperties. The record name
// written beside it still comes from info_.
HRESULT ClipStorage::WriteClipProperties(const char* file) {
  if (file == nullptr) return E_INVALIDARG;
  if (!currentClip_) return E_FAIL;
  char16_t* deviceName = nullptr;
  HRESULT hr = currentClip_->GetClipName(&deviceName);
  if (FAILED(hr)) return hr;
  // A null name and one that cannot be narrowed both become an empty optional, which the test
  // below refuses. The conversion has to precede the free.
  const std::optional<std::string> name = deviceName != nullptr ? to_narrow(deviceName) : std::nullopt;
  CoTaskMemFree(deviceName);
  // A clip without a name cannot be found again: nothing is written that names it.
  if (!name || name->empty()) return E_FAIL;
  return WriteProperties(file, name->c_str());
}

// Only tests whether the picon stream can be opened; no picture data is read. S_FALSE means the
// storage opened but the stream did not, so a caller must compare with S_OK, as SUCCEEDED accepts
// both.
HRESULT ClipStorage::ReadPicon(const char* file) {
  if (file == nullptr) return E_INVALIDARG;
  ComPtr<IStorage> root, ui;
  const HRESULT hr = open_for_reading(file, &root, &ui);
  if (FAILED(hr)) return hr;
  ComPtr<IStream> picon;
  return SUCCEEDED(ui->OpenStream(kPiconStream, nullptr, kReadMode, 0, picon.put())) && picon ? S_OK : S_FALSE;
}

// Leaves the drawing and storing to the picon maker object. The returned value is that of creating
// the maker, not of its MakePicon call.
HRESULT ClipStorage::MakePicon(const char* file, IPixvertImage* picture) {
  if (file == nullptr || picture == nullptr) return E_INVALIDARG;
  ComPtr<IPiconMaker> maker;
  const HRESULT hr =
      CoCreateInstance(CLSID_PiconMaker, nullptr, CLSCTX_INPROC_SERVER, IID_IPiconMaker, maker.put_void());
  if (SUCCEEDED(hr) && maker) maker->MakePicon(file, picture, 1);
  return hr;
}

}  // namespace pixvert
