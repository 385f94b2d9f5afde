// Whole movies: copied frame by frame, recompressed with the options the user chooses, and
// given a sound track from a WAVE file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "norv/riff_wave.h"
#include "norv/whole_file.h"
#include "pixvert/formats/avi/avi_format.h"
#include "win/file.h"
#include "win/kernel.h"
#include "win/user.h"

namespace pixvert {
namespace {

// Writes whole movies through Video for Windows in two ways, neither of which accepts one name for
// both source and destination. CopyMovie decodes the video frames and writes them uncompressed,
// and carries over the first audio stream if there is one. WriteMovieEx lets the user pick a
// compressor, saves the video with it and then has add_sound_track add the audio that read_wave
// took from a WAVE file. Both first close the object's own open movie when it is one of the two
// files.
bool names_usable(const char* destination, const char* source) {
  if (destination == nullptr || source == nullptr || *destination == '\0' || *source == '\0') return false;
  // Windows names: the same file whatever the letters' case.
  const std::string_view a(destination);
  const std::string_view b(source);
  // Lengths are compared as well, so "a.avi" and "a.avi2" differ, while "A.AVI" and "a.avi" count
  // as the same. Only the letters A to Z are folded.
  return !std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
  });
}

// The save's progress callback reaches the sink through these; one recompression at a time.
std::mutex g_recompressing;
// The save callback receives nothing but a percentage, so it has to find the sink through a
// global. The sink is set only around AVISaveA, under the mutex, and is null otherwise.
IFotrixProgress* g_progressSink = nullptr;
ProgressInfo g_progressRecord{};

BOOL report_progress(int percent) {
  if (g_progressSink != nullptr) {
    g_progressRecord.rowsDone = percent;
    g_progressSink->UpdateProgress(&g_progressRecord);
  }
  return FALSE;  // the save always goes on
}

struct WaveSound {
  WAVEFORMATEX format{};
  std::vector<std::uint8_t> data;
};

// A WAVE file: its format chunk (at most the 18 bytes of the wave format) and its data. Chunks
// between the two are stepped over inside the file's bounds.
HRESULT read_wave(const char* name, WaveSound& sound) {
  // Sizes in the movie are 32-bit signed numbers.
  const std::optional<std::vector<std::uint8_t>> file = norv::read_whole_file(name, 0x7FFFFFFE);
  if (!file) return E_INVALIDARG;
  const std::vector<std::uint8_t>& bytes = *file;
  std::optional<norv::riff::WaveChunkReader> chunks = norv::riff::WaveChunkReader::open(bytes);
  if (!chunks) return E_FAIL;
  // The format comes first and is plain PCM; every chunk after it lies wholly inside the file.
  const std::optional<norv::riff::WaveChunk> format = chunks->next();
  if (!format || !format->is("fmt ")) return E_FAIL;
  const std::uint32_t formatSize = format->size;
  // 16 bytes is the format without cbSize and 18 with it; a 40-byte extensible format is refused.
  // The remaining length is found by subtraction, so a huge size cannot wrap a sum past the check.
  if (formatSize < 16 || formatSize > sizeof(WAVEFORMATEX) || bytes.size() - format->body() < formatSize) return E_FAIL;
  std::memcpy(&sound.format, bytes.data() + format->body(), formatSize);
  sound.format.cbSize = 0;
  while (const std::optional<norv::riff::WaveChunk> chunk = chunks->next()) {
    if (bytes.size() - chunk->body() < chunk->size) return E_FAIL;
    if (chunk->is("data")) {
      sound.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(chunk->body()),
                        bytes.begin() + static_cast<std::ptrdiff_t>(chunk->body() + chunk->size));
      // add_sound_track divides by nBlockAlign, so a zero is refused here.
      return sound.format.nBlockAlign != 0 ? S_OK : E_FAIL;
    }
  }
  return E_FAIL;
}

// Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, which round up to 4
// units, or 16 bytes.
std::size_t dib_stride(LONG width, WORD bitCount) { return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4; }

}  // namespace

