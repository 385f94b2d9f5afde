// The panel file's storages of named pictures ("Orion") and of picture sequences ("Hercules").
// Each holds an index stream and one stream per entry, numbered in the order written. What a
// reader takes from an index is bounded by the bytes the index holds: a count never sizes
// anything, and a name must end inside it.
#include <cstring>

#include "control/face_cache.h"
#include "ctlkit/classes.h"
#include "ctlkit/com_ref.h"
#include "ctlkit/picture_file.h"
#include "ctlkit/picture_list.h"
#include "panel/panel_pictures.h"
#include "panel/panel_streams.h"
#include "pixvert/ids.h"
#include "pixvert/stream.h"
#include "streams/stream_io.h"
#include "win/com.h"

namespace ctlkit {
namespace {

// No index of a real panel comes near this; a larger one is damage.
constexpr std::uint64_t kMaxIndexBytes = 16u << 20;

// Keeps the result of the first failure.
void Note(HRESULT* first, HRESULT hr) {
  if (SUCCEEDED(*first) && FAILED(hr)) *first = hr;
}

// A name as the index stores it: scrambled, with its terminator. E_INVALIDARG for a name the
// scrambler would cut short or the reader would refuse.
HRESULT StoredName(const std::string& name, std::string* stored) {
  if (!NameSurvivesScrambling(name) || name.size() + 1 > kMaxPictureNameLength) return E_INVALIDARG;
  *stored = name;
  FlipHighBits(stored->data());
  stored->push_back('\0');
  return S_OK;
}

std::string ReadableName(std::string stored) {
  FlipHighBits(stored.data());
  // A stored byte that turns into a terminator ends the name there.
  stored.resize(std::strlen(stored.c_str()));
  return stored;
}

// The index: a count placeholder first, the records appended, the count written at the end.
class IndexWriter {
 public:
  HRESULT Create(IStorage* storage) {
    const HRESULT hr = CreateStreamIn(storage, kPictureIndexStream, &stream_);
    return SUCCEEDED(hr) ? WriteExact(stream_.get(), LittleEndian32(0).data(), 4) : hr;
  }
  HRESULT Append(const void* bytes, std::size_t size) { return WriteExact(stream_.get(), bytes, ULONG(size)); }
  HRESULT Finish(std::uint32_t count) {
    HRESULT hr = stream_->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr)) hr = WriteExact(stream_.get(), LittleEndian32(count).data(), 4);
    return hr;
  }

 private:
  ComRef<IStream> stream_;
};

HRESULT WriteNamedPicture(IStorage* orion, std::size_t number, const PanelPictures::NamedPicture& entry,
                          std::uint32_t* kind) {
  const std::u16string name = NumberedStreamName(number);
  ComRef<IStream> stream;
  HRESULT hr = CreateStreamIn(orion, name.c_str(), &stream);
  if (FAILED(hr)) return hr;
  if (entry.picture != nullptr) {
    *kind = kStoredPictureBmp;
    hr = WritePictureBmp(stream.get(), entry.picture);
  } else {
    *kind = kStoredPictureBitmap;
    hr = SavePersisted(stream.get(), entry.bitmap);
  }
  stream.reset();
  // A picture half written is no picture: its number goes to the next one.
  if (FAILED(hr)) orion->DestroyElement(name.c_str());
  return hr;
}

// Reads the whole index of a picture storage, leaving `bytes` empty when it cannot.
HRESULT ReadIndex(IStorage* storage, std::vector<BYTE>* bytes) {
  ComRef<IStream> index;
  HRESULT hr = OpenStreamIn(storage, kPictureIndexStream, &index);
  if (SUCCEEDED(hr)) hr = ReadToEnd(index.get(), kMaxIndexBytes, bytes);
  if (FAILED(hr)) bytes->clear();
  return hr;
}

// A manager whose names open streams of `storage`.
HRESULT ManagerOver(IStorage* storage, ComRef<IPixvertManager>* manager) {
  ComRef<IPixvertStorageStream> stream;
  HRESULT hr = CoCreateInstance(CLSID_StorageStream, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertStorageStream,
                                stream.put_void());
  if (SUCCEEDED(hr) && !stream) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = stream->SetStorage(storage);
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2, manager->put_void());
  if (SUCCEEDED(hr) && !*manager) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = (*manager)->SetStream(stream.get());
  return hr;
}

HRESULT ReadNamedPicture(IStorage* orion, IPixvertManager* manager, std::size_t number, std::uint32_t kind,
                         IPixvertImage** picture, INorvBitmap** bitmap) {
  const std::u16string name = NumberedStreamName(number);
  if (kind == kStoredPictureBitmap) {
    ComRef<IStream> stream;
    const HRESULT hr = OpenStreamIn(orion, name.c_str(), &stream);
    return FAILED(hr) ? hr : LoadPersisted(stream.get(), CLSID_NorvBitmap, IID_INorvBitmap, reinterpret_cast<void**>(bitmap));
  }
  if (kind != kStoredPictureBmp) return E_FAIL;
  const std::string narrow(name.begin(), name.end());
  *picture = LoadPictureFile(narrow.c_str(), manager);
  return *picture != nullptr ? S_OK : E_FAIL;
}

}  // namespace

