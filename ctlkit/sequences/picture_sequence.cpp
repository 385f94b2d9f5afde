// Making a sequence from a folder of numbered pictures, and handing out its frames.
#include "ctlkit/picture_sequence.h"

#include <algorithm>
#include <new>

#include "pixvert/manager.h"
#include "sequences/number_pattern.h"
#include "win/com.h"
#include "win/crt.h"
#include "win/file.h"

namespace ctlkit {
namespace {

// The numbers found start from these, so a folder without one fails the run check.
constexpr long long kNoLowest = 16777215;
// With nothing found, -1 - 16777215 + 1 is far from the count of 0, so unbroken() is false.
constexpr long long kNoHighest = -1;

// The folder's own name: what follows its last separator.
std::string_view LastComponent(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Numbers 3, 4 and 5 span 5 - 3 + 1 = 3, which equals their count; 3 and 5 alone span 3 but count
// 2, so the gap shows.
struct NumberRun {
  long long lowest = kNoLowest;
  long long highest = kNoHighest;
  long long count = 0;
  // Every number once, none missing.
  bool unbroken() const { return highest - lowest + 1 == count; }
};

// The folder must already end in a separator, because "*" is appended directly. A failed search
// returns the empty run, which the caller's check then rejects.
NumberRun ScanFolder(const std::string& folder, const NumberPattern& pattern) {
  NumberRun run;
  _finddata_t entry{};
  const std::intptr_t find = _findfirst((folder + "*").c_str(), &entry);
  if (find == -1) return run;
  do {
    if (const auto number = pattern.Match(entry.name)) {
      run.lowest = std::min(run.lowest, *number);
      run.highest = std::max(run.highest, *number);
      ++run.count;
    }
  } while (_findnext(find, &entry) == 0);
  _findclose(find);
  return run;
}

// Releases the held interface on every way out of the scope, early returns and exceptions
// included. The pointer is open so that its address can serve as an out parameter; a copy would
// release the object twice.
template <class Interface>
struct Released {
  Interface* object = nullptr;
  ~Released() {
    if (object != nullptr) object->Release();
  }
};

}  // namespace

int IsDirectory(const char* path) {
  if (path == nullptr) return 0;
  const DWORD attributes = GetFileAttributesA(path);
  // The failure value has all bits set, the directory bit too, so it has to be ruled out first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
}

PictureSequence::PictureSequence(const char* folder, HRESULT* result, const char* name) {
  HRESULT hr = E_OUTOFMEMORY;
  try {
    // If memory runs out, the assignment never happens and hr keeps E_OUTOFMEMORY for the caller.
    hr = MakeFromFolder(folder, name);
  } catch (const std::bad_alloc&) {
  }
  if (result != nullptr) *result = hr;
}

HRESULT PictureSequence::NewFrame(Frame* out) {
  HRESULT hr = S_OK;
  ComUtilsObject* object = NorvBitmap::CreateObject(nullptr, &hr);
  if (object == nullptr) return E_OUTOFMEMORY;
  INorvBitmap* frame = nullptr;
  hr = object->NonDelegatingQueryInterface(IID_INorvBitmap, reinterpret_cast<void**>(&frame));
  if (FAILED(hr)) {
    // After a failed query nobody holds a reference, so the object is deleted, not released.
    delete object;
    return hr;
  }
  out->reset(frame);
  return S_OK;
}

// The folder's own name is the pattern: "img%03d.png" as a folder holds img001.png, img002.png and
// so on. The calling thread must have COM initialized, as the picture loader is created here.
HRESULT PictureSequence::MakeFromFolder(const char* folder, const char* name) {
  if (folder == nullptr || std::string_view(folder).find('%') == std::string_view::npos || !IsDirectory(folder)) {
    return E_INVALIDARG;
  }
  const auto pattern = NumberPattern::Parse(LastComponent(folder));
  if (!pattern) return E_INVALIDARG;
  std::string path = folder;
  if (path.back() != '\\' && path.back() != '/') path += '\\';

  const NumberRun run = ScanFolder(path, *pattern);
  if (!run.unbroken()) return E_FAIL;

  Released<IPixvertManager2> manager;
  HRESULT hr = CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2,
                                reinterpret_cast<void**>(&manager.object));
  if (FAILED(hr)) return hr;
  std::vector<Frame> frames;
  for (long long number = run.lowest; number <= run.highest && SUCCEEDED(hr); ++number) {
    Released<IPixvertImage> picture;
    // The name is rebuilt from the number, not taken from the search, so each number must exist
    // under its formatted name: img7.bmp scans as 7, but img007.png is what gets loaded.
    const std::string file = path + pattern->Format(number);
    hr = manager.object->LoadFile2(file.c_str(), kBitmapAlpha32, &picture.object, nullptr, nullptr);
    // Success without a picture is no picture.
    if (SUCCEEDED(hr) && picture.object == nullptr) hr = E_FAIL;
    Frame frame;
    if (SUCCEEDED(hr)) hr = NewFrame(&frame);
    if (SUCCEEDED(hr)) hr = frame->SetFromDib(picture.object);
    if (SUCCEEDED(hr)) frames.push_back(std::move(frame));
  }
  if (FAILED(hr)) return hr;
  // Frames gather in a local list and move over only once every picture has loaded, so a failed
  // load leaves the member untouched.
  frames_ = std::move(frames);
  name_ = name != nullptr ? name : folder;
  return hr;
}

// On success the caller owns one reference and must release it; on a bad index *out is not
// written.
HRESULT PictureSequence::GetAt(long index, INorvBitmap** out) const {
  if (out == nullptr || index < 0 || index >= count()) return E_INVALIDARG;
  *out = frames_[std::size_t(index)].get();
  (*out)->AddRef();
  return S_OK;
}

HRESULT PictureSequence::NameIs(const char* name) const {
  if (name == nullptr || !name_) return E_INVALIDARG;
  // The comparison ignores case, and a mismatch gives E_FAIL, apart from the E_INVALIDARG of a
  // missing name.
  return _stricmp(name, name_->c_str()) == 0 ? S_OK : E_FAIL;
}

}  // namespace ctlkit