HRESULT AviFormat::add_sound_track(const char* movie, const char* soundName) {
  // The sound is read before the movie is opened, so a bad WAVE file leaves the movie untouched.
  WaveSound sound;
  const HRESULT readResult = read_wave(soundName, sound);
  if (FAILED(readResult)) return readResult;
  PAVIFILE file = nullptr;
  if (AVIFileOpenA(&file, movie, OF_WRITE, nullptr) != AVIERR_OK) return E_INVALIDARG;
  AVISTREAMINFOA info{};
  info.fccType = streamtypeAUDIO;
  info.dwSampleSize = sound.format.nBlockAlign;
  // Rate over scale is the number of blocks a second: 16-bit stereo at 44100 Hz has 176400 bytes a
  // second in blocks of 4, which gives 44100. The length is counted in the same blocks.
  info.dwRate = sound.format.nAvgBytesPerSec;
  info.dwScale = sound.format.nBlockAlign;
  info.dwLength = static_cast<DWORD>(sound.data.size() / sound.format.nBlockAlign);
  PAVISTREAM stream = nullptr;
  HRESULT result = AVIFileCreateStreamA(file, &stream, &info);
  if (result == AVIERR_OK) result = AVIStreamSetFormat(stream, 0, &sound.format, sizeof sound.format);
  if (result == AVIERR_OK) {
    result = AVIStreamWrite(stream, 0, static_cast<LONG>(info.dwLength), sound.data.data(),
                            static_cast<LONG>(sound.data.size()), AVIIF_KEYFRAME, nullptr, nullptr);
  }
  AVIStreamRelease(stream);
  AVIFileRelease(file);
  return result;
}

