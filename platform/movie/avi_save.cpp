// Saving streams into a new AVI file, video compressed as chosen; the choice comes from settings
// when they are given, else from the compression-options dialog.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "movie/avi_objects.h"
#include "movie/movie_services.h"
#include "norv/settings.h"
#include "user/commdlg/compression_dialog.h"
#include "win/file.h"

namespace {

namespace commdlg = norv::platform::user::commdlg;

// The video choice of a compression-options call.
struct VideoChoice {
  // The compressor's four-character code, first letter in the lowest byte. 0 stands for
  // uncompressed, which is how save_video reads it.
  DWORD handler = 0;
  DWORD quality = static_cast<DWORD>(-1);  // 0..10000, -1 = the compressor's own
};

// Packs up to four letters into a code, the first letter in the lowest byte. "MJPG" gives
// 0x47504A4D, and a shorter "XY" is filled up with spaces to 0x20205958. Empty text, "none" and
// text longer than four letters give 0, meaning uncompressed.
DWORD handler_from_setting(const std::string& text) {
  if (text.empty() || text == "none" || text.size() > 4) return 0;
  DWORD code = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const char letter = i < text.size() ? text[i] : ' ';
    // The step through unsigned char keeps a letter above 0x7F from being sign-extended, which
    // would set the bits of the letters after it.
    code |= static_cast<DWORD>(static_cast<unsigned char>(letter)) << (8 * i);
  }
  return code;
}

// Accepts a whole decimal number from 0 to 10000. Anything else gives -1, the compressor's own
// quality: "7500" gives 7500, while "75%" and "10001" give -1.
DWORD quality_from_setting(const std::string& text) {
  if (text.empty()) return static_cast<DWORD>(-1);
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The first test catches text without digits, the second catches characters left over after the
  // number.
  if (end == text.c_str() || *end != '\0' || value < 0 || value > 10000) return static_cast<DWORD>(-1);
  return static_cast<DWORD>(value);
}

// Counts written video frames over the whole save and reports them to the caller as a percentage.
// AVISaveVA adds the length of every video stream to total before the first step.
struct Progress {
  AVISAVECALLBACK callback;
  LONG done = 0;
  // Starting at 1 keeps the divisor above zero. It also keeps the last report below 100: with 99
  // frames the total is 100, and the last step reports 99.
  LONG total = 1;
  // Returns false when the callback answers nonzero, which save_video turns into AVIERR_USERABORT.
  // Without a callback the save runs on.
  bool step() {
    ++done;
    // The product is formed in 64 bits, because done * 100 would overflow a LONG after about 21
    // million frames.
    return callback == nullptr || callback(static_cast<int>(std::int64_t{done} * 100 / total)) == 0;
  }
};

// Offset of the pixels in a packed picture: the header, then a full colour table for 8 bits or
// fewer. With a 40-byte header, 8 bits give 40 + 1024 = 1064 and 24 bits give 40. biClrUsed is not
// consulted, so the frames must carry the full table.
std::size_t packed_header_size(const BITMAPINFOHEADER& header) {
  return sizeof header + (header.biBitCount <= 8 ? std::size_t{4} << header.biBitCount : 0);
}

// Copies a stream that is not video without converting it: first the format, then the data piece
// by piece until the source's length is covered or a call fails.
HRESULT copy_stream(PAVIFILE destination, PAVISTREAM source) {
  AVISTREAMINFOA info{};
  AVIStreamInfoA(source, &info, sizeof info);
  LONG formatSize = 0;
  // This first call, without a buffer, fetches the size, and the second fills a buffer of that
  // size.
  AVIStreamReadFormat(source, 0, nullptr, &formatSize);
  std::vector<std::uint8_t> format(static_cast<std::size_t>(formatSize));
  AVIStreamReadFormat(source, 0, format.data(), &formatSize);
  PAVISTREAM target = nullptr;
  HRESULT result = AVIFileCreateStreamA(destination, &target, &info);
  if (result == AVIERR_OK && !format.empty()) result = AVIStreamSetFormat(target, 0, format.data(), formatSize);
  const LONG length = AVIStreamLength(source);
  for (LONG at = AVIStreamStart(source); result == AVIERR_OK && at < AVIStreamStart(source) + length;) {
    LONG bytes = 0;
    LONG samples = 0;
    // Asks how large the next piece is before reading it. A sample size of 0 means samples vary in
    // length, so they are taken one by one and keep their boundaries; otherwise -1 lets the stream
    // pick a convenient amount.
    result = AVIStreamRead(source, at, info.dwSampleSize == 0 ? 1 : -1, nullptr, 0, &bytes, &samples);
    // A piece without samples would not move the position forward, so the loop would never end.
    if (result != AVIERR_OK || samples <= 0) break;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes));
    result = AVIStreamRead(source, at, samples, data.data(), bytes, &bytes, &samples);
    if (result == AVIERR_OK) {
      result = AVIStreamWrite(target, -1, samples, data.data(), bytes, AVIIF_KEYFRAME, nullptr, nullptr);
    }
    at += samples;
  }
  AVIStreamRelease(target);
  return result;
}

