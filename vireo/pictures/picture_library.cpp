/*
 * Loads pictures through a COM picture library, either from a file or from a container stream, and
 * reports the pixels as a Picture24 that refers to the library's own image. Each load creates a
 * format manager, asks it for the picture and releases it again. File loads can also run row by
 * row into a sink, falling back to a whole load if the sink has not accepted the picture. Once
 * creating the manager fails, a flag makes later loads of that kind return at once.
 */
#include "pictures/picture_library.h"

#include <atomic>
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/vireo_state.h"
#include "container/rjv_stream_reader.h"
#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "pixvert/manager.h"
#include "pixvert/row_load.h"
#include "vireo/vireo_codes.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/module.h"
#include "win/unknown.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Images";
constexpr const char* kLibraryFile = "pixvert2.dll";
constexpr DWORD kPixel24 = 0x400;
constexpr std::size_t kMaxPath = 260;

// File and stream loads ask for different manager interfaces, so each kind remembers its own
// failure and one can go on working without the other.
std::atomic<bool> fileLoadsUnavailable{false};
std::atomic<bool> streamLoadsUnavailable{false};

// "pixvert2.dll" + "D" -> "pixvert2D.dll": the suffix goes before the extension of the file name.
std::string WithSuffix(const char* file, const char* suffix) {
  std::string name = file;
  if (!suffix || !*suffix) return name;
  const std::size_t nameStart = name.find_last_of("\\/:") == std::string::npos ? 0 : name.find_last_of("\\/:") + 1;
  const std::size_t dot = name.find_last_of('.');
  // A dot before the last separator belongs to a folder: for "a.b\lib" the dot is at 1 and the
  // name starts at 4, so the suffix goes at the end.
  const std::size_t at = dot == std::string::npos || dot < nameStart ? name.size() : dot;
  return name.insert(at, suffix);
}

// The layer loads a library by its Windows name from the ".so" file of the same stem, so either
// file in the current folder counts as present.
bool LibraryFilePresent(const std::string& name) {
  if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  const std::string shared = name.substr(0, dot) + ".so";
  return GetFileAttributesA(shared.c_str()) != INVALID_FILE_ATTRIBUTES;
}

HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  // A library that failed without saying why is still a failure.
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

template <class Interface>
HRESULT CreateManager(REFIID iid, Interface** out) {
  *out = nullptr;
  const HRESULT hr = CreateObjectFromFile(kLibraryFile, LocalDllSuffix().c_str(), CLSID_FormatManager, iid,
                                          reinterpret_cast<void**>(out));
  // Success without an object is turned into E_FAIL, so a caller that sees a non-negative result
  // can use the pointer unchecked.
  if (hr < 0 || !*out) {
    if (*out) (*out)->Release();
    *out = nullptr;
    return hr < 0 ? hr : E_FAIL;
  }
  return S_OK;
}

// The library's rows handed to the engine's row sink; remembers whether the sink took the
// picture, after which its rows are the load's whatever the outcome.
class RowsToSink final : public IPixvertRowSink {
 public:
  explicit RowsToSink(JpegRowSink& sink) : sink_(sink) {}
  HRESULT Begin(LONG width, LONG height) override {
    // A refusal leaves begun_ false, which is what lets LoadPicFileByRows still try the whole
    // load.
    if (!sink_.Begin(int(width), int(height))) return E_OUTOFMEMORY;
    begun_ = true;
    return S_OK;
  }
  void Rows(LONG first, LONG count, BYTE** rows) override { sink_.Rows(int(first), int(count), rows); }
  void RowsDone(LONG first, LONG count) override { sink_.RowsDone(int(first), int(count)); }
  bool begun() const { return begun_; }

 private:
  JpegRowSink& sink_;
  bool begun_ = false;
};