HRESULT AviFormat::CopyMovie(const char* destination, const char* source) {
  if (!names_usable(destination, source)) return E_INVALIDARG;
  for (const char* name : {destination, source}) {
    if (is_open_as(name)) close_movie();
  }
  PAVIFILE input = nullptr;
  if (AVIFileOpenA(&input, source, OF_READ, nullptr) != AVIERR_OK) return E_INVALIDARG;
  PAVISTREAM video = nullptr;
  PAVISTREAM audio = nullptr;
  PGETFRAME reader = nullptr;
  PAVIFILE output = nullptr;
  PAVISTREAM videoOut = nullptr;
  PAVISTREAM audioOut = nullptr;
  AVISTREAMINFOA videoInfo{};
  AVISTREAMINFOA audioInfo{};
  std::vector<std::uint8_t> audioFormat;
  HRESULT result = S_OK;
  const BITMAPINFOHEADER* first = nullptr;
  // The first failure ends this chain, and no output file is created after it. A movie with no
  // audio stream is no failure: audio stays null and the later audio steps are skipped.
  if (AVIFileGetStream(input, &video, streamtypeVIDEO, 0) != AVIERR_OK ||
      AVIStreamInfoA(video, &videoInfo, sizeof videoInfo) != AVIERR_OK) {
    result = E_FAIL;
  } else if (AVIFileGetStream(input, &audio, streamtypeAUDIO, 0) == AVIERR_OK &&
             AVIStreamInfoA(audio, &audioInfo, sizeof audioInfo) != AVIERR_OK) {
    result = E_FAIL;
  } else if ((reader = AVIStreamGetFrameOpen(video, nullptr)) == nullptr ||
             (first = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(reader, AVIStreamStart(video)))) ==
                 nullptr) {
    result = E_FAIL;
  } else if (first->biBitCount != 8 && first->biBitCount != 24 && first->biBitCount != 32) {
    result = E_FAIL;
  }
  if (SUCCEEDED(result) && audio != nullptr) {
    LONG size = 0;
    AVIStreamReadFormat(audio, 0, nullptr, &size);
    audioFormat.resize(static_cast<std::size_t>(std::max<LONG>(size, 0)));
    if (audioFormat.empty() || AVIStreamReadFormat(audio, 0, audioFormat.data(), &size) != AVIERR_OK) result = E_FAIL;
  }
  // The frames are copied uncompressed, with the colour table of 8-bit frames. The first frame
  // lives in the reader's buffer, which the next fetch may move: its format is kept here.
  const std::size_t tableSize = first != nullptr && first->biBitCount == 8 ? 1024 : 0;
  std::vector<std::uint8_t> format;
  BITMAPINFOHEADER firstHeader{};
  if (first != nullptr) {
    const auto* packed = reinterpret_cast<const std::uint8_t*>(first);
    format.assign(packed, packed + sizeof(BITMAPINFOHEADER) + tableSize);
    firstHeader = *first;
    first = nullptr;
  }
  const WORD bitCount = firstHeader.biBitCount;
  if (SUCCEEDED(result)) {
    if (AVIFileOpenA(&output, destination, OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK) {
      output = nullptr;
      result = E_INVALIDARG;
    }
  }
  if (SUCCEEDED(result)) {
    // The copy keeps the source's rate and scale, and so its speed. The handler is cleared because
    // the frames go out uncompressed, and the length starts at 0 and grows as frames are written.
    AVISTREAMINFOA created = videoInfo;
    created.fccHandler = 0;
    created.dwLength = 0;
    reinterpret_cast<BITMAPINFOHEADER*>(format.data())->biCompression = BI_RGB;
    if (AVIFileCreateStreamA(output, &videoOut, &created) != AVIERR_OK ||
        AVIStreamSetFormat(videoOut, 0, format.data(), static_cast<LONG>(format.size())) != AVIERR_OK) {
      result = E_FAIL;
    }
    if (SUCCEEDED(result) && audio != nullptr &&
        (AVIFileCreateStreamA(output, &audioOut, &audioInfo) != AVIERR_OK ||
         AVIStreamSetFormat(audioOut, 0, audioFormat.data(), static_cast<LONG>(audioFormat.size())) != AVIERR_OK)) {
      result = E_FAIL;
    }
  }
  if (SUCCEEDED(result)) {
    // A stream may start at a frame other than 0, while the copy is numbered from 0: with start 2,
    // source frame 5 is written as frame 3.
    const LONG start = AVIStreamStart(video);
    const LONG end = start + AVIStreamLength(video);
    for (LONG i = start; i < end && SUCCEEDED(result); ++i) {
      const auto* frame = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(reader, i));
      // Every frame must be of the first one's size and depth.
      if (frame == nullptr || frame->biWidth != firstHeader.biWidth || frame->biHeight != firstHeader.biHeight ||
          frame->biBitCount != bitCount) {
        result = E_FAIL;
        break;
      }
      const std::size_t bytes = static_cast<std::size_t>(frame->biHeight) * dib_stride(frame->biWidth, bitCount);
      const auto* bits = reinterpret_cast<const std::uint8_t*>(frame) + sizeof(BITMAPINFOHEADER) + tableSize;
      result = AVIStreamWrite(videoOut, i - start, 1, const_cast<std::uint8_t*>(bits), static_cast<LONG>(bytes),
                              AVIIF_KEYFRAME, nullptr, nullptr);
    }
  }
  if (reader != nullptr) AVIStreamGetFrameClose(reader);
  if (SUCCEEDED(result) && audio != nullptr) {
    LONG bytes = 0;
    LONG samples = 0;
    const LONG length = AVIStreamLength(audio);
    // Without a buffer this read only reports how many bytes the audio takes; the second read
    // fetches them. An audio stream with no data leaves an empty track in the copy.
    result = AVIStreamRead(audio, AVIStreamStart(audio), length, nullptr, 0, &bytes, &samples);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max<LONG>(bytes, 0)));
    if (SUCCEEDED(result) && !data.empty()) {
      result = AVIStreamRead(audio, AVIStreamStart(audio), length, data.data(), bytes, &bytes, &samples);
      if (SUCCEEDED(result)) {
        result = AVIStreamWrite(audioOut, 0, samples, data.data(), bytes, AVIIF_KEYFRAME, nullptr, nullptr);
      }
    }
  }
  // Success and failure both end here once the input is open. Streams are released before the
  // files they belong to.
  AVIStreamRelease(audioOut);
  AVIStreamRelease(videoOut);
  AVIFileRelease(output);
  AVIStreamRelease(audio);
  AVIStreamRelease(video);
  AVIFileRelease(input);
  return result;
}