// Video frames through the reader, written uncompressed or through the chosen compressor.
HRESULT save_video(PAVIFILE destination, PAVISTREAM source, const AVICOMPRESSOPTIONS& options, Progress& progress) {
  AVISTREAMINFOA info{};
  AVIStreamInfoA(source, &info, sizeof info);
  PGETFRAME reader = AVIStreamGetFrameOpen(source, nullptr);
  if (reader == nullptr) return AVIERR_BADFORMAT;
  const LONG start = AVIStreamStart(source);
  const LONG length = AVIStreamLength(source);
  HIC compressor = nullptr;
  // Opened before any stream is created, so an unknown compressor fails without adding a stream to
  // the destination.
  if (options.fccHandler != 0) {
    compressor = ICOpen(ICTYPE_VIDEO, options.fccHandler, ICMODE_COMPRESS);
    if (compressor == nullptr) {
      AVIStreamGetFrameClose(reader);
      return AVIERR_NOCOMPRESSOR;
    }
  }
  PAVISTREAM target = nullptr;
  HRESULT result = AVIERR_OK;
  BITMAPINFOHEADER outputHeader{};
  std::vector<std::uint8_t> output;
  for (LONG i = 0; result == AVIERR_OK && i < length; ++i) {
    // The reader returns a packed picture: header, colour table if there is one, then pixels. The
    // pointer belongs to the reader and is good until the next frame is fetched.
    const auto* frame = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(reader, start + i));
    if (frame == nullptr) {
      result = AVIERR_FILEREAD;
      break;
    }
    const std::size_t headerSize = packed_header_size(*frame);
    const auto* bits = reinterpret_cast<const std::uint8_t*>(frame) + headerSize;
    // The target stream is made here because its format comes from the first decoded frame. A
    // source with no frames therefore adds no stream.
    if (i == 0) {
      AVISTREAMINFOA created = info;
      created.fccHandler = options.fccHandler;
      created.dwQuality = options.dwQuality;
      // The source's buffer size says nothing about the newly written chunks. With 0 here,
      // stream_header's maximum can settle on the largest chunk.
      created.dwSuggestedBufferSize = 0;
      std::vector<std::uint8_t> format(reinterpret_cast<const std::uint8_t*>(frame),
                                       reinterpret_cast<const std::uint8_t*>(frame) + headerSize);
      if (compressor != nullptr) {
        BITMAPINFOHEADER input = *frame;
        // The output format is asked for first, because ICM_COMPRESS_BEGIN is handed the result.
        // Either call fails when the compressor does not take these pictures.
        if (ICSendMessage(compressor, ICM_COMPRESS_GET_FORMAT, reinterpret_cast<DWORD_PTR>(frame),
                          reinterpret_cast<DWORD_PTR>(&outputHeader)) != ICERR_OK ||
            ICSendMessage(compressor, ICM_COMPRESS_BEGIN, reinterpret_cast<DWORD_PTR>(&input),
                          reinterpret_cast<DWORD_PTR>(&outputHeader)) != ICERR_OK) {
          result = AVIERR_COMPRESSOR;
          break;
        }
        // Sized once for the largest packet the compressor may produce. ic_compress refuses a
        // packet above that same limit, so this buffer serves all the frames.
        output.resize(static_cast<std::size_t>(
            ICSendMessage(compressor, ICM_COMPRESS_GET_SIZE, reinterpret_cast<DWORD_PTR>(frame), 0)));
        // With a compressor, the stream's format is the compressor's header alone, in place of the
        // picture's header and colour table.
        format.assign(reinterpret_cast<const std::uint8_t*>(&outputHeader),
                      reinterpret_cast<const std::uint8_t*>(&outputHeader) + sizeof outputHeader);
      }
      result = AVIFileCreateStreamA(destination, &target, &created);
      if (result == AVIERR_OK) result = AVIStreamSetFormat(target, 0, format.data(), static_cast<LONG>(format.size()));
      if (result != AVIERR_OK) break;
    }
    if (compressor == nullptr) {
      // The length comes from the frame's own biSizeImage, so the reader must have filled that
      // field in even for uncompressed pictures.
      result = AVIStreamWrite(target, -1, 1, const_cast<std::uint8_t*>(bits), static_cast<LONG>(frame->biSizeImage),
                              AVIIF_KEYFRAME, nullptr, nullptr);
    } else {
      // Key frames are counted from the first saved frame: with the default of 12 they fall on 0,
      // 12, 24 and so on. AVISaveOptions leaves dwKeyFrameEvery at 0, so its choices get this
      // default.
      const DWORD every = options.dwKeyFrameEvery != 0 ? options.dwKeyFrameEvery : 12;
      DWORD frameFlags = 0;
      // A fresh copy for every frame, since the compressor writes the packet's size into it and
      // the agreed output header should stay as it was.
      BITMAPINFOHEADER produced = outputHeader;
      const DWORD compressed =
          ICCompress(compressor, static_cast<DWORD>(i) % every == 0 ? ICCOMPRESS_KEYFRAME : 0, &produced,
                     output.data(), const_cast<BITMAPINFOHEADER*>(frame), const_cast<std::uint8_t*>(bits), nullptr,
                     &frameFlags, i, 0, options.dwQuality, nullptr, nullptr);
      if (compressed != static_cast<DWORD>(ICERR_OK)) {
        result = AVIERR_COMPRESSOR;
        break;
      }
      result = AVIStreamWrite(target, -1, 1, output.data(), static_cast<LONG>(produced.biSizeImage), frameFlags,
                              nullptr, nullptr);
    }
    // Progress is reported after the frame has been written. An abort leaves the loop as an error,
    // and AVISaveVA then deletes the file.
    if (result == AVIERR_OK && !progress.step()) result = AVIERR_USERABORT;
  }
  // Both the normal end and the breaks out of the loop arrive here. Compression is ended before
  // the compressor is closed.
  if (compressor != nullptr) {
    ICSendMessage(compressor, ICM_COMPRESS_END, 0, 0);
    ICClose(compressor);
  }
  AVIStreamRelease(target);
  AVIStreamGetFrameClose(reader);
  return result;
}

