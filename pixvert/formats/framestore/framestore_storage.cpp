// Opening frame stores through the platform's structured storage.
#include "pixvert/formats/framestore/framestore_storage.h"

#include "pixvert/pixel_format.h"

namespace pixvert {
namespace {

// Readers share the file with each other (several loads of one frame at once) but not with a
// writer.
constexpr DWORD kProbeMode = STGM_READ | STGM_SHARE_DENY_WRITE;
// Structured storage requires exclusive sharing when a stream is opened inside its storage, even
// for reading; sharing between readers is settled by kProbeMode on the file.
constexpr DWORD kStreamReadMode = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Every failure becomes null, so a stream that is absent and one that cannot be opened look the
// same to open_frame_store.
ComPtr<IStream> open_stream(IStorage* storage, const char16_t* name) {
  ComPtr<IStream> stream;
  if (FAILED(storage->OpenStream(name, nullptr, kStreamReadMode, 0, stream.put()))) return nullptr;
  return stream;
}

}  // namespace

std::optional<std::int32_t> standard_for_lines(LONG lines) {
  if (lines == kNtscLines) return kStandardNtsc;
  if (lines == kPalLines) return kStandardPal;
  return std::nullopt;
}

// Any standard other than PAL, kStandardNotSet included, takes the NTSC layouts, as in lines_of
// and streams_of.
DWORD frame_pixel_format(std::int32_t standard, bool keyed) {
  if (standard == kStandardPal) return keyed ? PF_YUVA4224_F1 : PF_YUV422_F1;
  return keyed ? PF_YUVA4224 : PF_YUV422;
}

std::optional<std::u16string> wide_file_name(const char* name) {
  if (name == nullptr) return std::nullopt;
  std::u16string wide;
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  while (*p != 0) {
    std::uint32_t code = *p;
    int follow = 0;
    // The lead byte gives the number of following bytes and the top bits of the code. For E2 82
    // AC, follow is 2 and code goes 0x02, 0x82, 0x20AC.
    if (code >= 0xF0 && code < 0xF5) follow = 3, code &= 0x07;
    else if (code >= 0xE0 && code < 0xF0) follow = 2, code &= 0x0F;
    else if (code >= 0xC2 && code < 0xE0) follow = 1, code &= 0x1F;
    else if (code >= 0x80) return std::nullopt;
    ++p;
    for (int k = 0; k < follow; ++k, ++p) {
      // The terminating zero fails this test too, so a sequence cut off by the end of the name
      // stops here and nothing past the end is read.
      if ((*p & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (*p & 0x3F);
    }
    // Refuses codes written in more bytes than they need, lone surrogates, and values beyond the
    // Unicode range, which a lead byte of F4 can still reach.
    if ((follow == 2 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) || (follow == 3 && code < 0x10000) ||
        code > 0x10FFFF)
      return std::nullopt;
    if (code >= 0x10000) {
      // Codes above 0xFFFF become a surrogate pair: 0x1F600 leaves 0xF600, which gives 0xD83D and
      // 0xDE00.
      code -= 0x10000;
      wide.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      wide.push_back(static_cast<char16_t>(code));
    }
  }
  return wide;
}

HRESULT open_frame_store(const char* name, FrameStoreFile* file) {
  *file = FrameStoreFile{};
  const std::optional<std::u16string> wide = wide_file_name(name);
  if (!wide) return STG_E_INVALIDNAME;
  const HRESULT opened = StgOpenStorage(wide->c_str(), nullptr, kProbeMode, nullptr, 0, file->storage.put());
  if (FAILED(opened)) return opened;
  if (!file->storage) return E_FAIL;
  // Both streams are looked up under one standard's names, so a video stream of one standard is
  // never paired with a key of the other. Either stream is enough to settle the standard.
  for (std::int32_t standard : {kStandardNtsc, kStandardPal}) {
    const FrameStreamNames& names = streams_of(standard);
    file->video = open_stream(file->storage.get(), names.video);
    file->key = open_stream(file->storage.get(), names.key);
    if (file->video || file->key) {
      file->standard = standard;
      return S_OK;
    }
  }
  // Releases the compound file, so a failed call does not keep it open through the caller's
  // record.
  file->storage.reset();
  return E_FAIL;
}

HRESULT read_exactly(IStream* stream, std::span<std::uint8_t> bytes) {
  ULONG count = 0;
  const HRESULT hr = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &count);
  if (FAILED(hr)) return hr;
  // A stream read can succeed with fewer bytes than asked for at the end of the stream, so the
  // count has to be compared as well.
  return count == bytes.size() ? S_OK : E_FAIL;
}

HRESULT write_all(IStream* stream, std::span<const std::uint8_t> bytes) {
  ULONG count = 0;
  const HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &count);
  if (FAILED(hr)) return hr;
  return count == bytes.size() ? S_OK : E_FAIL;
}

}  // namespace pixvert
