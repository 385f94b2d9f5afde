// Saving a frame store. The frame is written into a new compound file under a temporary name
// that replaces the old file only when the whole frame is in it: the file holds exactly the
// picture's streams (no key or other-standard stream of an earlier save survives to change how
// it loads) plus any unrelated streams the old file had.
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "norv/temporary_file.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/formats/framestore/framestore_format.h"
#include "pixvert/pixel_format.h"
#include "win/com.h"
#include "win/file.h"
#include "win/video_system.h"

namespace pixvert {
namespace {

constexpr DWORD kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

bool is_frame_stream(const char16_t* name) {
  const std::u16string text(name);
  for (const FrameStreamNames* names : {&kNtscStreams, &kPalStreams})
    if (text == names->video || text == names->key) return true;
  return false;
}

// The streams of an existing compound file that are not frame streams, copied into `target`.
// A file that is not a compound file has nothing to keep.
HRESULT keep_other_streams(const std::u16string& name, IStorage* target) {
  ComPtr<IStorage> old;
  if (FAILED(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, old.put())) ||
      !old)
    return S_OK;
  ComPtr<IEnumSTATSTG> elements;
  if (FAILED(old->EnumElements(0, nullptr, 0, elements.put())) || !elements) return S_OK;
  STATSTG stat{};
  ULONG fetched = 0;
  while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
    HRESULT hr = S_OK;
    if (stat.type == STGTY_STREAM && stat.pwcsName != nullptr && !is_frame_stream(stat.pwcsName)) {
      ComPtr<IStream> from, to;
      hr = old->OpenStream(stat.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, from.put());
      if (SUCCEEDED(hr)) hr = target->CreateStream(stat.pwcsName, kCreateMode, 0, 0, to.put());
      if (SUCCEEDED(hr)) hr = from->CopyTo(to.get(), stat.cbSize, nullptr, nullptr);
    }
    CoTaskMemFree(stat.pwcsName);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}


}  // namespace

HRESULT FrameStoreFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (!keep_name(saveName_, name)) return E_INVALIDARG;
  if (image == nullptr) return E_FAIL;
  return save(image, save_progress_sink(progress));
}

HRESULT FrameStoreFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_FAIL;
  // The height decides the standard: one set earlier (or left by a probe) never makes the
  // writer take more lines than the picture has.
  const std::optional<std::int32_t> standard = standard_for_lines(std::abs(source->header->biHeight));
  if (source->header->biWidth != kFrameWidth || !standard) return E_INVALIDARG;
  const PixelFormatTraits* traits = pixel_format_traits(source->pixelFormat);
  const bool keyed = traits != nullptr && traits->hasKey;
  const DWORD format = frame_pixel_format(*standard, keyed);
  const LONG lines = lines_of(*standard);

  ProgressScope scope(progress);
  ProgressInfo record{0, kNtscLines, 0, source->pixelFormat == format ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  const auto step = [&](LONG done) {
    record.rowsDone = done;
    return progress == nullptr || progress->UpdateProgress(&record) == S_OK;
  };

  {
    // The video product's picture-icon maker is offered the picture; without it the save goes on.
    ComPtr<IPiconMaker> picon;
    if (SUCCEEDED(CoCreateInstance(CLSID_PiconMaker, nullptr, CLSCTX_INPROC_SERVER, IID_IPiconMaker,
                                   picon.put_void())) &&
        picon)
      picon->MakePicon(saveName_, image, 0);
  }

  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  HRESULT hr = picture_in_format(image, format, nullptr, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  const std::size_t pitch = GetImageBytesForFormat(format, kFrameWidth);
  const std::size_t lineBytes = keyed ? kKeyedPixelBytes * kFrameWidth : kVideoLineBytes;
  if (pitch != lineBytes || bitmap->header->biWidth != kFrameWidth || std::abs(bitmap->header->biHeight) != lines ||
      GetBitsSizeForFormat(format, kFrameWidth, lines) < pitch * static_cast<std::size_t>(lines))
    return E_FAIL;
  const auto* bits = static_cast<const BYTE*>(bitmap->bits);

  const std::optional<std::u16string> wideTarget = wide_file_name(saveName_);
  if (!wideTarget) return STG_E_INVALIDNAME;
  norv::TemporaryFile temporary(saveName_, "mfs");
  if (temporary.name().empty()) return STG_E_CANTSAVE;
  const std::optional<std::u16string> wideTemporary = wide_file_name(temporary.name().c_str());
  if (!wideTemporary) return STG_E_INVALIDNAME;
  {
    ComPtr<IStorage> storage;
    hr = StgCreateDocfile(wideTemporary->c_str(), kCreateMode, 0, storage.put());
    if (FAILED(hr)) return hr;
    if (!storage) return E_FAIL;
    hr = keep_other_streams(*wideTarget, storage.get());
    if (FAILED(hr)) return hr;
    const FrameStreamNames& names = streams_of(*standard);
    ComPtr<IStream> video, key;
    hr = storage->CreateStream(names.video, kCreateMode, 0, 0, video.put());
    if (FAILED(hr)) return hr;
    if (!keyed) {
      hr = write_all(video.get(), std::span<const std::uint8_t>(bits, pitch * static_cast<std::size_t>(lines)));
      if (FAILED(hr)) return hr;
      if (!step(lines)) return E_ABORT;  // the old file stays as it was
    } else {
      hr = storage->CreateStream(names.key, kCreateMode, 0, 0, key.put());
      if (FAILED(hr)) return hr;
      std::vector<std::uint8_t> videoLine, keyLine;
      try {
        videoLine.resize(kVideoLineBytes);
        keyLine.resize(kKeyLineBytes);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      for (LONG y = 0; y < lines; ++y) {
        const BYTE* pixels = bits + pitch * static_cast<std::size_t>(y);
        for (std::size_t k = 0; k < kKeyLineBytes; ++k) {
          videoLine[2 * k] = pixels[kKeyedPixelBytes * k];
          videoLine[2 * k + 1] = pixels[kKeyedPixelBytes * k + 1];
          keyLine[k] = pixels[kKeyedPixelBytes * k + 2];
        }
        hr = write_all(video.get(), videoLine);
        if (SUCCEEDED(hr)) hr = write_all(key.get(), keyLine);
        if (FAILED(hr)) return hr;
        if (!step(y)) return E_ABORT;
      }
    }
    hr = storage->Commit(STGC_DEFAULT);
    if (FAILED(hr)) return hr;
  }
  return temporary.replace(saveName_);
}

}  // namespace pixvert