HRESULT LoadWhole(IPixvertManager* manager, const char* fileName, Picture24& out) {
  IPixvertImage* image = nullptr;
  HRESULT hr = manager->LoadFile(fileName, kPixel24, &image, nullptr, nullptr);
  // S_FALSE is not negative, so it has to be tested by name to count as a failure here.
  if (hr < 0 || hr == S_FALSE || !image) {
    if (image && hr != S_OK) image->Release();
    if (hr < 0 || hr == S_FALSE) Report(hr, kModule, __LINE__);
    ReportText("Unable to load this picture! ->LoadFile failed", kModule, __LINE__);
    return hr < 0 ? hr : E_FAIL;
  }
  // On success the image reference passes to the picture and must not be released here; on failure
  // it is still ours to release.
  if (!GetIntBitmapInfo(image, out)) {
    image->Release();
    out = Picture24{};
    ReportText("Unable to load this picture! GetIntBitmapInfo failed", kModule, __LINE__);
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace

HRESULT CreateObjectFromFile(const char* libraryFile, const char* suffix, REFCLSID clsid, REFIID iid, void** out) {
  if (!out || !libraryFile) return E_POINTER;
  *out = nullptr;
  const std::string name = WithSuffix(libraryFile, suffix);
  // The limit includes the terminating zero, so the longest name accepted has 259 characters.
  if (name.size() >= kMaxPath) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  // With no library file present, COM finds the class through its registration, which needs COM
  // initialised on the calling thread.
  if (!LibraryFilePresent(name))
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);

  // Clears any error left by an earlier call on this thread, so that LastErrorResult does not
  // report it for a load that failed without setting one.
  SetLastError(0);
  // A path with a folder keeps the search to the current folder.
  const std::string local = name.find_first_of("\\/") == std::string::npos ? ".\\" + name : name;
  HMODULE library = LoadLibraryA(local.c_str());
  if (!library) return LastErrorResult();
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(library, "DllGetClassObject"));
  if (!getClassObject) {
    const HRESULT hr = LastErrorResult();
    FreeLibrary(library);
    return hr;
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (hr >= 0 && factory) {
    hr = factory->CreateInstance(nullptr, iid, out);
    // The factory is needed only for the one CreateInstance call; the object made holds its own
    // reference.
    factory->Release();
  } else if (hr >= 0) {
    hr = E_FAIL;
  }
  // The library is unloaded only when no object came out of it. After a success its code must stay
  // mapped, because the object's methods run there.
  if (hr < 0) {
    *out = nullptr;
    FreeLibrary(library);
  }
  return hr;
}

// Copies no pixels: out points at the image's own bits, so the image has to stay alive as long as
// the picture is used. On failure out is not written and the caller still owns the image.
bool GetIntBitmapInfo(IPixvertImage* image, Picture24& out) {
  SNorvBitMap* record = nullptr;
  if (!image || image->GetSNorvBitMap(&record) < 0 || !record || !record->header) {
    ReportText("->GetSNorvBitMap failed", kModule, __LINE__);
    return false;
  }
  const BITMAPINFOHEADER& header = *record->header;
  const int width = int(header.biWidth);
  const int height = int(header.biHeight);
  if (width == 0 || height == 0) {
    ReportText("Picture is zero size", kModule, __LINE__);
    return false;
  }
  const std::uint32_t stride = DibStride(width, header.biBitCount);
  // A negative biHeight marks a top-down bitmap, and it is refused because pictures here are
  // bottom-up. Widths and heights of zero have already been turned away above.
  if (width < 0 || height < 0 || height > kMaxPictureSide || stride == 0 || !record->bits) {
    ReportText("Picture is zero size", kModule, __LINE__);
    return false;
  }
  out = Picture24{static_cast<std::uint8_t*>(record->bits), width, height, int(stride), PictureKind::kLibraryImage,
                  image, int(header.biBitCount)};
  return true;
}

HRESULT LoadPicFile(const char* fileName, Picture24& out) {
  out = Picture24{};
  if (fileLoadsUnavailable) return VIREO_E_NO_PICTURE_LIBRARY;
  IPixvertManager* manager = nullptr;
  if (CreateManager(IID_IPixvertManager, &manager) < 0) {
    fileLoadsUnavailable = true;
    return VIREO_E_NO_PICTURE_LIBRARY;
  }
  // The manager can go as soon as the load returns, since the picture depends on the image and not
  // on the manager.
  const HRESULT hr = LoadWhole(manager, fileName, out);
  manager->Release();
  return hr;
}

// When byRows comes back true, the result describes the sink and out stays empty; when false, the
// result describes out, or the missing library.
HRESULT LoadPicFileByRows(const char* fileName, JpegRowSink& rows, bool& byRows, Picture24& out) {
  out = Picture24{};
  byRows = false;
  if (fileLoadsUnavailable) return VIREO_E_NO_PICTURE_LIBRARY;
  IPixvertManager* manager = nullptr;
  if (CreateManager(IID_IPixvertManager, &manager) < 0) {
    fileLoadsUnavailable = true;
    return VIREO_E_NO_PICTURE_LIBRARY;
  }
  IPixvertRowLoad* rowLoad = nullptr;
  // The row interface is optional. A manager without it goes straight to the whole load below.
  if (manager->QueryInterface(IID_IPixvertRowLoad, reinterpret_cast<void**>(&rowLoad)) >= 0 && rowLoad) {
    RowsToSink sink(rows);
    const HRESULT hr = rowLoad->LoadFileRows(fileName, kPixel24, &sink);
    rowLoad->Release();
    // Until the sink has taken the picture nothing is lost: whatever refused the rows, the whole
    // load decides, as it did before there were rows.
    if (sink.begun()) {
      manager->Release();
      byRows = true;
      if (hr < 0) {
        Report(hr, kModule, __LINE__);
        ReportText("Unable to load this picture! ->LoadFileRows failed", kModule, __LINE__);
      }
      // Other success codes are folded into S_OK for the caller.
      return hr < 0 ? hr : S_OK;
    }
  }
  const HRESULT hr = LoadWhole(manager, fileName, out);
  manager->Release();
  return hr;
}

HRESULT LoadRJV_JPEG(RjvContainer* container, const char* streamName, Picture24& out) {
  out = Picture24{};
  if (streamLoadsUnavailable) return VIREO_E_NO_PICTURE_LIBRARY;
  RJVStreamReader& reader = RJVStreamReader::Instance();
  // The reader is a single shared instance, so it must be pointed at this container before the
  // format loads the stream by name.
  reader.SetContainer(container);
  IPixvertManager* manager = nullptr;
  if (CreateManager(IID_IPixvertManager2, &manager) < 0) {
    streamLoadsUnavailable = true;
    return VIREO_E_NO_PICTURE_LIBRARY;
  }
  IPixvertFormat2* format = nullptr;
  HRESULT hr = manager->GetFormatForExt2("JPG", &format);
  IPixvertImage* image = nullptr;
  if (hr >= 0 && format) {
    hr = format->SetStream(&reader);
    if (hr >= 0) hr = format->Load(streamName, kPixel24, &image, nullptr);
    format->Release();
  } else if (hr >= 0) {
    hr = E_FAIL;
  }
  manager->Release();
  // A failed load may still have handed back an image, which is released here so that it does not
  // leak.
  if (hr < 0 || !image) {
    if (image) image->Release();
    return hr < 0 ? hr : E_FAIL;
  }
  // As in LoadWhole, success leaves the image reference with the picture.
  if (!GetIntBitmapInfo(image, out)) {
    image->Release();
    out = Picture24{};
    ReportText("SimpleLoadPicFileSurface failed to GetIntBitmapInfo", kModule, __LINE__);
    return E_FAIL;
  }
  return S_OK;
}

// Clears both flags, so the next load of either kind tries to create the manager again.
void ResetPictureLibraryForTesting() {
  fileLoadsUnavailable = false;
  streamLoadsUnavailable = false;
}

}  // namespace vireo