// The settings' answer, starting from what the caller passed; nothing when it is a cancel.
std::optional<VideoChoice> choice_from_settings(VideoChoice chosen) {
  if (norv::settings::get("AVI_SAVE_OPTIONS") == "cancel") return std::nullopt;
  const std::string compressor = norv::settings::get("AVI_COMPRESSOR");
  const std::string quality = norv::settings::get("AVI_QUALITY");
  if (!compressor.empty()) chosen.handler = handler_from_setting(compressor);
  if (!quality.empty()) chosen.quality = quality_from_setting(quality);
  return chosen;
}

// Compressors that take the stream's pictures, after the always-present "Uncompressed".
std::vector<commdlg::CodecChoice> compressor_choices(PAVISTREAM stream) {
  BITMAPINFOHEADER input{};
  LONG size = 0;
  AVIStreamReadFormat(stream, AVIStreamStart(stream), nullptr, &size);
  std::vector<std::uint8_t> format(static_cast<std::size_t>(std::max<LONG>(size, 0)));
  // If the format is too short or cannot be read, input stays zeroed. Its bit count of 0 then
  // falls under the 24-bit rule below.
  if (size >= static_cast<LONG>(sizeof input) &&
      AVIStreamReadFormat(stream, AVIStreamStart(stream), format.data(), &size) == AVIERR_OK) {
    std::memcpy(&input, format.data(), sizeof input);
  }
  // Compressed pictures reach the compressor decoded to 24 bits.
  if (input.biCompression != BI_RGB || input.biBitCount < 8) {
    input.biCompression = BI_RGB;
    input.biBitCount = 24;
  }
  input.biSize = sizeof input;
  input.biPlanes = 1;
  // Code 0 is what save_video takes as "no compressor". The list starts with this entry, so the
  // dialog has a choice even when no movie services exist.
  std::vector<commdlg::CodecChoice> choices{{"Uncompressed", 0, false}};
  const auto* services = norv::platform::movie_services();
  const auto accepting =
      services ? services->compressors_accepting(input) : std::vector<norv::platform::CompressorChoice>{};
  for (const norv::platform::CompressorChoice& entry : accepting) {
    std::string label;
    // The description is UTF-16 and the label is plain bytes, so a character outside ASCII becomes
    // a question mark.
    for (char16_t letter : entry.description) label.push_back(letter < 0x80 ? static_cast<char>(letter) : '?');
    label += " (";
    // Unpacks the code lowest byte first, the reverse of handler_from_setting, so the label shows
    // the letters a setting would use. Filling spaces are trimmed before the bracket closes.
    for (int i = 0; i < 4; ++i) label.push_back(static_cast<char>(entry.handler >> (8 * i)));
    while (label.back() == ' ') label.pop_back();
    label += ")";
    choices.push_back({label, entry.handler, (entry.flags & VIDCF_QUALITY) != 0});
  }
  return choices;
}

