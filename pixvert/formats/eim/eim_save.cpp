// Saving a frame of a studio renderer's still: the frame is coded at 24 bits (32 with alpha)
// and put into the file at the current frame: a new file, in place of a frame of the file there
// (the frames after it kept), or after its last frame. The whole new file is written under a
// temporary name and put in place at the end, so a failed or stopped save leaves the old one.
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/core/streams/stream_closer.h"
#include "pixvert/formats/eim/eim_format.h"

namespace pixvert {
namespace {

struct RowProgress {
  ProgressScope* scope;
  ProgressInfo record;
};

bool row_done(void* context, long row) {
  auto* progress = static_cast<RowProgress*>(context);
  progress->record.rowsDone = static_cast<LONG>(row);
  return progress->scope->update(progress->record, true) == S_OK;
}

// Files larger than this are not read back to splice a frame in.
constexpr LONG kLargestSplicedFile = 0x40000000;

}  // namespace

HRESULT ElectricImageFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_INVALIDARG;
  clear_refusal();
  return save(image, save_progress_sink(progress));
}

HRESULT ElectricImageFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  if (progress != nullptr) progress->SetProgressState(1);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  const DWORD format = source->pixelFormat == PF_RGBA32 ? PF_RGBA32 : PF_RGB24;
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;

  // The file there now: kept when it is one of this format, else replaced.
  std::vector<std::uint8_t> existing;
  std::array<std::uint8_t, 3> paletteColour{};
  if (SUCCEEDED(stream_->Open(saveName_, kAccessRead)) && stream_->IsClosed() == S_OK) {
    StreamCloser closer{stream_};
    reader_.SetStream(stream_);
    reader_.SetFileName(saveName_);
    LONG size = 0;
    if (SUCCEEDED(reader_.ReadHeader()) && SUCCEEDED(stream_->GetSize(&size))) {
      if (size > kLargestSplicedFile) return refuse(E_FAIL, saveName_, "the file is too large to add a frame to");
      existing.resize(static_cast<std::size_t>(size));
      DWORD count = static_cast<DWORD>(size);
      if (FAILED(stream_->Seek(0, kSeekFromStart)) || FAILED(stream_->Read(existing.data(), &count)) ||
          count != existing.size())
        return E_FAIL;
      // One frame saved at frame 0 of a one-frame file makes a new file.
      if (frame_index() == 0 && reader_.frame_count() == 1) existing.clear();
    }
  }
  if (reader_.have_palette()) {
    paletteColour = reader_.first_colour();
  } else {
    PixvertOptions options{};
    if (SUCCEEDED(GetOptions(&options)))
      paletteColour = {static_cast<std::uint8_t>(options.colour2[2]), static_cast<std::uint8_t>(options.colour2[1]),
                       static_cast<std::uint8_t>(options.colour2[0])};
  }

  std::vector<std::uint8_t> frame, file;
  try {
    RowProgress rows{&scope, ProgressInfo{0, std::abs(bitmap->header->biHeight), 0, 1}};
    hr = eim_encode_frame(*bitmap, compression_, paletteColour, row_done, &rows, &frame);
    if (FAILED(hr)) return hr;
    hr = eim_file_with_frame(existing, frame_index(), frame, &file);
    if (FAILED(hr)) return refuse(hr, saveName_, "frame %u cannot be put into the file", frame_index());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  SaveTarget target(stream_);
  hr = target.open(saveName_);
  if (FAILED(hr)) return hr;
  if (FAILED(target.write(file))) return E_FAIL;
  if (FAILED(hr = target.commit())) return hr;
  reader_.Forget();
  if (static_cast<LONG>(frame_index()) + 1 > frameCount_) frameCount_ = static_cast<LONG>(frame_index()) + 1;
  return S_OK;
}

}  // namespace pixvert