HRESULT AviFormat::WriteMovie(const char* destination, const char* source, IFotrixProgress* progress) {
  return WriteMovieEx(destination, source, nullptr, progress);
}

// The order matters: a slow source has its rate raised, the video is saved, the handles are
// released, the sound is added, and only then are the rates put back. S_FALSE means the user
// cancelled the options dialog.
HRESULT AviFormat::WriteMovieEx(const char* destination, const char* source, const char* sound,
                                IFotrixProgress* progress) {
  if (destination == nullptr || source == nullptr || !names_usable(destination, source)) return E_INVALIDARG;
  for (const char* name : {destination, source}) {
    if (is_open_as(name)) close_movie();
  }
  // Movies slower than a frame a second are recompressed at one, and get their rate back after.
  LONG scale = 0;
  LONG rate = 0;
  GetFrameRate(source, &scale, &rate);
  // Rate over scale is frames a second, so a rate of 1 with a scale of 2, a frame every two
  // seconds, is slow. A scale of 0 leaves the source's rate alone.
  const bool slow = scale != 0 && rate < scale;
  // This changes the source file itself, so a return added between here and the restore at the end
  // would leave it at the wrong speed.
  if (slow) SetFileFrameRate(source, 1, 1);

  std::lock_guard guard(g_recompressing);
  PAVIFILE file = nullptr;
  HRESULT result = S_OK;
  bool accepted = false;
  if (AVIFileOpenA(&file, source, OF_READWRITE, nullptr) != AVIERR_OK) {
    file = nullptr;
    result = E_INVALIDARG;
  }
  PAVISTREAM video = nullptr;
  if (SUCCEEDED(result)) result = AVIFileGetStream(file, &video, streamtypeVIDEO, 0);
  if (SUCCEEDED(result)) {
    AVICOMPRESSOPTIONS options{};
    LPAVICOMPRESSOPTIONS chosen[1] = {&options};
    accepted = AVISaveOptions(GetDesktopWindow(), 0, 1, &video, chosen) != 0;
    if (accepted) {
      if (progress != nullptr) {
        progress->SetProgressState(1);
        progress->BeginProgress();
      }
      g_progressSink = progress;
      g_progressRecord = ProgressInfo{0, 100, 1, 1};
      result = AVISaveA(destination, nullptr, progress != nullptr ? report_progress : nullptr, 1, video, chosen[0]);
      g_progressSink = nullptr;
    } else {
      // The user chose not to write the movie: nothing is written and nothing failed.
      result = S_FALSE;
    }
  }
  AVIStreamRelease(video);
  AVIFileRelease(file);
  // S_FALSE passes SUCCEEDED, so accepted is what tells a written movie from a cancelled one. The
  // sound waits until the handles are released, and add_sound_track opens the destination itself.
  if (accepted && SUCCEEDED(result) && sound != nullptr) result = add_sound_track(destination, sound);
  if (accepted && progress != nullptr) progress->EndProgress();
  // Keeps the count past the current frame: at position 7.5 it is at least 8.
  frameCount_ = std::max<LONG>(frameCount_, static_cast<LONG>(std::floor(currentFrame_)) + 1);
  if (slow) {
    // Runs after success, failure and cancel alike, because the source's rate was changed before
    // any of them. The destination was saved at one frame a second and gets the true rate only if
    // the whole write succeeded.
    SetFileFrameRate(source, scale, rate);
    if (accepted && SUCCEEDED(result)) SetFileFrameRate(destination, scale, rate);
  }
  return result;
}

}  // namespace pixvert