// Shows the dialog on a 0 to 100 scale, while the options use 0 to 10000. A caller's 7550 is shown
// as 75; left alone it stays 7550, and moved to 80 it becomes 8000. Nothing is returned when the
// dialog is cancelled.
std::optional<VideoChoice> choice_from_dialog(HWND owner, PAVISTREAM stream, const VideoChoice& initial) {
  commdlg::CompressionRequest request;
  request.title = "Video Compression";
  request.choices = compressor_choices(stream);
  request.initialCode = initial.handler;
  // The default of -1 is the largest DWORD, so it fails this comparison and reaches the dialog as
  // -1, no chosen quality.
  request.initialQuality = initial.quality <= 10000 ? static_cast<int>(initial.quality / 100) : -1;
  request.owner = owner;
  const auto answer = commdlg::ask_compression(request);
  if (!answer) return std::nullopt;
  VideoChoice chosen{answer->code, static_cast<DWORD>(-1)};
  // A quality left as it was shown keeps the caller's exact value.
  if (answer->quality == request.initialQuality) {
    chosen.quality = initial.quality;
  } else if (answer->quality >= 0) {
    chosen.quality = static_cast<DWORD>(answer->quality) * 100;
  }
  return chosen;
}

// One non-empty setting of the three is enough to answer without showing the dialog.
bool settings_answer() {
  for (const char* name : {"AVI_SAVE_OPTIONS", "AVI_COMPRESSOR", "AVI_QUALITY"}) {
    if (!norv::settings::get(name).empty()) return true;
  }
  return false;
}

}  // namespace

// Returns FALSE for bad arguments or a cancel, and does so before any options are written, so the
// caller's structures are then unchanged. On TRUE all of them have been overwritten.
BOOL AVISaveOptions(HWND owner, UINT, int streams, PAVISTREAM* stream, LPAVICOMPRESSOPTIONS* options) {
  if (streams <= 0 || stream == nullptr || options == nullptr) return FALSE;
  for (int i = 0; i < streams; ++i) {
    if (options[i] == nullptr) return FALSE;
  }
  // One choice for every video stream, starting from the first one's options.
  std::optional<VideoChoice> video;
  // Stops at the first video stream, whose options and picture format stand for all the others.
  for (int i = 0; i < streams && !video; ++i) {
    AVISTREAMINFOA info{};
    AVIStreamInfoA(stream[i], &info, sizeof info);
    if (info.fccType != streamtypeVIDEO) continue;
    VideoChoice initial;
    // Options not marked valid may hold leftovers, so they do not become the starting point.
    if ((options[i]->dwFlags & AVICOMPRESSF_VALID) != 0) {
      initial.handler = options[i]->fccHandler;
      if (options[i]->dwQuality <= 10000) initial.quality = options[i]->dwQuality;
    }
    video = settings_answer() ? choice_from_settings(initial) : choice_from_dialog(owner, stream[i], initial);
    if (!video) return FALSE;
  }
  // Without a video stream the settings were not asked in the loop, so a cancel has to be looked
  // for here.
  if (!video && norv::settings::get("AVI_SAVE_OPTIONS") == "cancel") return FALSE;
  for (int i = 0; i < streams; ++i) {
    AVISTREAMINFOA info{};
    AVIStreamInfoA(stream[i], &info, sizeof info);
    // Starts from zero, so fields such as dwKeyFrameEvery lose what the caller had in them. For
    // streams other than video, handler and quality stay 0.
    AVICOMPRESSOPTIONS chosen{};
    chosen.fccType = info.fccType;
    chosen.dwFlags = AVICOMPRESSF_VALID;
    if (info.fccType == streamtypeVIDEO && video) {
      chosen.fccHandler = video->handler;
      chosen.dwQuality = video->quality;
    }
    *options[i] = chosen;
  }
  return TRUE;
}