HRESULT PanelPictures::SaveNamedPictures(IStorage* panel_storage) const {
  if (pictures_.empty()) {
    panel_storage->DestroyElement(kNamedPicturesStorage);
    return S_OK;
  }
  ComRef<IStorage> orion;
  HRESULT first = CreateStorageIn(panel_storage, kNamedPicturesStorage, &orion);
  if (FAILED(first)) return first;
  IndexWriter index;
  if (const HRESULT hr = index.Create(orion.get()); FAILED(hr)) return hr;
  std::uint32_t written = 0;
  for (const auto& entry : pictures_) {
    if (entry->uses.load() <= 0) continue;
    std::string stored;
    HRESULT hr = StoredName(entry->name, &stored);
    std::uint32_t kind = 0;
    if (SUCCEEDED(hr)) hr = WriteNamedPicture(orion.get(), written, *entry, &kind);
    if (SUCCEEDED(hr)) hr = index.Append(LittleEndian32(kind).data(), 4);
    if (SUCCEEDED(hr)) hr = index.Append(stored.data(), stored.size());
    if (SUCCEEDED(hr)) ++written;
    Note(&first, hr);
  }
  Note(&first, index.Finish(written));
  return first;
}

HRESULT PanelPictures::SaveSequences(IStorage* panel_storage) const {
  if (sequences_.empty()) {
    panel_storage->DestroyElement(kSequencesStorage);
    return S_OK;
  }
  ComRef<IStorage> hercules;
  HRESULT first = CreateStorageIn(panel_storage, kSequencesStorage, &hercules);
  if (FAILED(first)) return first;
  IndexWriter index;
  if (const HRESULT hr = index.Create(hercules.get()); FAILED(hr)) return hr;
  std::uint32_t written = 0;
  for (const auto& entry : sequences_) {
    if (entry->uses.load() <= 0) continue;
    std::string stored;
    HRESULT hr = StoredName(entry->sequence->name().value_or(std::string()), &stored);
    const std::u16string name = NumberedStreamName(written);
    ComRef<IStream> stream;
    if (SUCCEEDED(hr)) hr = CreateStreamIn(hercules.get(), name.c_str(), &stream);
    if (SUCCEEDED(hr)) hr = entry->sequence->Save(stream.get());
    stream.reset();
    if (FAILED(hr)) hercules->DestroyElement(name.c_str());
    if (SUCCEEDED(hr)) hr = index.Append(stored.data(), stored.size());
    if (SUCCEEDED(hr)) ++written;
    Note(&first, hr);
  }
  Note(&first, index.Finish(written));
  return first;
}

void PanelPictures::LoadNamedPictures(IStorage* panel_storage) {
  ComRef<IStorage> orion;
  if (FAILED(OpenStorageIn(panel_storage, kNamedPicturesStorage, &orion))) return;
  BumpFaceEpoch();
  pictures_.clear();
  ComRef<IPixvertManager> manager;
  std::vector<BYTE> bytes;
  if (FAILED(ManagerOver(orion.get(), &manager)) || FAILED(ReadIndex(orion.get(), &bytes))) return;
  ByteReader index(bytes);
  const std::optional<std::uint32_t> count = index.Word();
  for (std::uint32_t k = 0; count && k < *count; ++k) {
    const std::optional<std::uint32_t> kind = index.Word();
    const std::optional<std::string> stored = kind ? index.Text() : std::nullopt;
    if (!stored) return;
    IPixvertImage* picture = nullptr;
    INorvBitmap* bitmap = nullptr;
    if (FAILED(ReadNamedPicture(orion.get(), manager.get(), k, *kind, &picture, &bitmap))) return;
    try {
      pictures_.push_back(std::make_unique<NamedPicture>(ReadableName(*stored), picture, bitmap));
    } catch (const std::bad_alloc&) {
      if (picture != nullptr) picture->Release();
      if (bitmap != nullptr) bitmap->Release();
      return;
    }
  }
}

void PanelPictures::LoadSequences(IStorage* panel_storage) {
  BumpFaceEpoch();
  sequences_.clear();
  ComRef<IStorage> hercules;
  std::vector<BYTE> bytes;
  if (FAILED(OpenStorageIn(panel_storage, kSequencesStorage, &hercules)) || FAILED(ReadIndex(hercules.get(), &bytes)))
    return;
  ByteReader index(bytes);
  const std::optional<std::uint32_t> count = index.Word();
  for (std::uint32_t k = 0; count && k < *count; ++k) {
    // The stream carries its own name; the index's only has to be there.
    if (!index.Text()) return;
    ComRef<IStream> stream;
    if (FAILED(OpenStreamIn(hercules.get(), NumberedStreamName(k).c_str(), &stream))) return;
    try {
      HRESULT hr = E_FAIL;
      auto frames = std::make_unique<PictureSequence>(stream.get(), &hr);
      if (FAILED(hr)) return;
      sequences_.push_back(std::make_unique<Sequence>(std::move(frames)));
    } catch (const std::bad_alloc&) {
      return;
    }
  }
}

}  // namespace ctlkit
