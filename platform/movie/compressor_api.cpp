// The ICxxx calls on the compressor list: information, opening, the compression messages and
// ICCompress.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "movie/movie_module.h"
#include "movie/video_compressors.h"

using norv::platform::movie::CompressorEntry;
using norv::platform::movie::FrameEncoder;

namespace {

// One compressor opened through ic_open. It lives in g_open until ic_close removes it, and the
// caller holds only a number that leads to it.
struct OpenCompressor {
  const CompressorEntry* entry = nullptr;
  std::unique_ptr<FrameEncoder> encoder;  // between ICM_COMPRESS_BEGIN and ICM_COMPRESS_END
  // The picture format given at ICM_COMPRESS_BEGIN. ic_compress takes its sizes from here, not
  // from the header that comes with a frame.
  BITMAPINFOHEADER input{};
  // The last encoded frame. Keeping it with the compressor lets the next frame reuse its memory.
  std::vector<std::uint8_t> packet;
};

// Guards the table, the handle counter and the open compressors themselves. It is held through a
// whole encode, so calls on different compressors also wait for one another.
std::mutex g_lock;
std::map<std::uintptr_t, std::unique_ptr<OpenCompressor>> g_open;
// Handles are counted numbers, not addresses. A closed or made-up handle is simply not found in
// the table and becomes an error code.
std::uintptr_t g_nextHandle = 0x1000;

// The caller must hold g_lock, and may use the result only while holding it, because ic_close
// destroys the object.
OpenCompressor* find_open(HIC handle) {
  const auto found = g_open.find(reinterpret_cast<std::uintptr_t>(handle));
  return found != g_open.end() ? found->second.get() : nullptr;
}

void fill_info(const CompressorEntry& entry, ICINFO& info) {
  // Clearing first also ends the three strings, since the copies below bring no terminating zero.
  // Name and description must therefore be shorter than their arrays.
  info = ICINFO{};
  info.dwSize = sizeof info;
  info.fccType = ICTYPE_VIDEO;
  info.fccHandler = entry.handler;
  info.dwFlags = entry.flags;
  info.dwVersion = 1;
  info.dwVersionICM = 0x0104;
  std::copy(entry.name.begin(), entry.name.end(), info.szName);
  std::copy(entry.description.begin(), entry.description.end(), info.szDescription);
  const std::u16string driver = u"libavcodec";
  std::copy(driver.begin(), driver.end(), info.szDriver);
}

// The messages carry their pointers as integers; this turns one back into a picture header.
const BITMAPINFOHEADER* header_at(DWORD_PTR value) { return reinterpret_cast<const BITMAPINFOHEADER*>(value); }

// Describes the compressed stream for a given picture. A null output asks for the size of the
// format instead, but the picture has to be acceptable in that case too.
LRESULT output_format(const OpenCompressor& open, const BITMAPINFOHEADER* input, BITMAPINFOHEADER* output) {
  if (input == nullptr || !norv::platform::movie::compressor_accepts(*open.entry, *input)) return ICERR_BADFORMAT;
  if (output == nullptr) return sizeof(BITMAPINFOHEADER);
  BITMAPINFOHEADER format{};
  format.biSize = sizeof format;
  format.biWidth = input->biWidth;
  // The compressed format is described with a positive height even when the input is stored top
  // row first.
  format.biHeight = input->biHeight < 0 ? -input->biHeight : input->biHeight;
  format.biPlanes = 1;
  format.biBitCount = 24;
  format.biCompression = open.entry->handler;
  // An upper bound, not a real size; ic_compress writes the actual packet size into the header it
  // is given.
  format.biSizeImage = static_cast<DWORD>(norv::platform::movie::largest_packet(*input));
  *output = format;
  return ICERR_OK;
}

}  // namespace