// AVISaveOptions attaches no memory to the options it fills in, so there is nothing to release.
HRESULT AVISaveOptionsFree(int, LPAVICOMPRESSOPTIONS*) { return AVIERR_OK; }

// Opens the new file, writes the streams into it in order and commits it. The first failure ends
// the loop and becomes the result. Null streams are skipped, and a stream with null options is
// treated as having all options zero, which saves video uncompressed.
HRESULT AVISaveVA(LPCSTR name, CLSID*, AVISAVECALLBACK callback, int streams, PAVISTREAM* stream,
                  LPAVICOMPRESSOPTIONS* options) {
  if (name == nullptr || streams <= 0 || stream == nullptr || options == nullptr) return AVIERR_BADPARAM;
  PAVIFILE destination = nullptr;
  HRESULT result = AVIFileOpenA(&destination, name, OF_CREATE | OF_WRITE, nullptr);
  if (result != AVIERR_OK) return result;
  Progress progress{callback};
  // A pass of its own, because the first percentage already needs the total over all video
  // streams.
  for (int i = 0; i < streams; ++i) {
    if (stream[i] == nullptr) continue;
    AVISTREAMINFOA info{};
    AVIStreamInfoA(stream[i], &info, sizeof info);
    if (info.fccType == streamtypeVIDEO) progress.total += static_cast<LONG>(info.dwLength);
  }
  for (int i = 0; result == AVIERR_OK && i < streams; ++i) {
    if (stream[i] == nullptr) continue;
    AVISTREAMINFOA info{};
    AVIStreamInfoA(stream[i], &info, sizeof info);
    const AVICOMPRESSOPTIONS none{};
    const AVICOMPRESSOPTIONS& chosen = options[i] != nullptr ? *options[i] : none;
    result = info.fccType == streamtypeVIDEO ? save_video(destination, stream[i], chosen, progress)
                                             : copy_stream(destination, stream[i]);
  }
  // Committed here and not left to the release, so that a write error reaches the caller.
  if (result == AVIERR_OK) result = norv::platform::movie::commit(*destination);
  // A failed save leaves no half-written movie behind.
  if (result != AVIERR_OK) destination->changed = false;
  // Released before the delete, so the file is no longer held open by this object when it is
  // removed.
  AVIFileRelease(destination);
  if (result != AVIERR_OK) DeleteFileA(name);
  return result;
}

// The variable arguments are pairs of stream and options, after the first pair, which is named.
// The count must match what was passed, since va_arg cannot tell where the list ends.
HRESULT AVISaveA(LPCSTR name, CLSID* handler, AVISAVECALLBACK callback, int streams, PAVISTREAM stream,
                 LPAVICOMPRESSOPTIONS options, ...) {
  if (streams <= 0) return AVIERR_BADPARAM;
  std::vector<PAVISTREAM> streamList{stream};
  std::vector<LPAVICOMPRESSOPTIONS> optionList{options};
  va_list more;
  va_start(more, options);
  for (int i = 1; i < streams; ++i) {
    streamList.push_back(va_arg(more, PAVISTREAM));
    optionList.push_back(va_arg(more, LPAVICOMPRESSOPTIONS));
  }
  va_end(more);
  return AVISaveVA(name, handler, callback, streams, streamList.data(), optionList.data());
}
