// Loading a metafile: the file is read whole through the stream (so metafiles load from memory
// and compound files as from disk) and drawn at the size the probe worked out.
#include <cstdint>
#include <vector>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/formats/metafile/metafile_format.h"

namespace pixvert {

// Arguments are checked before anything is touched, and `*image` is cleared before the first step
// that can fail later on, so a failed load leaves the caller a null pointer. `targetBits` is not
// tested here.
HRESULT MetafileFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                                 IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                                 DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  if (stream_ == nullptr) return E_UNEXPECTED;
  // load() takes the picture's size and kind from `head_`, so it may only run after a probe of
  // this same name has succeeded.
  if (probe(name) != S_OK) return refuse(E_FAIL, name, "not a metafile this translator reads");
  return load(name, pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
}

// The steps go from cheap to costly: the stated size is judged before the file is read, and the
// records are accepted before the picture is allocated.
HRESULT MetafileFormat::load(const char* name, DWORD pixelFormat, IPixvertImage2** result, IFotrixProgress* progress,
                             BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  const auto width = static_cast<LONG>(head_.size.width), height = static_cast<LONG>(head_.size.height);
  if (!picture_size_acceptable(name, width, height, PF_RGB24, pixelFormat)) return E_FAIL;
  // The product is formed in 64 bits so that it cannot wrap. 4096 x 4096 just passes; 8192 x 2049
  // is refused.
  if (std::uint64_t{head_.size.width} * head_.size.height > kLargestDrawnPixels)
    return refuse(E_FAIL, name, "a metafile of %u x %u pixels is larger than the %llu pixels a metafile is drawn at",
                  head_.size.width, head_.size.height, static_cast<unsigned long long>(kLargestDrawnPixels));
  ProgressScope scope(progress);
  // Drawing always yields 24-bit rows, so a request for another format counts a second pass for
  // the conversion.
  ProgressInfo record{0, height, 1, pixelFormat == PF_RGB24 ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);

  std::vector<std::uint8_t> file;
  if (FAILED(read_whole_file(name, file))) return E_FAIL;
  // Records the layer refuses are found before a picture of the header's size is made.
  const MetafileRecords records(file, head_);
  if (!records.loaded()) return refuse(E_FAIL, name, "the metafile's records cannot be read");

  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  ComPtr<IPixvertImage> picture;
  HRESULT hr = make_load_picture(request, PF_RGB24, width, height, &picture);
  if (FAILED(hr)) return hr;
  // Null beforehand because the call's result is not looked at; a call that leaves the pointer
  // alone is caught by the test below.
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr) return E_FAIL;
  // draw() accepts only rows padded to four bytes: 5 pixels take 15 bytes, so the pitch must be
  // 16.
  if (FAILED(records.draw(static_cast<BYTE*>(bitmap->bits), GetImageBytesForFormat(PF_RGB24, width))))
    return refuse(E_FAIL, name, "the metafile's records cannot be drawn");
  record.rowsDone = height;
  // Any answer but S_OK, S_FALSE included, stops the load. `*result` has not been set yet, and the
  // ComPtr releases the drawn picture.
  if (progress != nullptr && progress->UpdateProgress(&record) != S_OK) return E_ABORT;

  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, PF_RGB24, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  return hand_out_loaded(loaded, static_cast<LONG>(file.size()), result);
}

}  // namespace pixvert