namespace norv::platform::movie {

// A handler below 0x100 is a position in the compressor list, so a caller can count up from 0
// until FALSE comes back. Larger values are four-character codes.
BOOL ic_info(DWORD type, DWORD handler, ICINFO* info) {
  if (info == nullptr || (type != ICTYPE_VIDEO && type != 0)) return FALSE;
  const auto& list = norv::platform::movie::compressors();
  const CompressorEntry* entry = nullptr;
  if (handler < 0x100) {
    if (handler < list.size()) entry = &list[handler];
  } else {
    entry = norv::platform::movie::find_compressor(handler);
  }
  if (entry == nullptr) return FALSE;
  fill_info(*entry, *info);
  return TRUE;
}

HIC ic_open(DWORD type, DWORD handler, UINT mode) {
  if (type != ICTYPE_VIDEO) return nullptr;
  // Only compression (and queries about it) is offered; decoding goes through the movie reader.
  if (mode != ICMODE_COMPRESS && mode != ICMODE_QUERY) return nullptr;
  const CompressorEntry* entry = norv::platform::movie::find_compressor(handler);
  if (entry == nullptr) return nullptr;
  auto open = std::make_unique<OpenCompressor>();
  open->entry = entry;
  std::lock_guard guard(g_lock);
  // Taken under the lock, so two threads opening at once get different handles.
  const std::uintptr_t handle = g_nextHandle++;
  g_open.emplace(handle, std::move(open));
  return reinterpret_cast<HIC>(handle);
}

// Copies no more than the caller's size, so a shorter structure receives the leading fields. The
// result is the number of bytes copied, 0 for an unknown handle or a null target.
LRESULT ic_get_info(HIC compressor, ICINFO* info, DWORD size) {
  std::lock_guard guard(g_lock);
  const OpenCompressor* open = find_open(compressor);
  if (open == nullptr || info == nullptr) return 0;
  ICINFO whole{};
  fill_info(*open->entry, whole);
  const DWORD copied = std::min<DWORD>(size, sizeof whole);
  std::memcpy(info, &whole, copied);
  return copied;
}

// For the messages that use arguments, first is the input picture's header; second is used by
// ICM_COMPRESS_GET_FORMAT alone, as the place for the output header.
LRESULT ic_send_message(HIC compressor, UINT message, DWORD_PTR first, DWORD_PTR second) {
  std::lock_guard guard(g_lock);
  OpenCompressor* open = find_open(compressor);
  if (open == nullptr) return ICERR_BADPARAM;
  const BITMAPINFOHEADER* input = header_at(first);
  switch (message) {
    case ICM_COMPRESS_QUERY:
      return input != nullptr && norv::platform::movie::compressor_accepts(*open->entry, *input) ? ICERR_OK
                                                                                                 : ICERR_BADFORMAT;
    case ICM_COMPRESS_GET_FORMAT:
      return output_format(*open, input, reinterpret_cast<BITMAPINFOHEADER*>(second));
    case ICM_COMPRESS_GET_SIZE:
      // The same bound that ic_compress checks its packets against, so a buffer of this size holds
      // any packet it delivers.
      return input != nullptr ? static_cast<LRESULT>(norv::platform::movie::largest_packet(*input)) : 0;
    case ICM_COMPRESS_BEGIN: {
      if (input == nullptr) return ICERR_BADPARAM;
      // Built aside and stored once it is ready, so a failed begin leaves an earlier encoder and
      // its input format in place. A successful one replaces both.
      auto encoder = std::make_unique<FrameEncoder>(*open->entry, *input);
      if (!encoder->ready()) return ICERR_BADFORMAT;
      open->encoder = std::move(encoder);
      open->input = *input;
      return ICERR_OK;
    }
    case ICM_COMPRESS_END:
      // Also answers ICERR_OK when no compression was begun, which lets save_video send it on its
      // error paths.
      open->encoder.reset();
      return ICERR_OK;
    default: return ICERR_UNSUPPORTED;
  }
}

// Encodes one frame into the caller's buffer and reports its size in outputHeader.
// ICM_COMPRESS_BEGIN must have succeeded first, and the pixels must have the format given there.
DWORD ic_compress(HIC compressor, DWORD flags, LPBITMAPINFOHEADER outputHeader, LPVOID output,
                 LPBITMAPINFOHEADER inputHeader, LPVOID input, LPDWORD, LPDWORD frameFlags, LONG frame, DWORD,
                 DWORD quality, LPBITMAPINFOHEADER, LPVOID) {
  std::lock_guard guard(g_lock);
  OpenCompressor* open = find_open(compressor);
  if (open == nullptr || outputHeader == nullptr || output == nullptr || inputHeader == nullptr || input == nullptr) {
    return static_cast<DWORD>(ICERR_BADPARAM);
  }
  if (!open->encoder) return static_cast<DWORD>(ICERR_ERROR);
  const BITMAPINFOHEADER& format = open->input;
  const LONG height = format.biHeight < 0 ? -format.biHeight : format.biHeight;
  // Rows are rounded up to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, which gives (72
  // + 31) / 32 = 3 words, or 12 bytes.
  const std::size_t stride = ((static_cast<std::size_t>(format.biWidth) * format.biBitCount + 31) / 32) * 4;
  const std::size_t bitsSize = stride * static_cast<std::size_t>(height);
  // The colour table of an 8-bit picture follows its header.
  std::span<const std::uint8_t> table;
  if (inputHeader->biBitCount == 8) {
    // 256 entries of 4 bytes are taken whatever biClrUsed says, so the caller must supply the full
    // table.
    table = std::span(reinterpret_cast<const std::uint8_t*>(inputHeader) + sizeof(BITMAPINFOHEADER), 1024);
  }
  bool key = false;
  const int wanted = quality == static_cast<DWORD>(-1) ? -1 : static_cast<int>(quality);
  if (!open->encoder->encode(std::span(static_cast<const std::uint8_t*>(input), bitsSize), table, frame, wanted,
                             (flags & ICCOMPRESS_KEYFRAME) != 0, open->packet, key)) {
    return static_cast<DWORD>(ICERR_ERROR);
  }
  // The call is not told how large the output buffer is. This limit is the size the caller was
  // given to allocate, and a larger packet would run past its end.
  if (open->packet.size() > norv::platform::movie::largest_packet(format)) return static_cast<DWORD>(ICERR_ERROR);
  std::memcpy(output, open->packet.data(), open->packet.size());
  outputHeader->biSizeImage = static_cast<DWORD>(open->packet.size());
  // Set from what the encoder produced, which is what the index needs, and not from what the
  // caller asked for.
  if (frameFlags != nullptr) *frameFlags = key ? AVIIF_KEYFRAME : 0;
  return static_cast<DWORD>(ICERR_OK);
}

// Removing the entry destroys the encoder too, even if compression was not ended. Closing a second
// time gives ICERR_BADPARAM.
LRESULT ic_close(HIC compressor) {
  std::lock_guard guard(g_lock);
  return g_open.erase(reinterpret_cast<std::uintptr_t>(compressor)) != 0 ? ICERR_OK : ICERR_BADPARAM;
}

}  // namespace norv::platform::movie
