/*
 * Drives one movie and one sound note at a time through temporary files. CreateMovie readies a
 * file and a format, StartMovieClock turns that readiness into recording, AddMovieFrame saves a
 * picture as the next frame, and FinishRecording turns the measured time into a frame rate. A note
 * runs beside the movie when PrepareSound has named its file before the clocks start, while
 * RecordSoundNote starts one without a movie.
 */
#include "movie/movie_recording.h"

#include <algorithm>

#include "pixvert/ids.h"
#include "pixvert/manager.h"
#include "saving/picture_saver.h"
#include "win/com.h"
#include "win/timing.h"

namespace fotrix {

namespace {

constexpr HRESULT kCantCreateObject = HRESULT(0x800A025E);

// The picture library's format for movie files.
IPixvertFormat4* MovieFormat() {
  ctlkit::ComRef<IPixvertManager> manager;
  if (FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager4,
                              manager.put_void())) ||
      !manager)
    return nullptr;
  IPixvertFormat2* format = nullptr;
  if (FAILED(manager->GetFormatForExt2("AVI", &format))) {
    if (format != nullptr) format->Release();
    return nullptr;
  }
  return format;
}

}  // namespace

// Both devices stop before the members go, since the note's file may be deleted with its last
// holder.
MovieRecording::~MovieRecording() {
  renderer_.Stop();
  StopRecorder();
}

void MovieRecording::StopRecorder() {
  if (recorder_ && recorder_->busy()) recorder_->Stop();
}

HRESULT MovieRecording::CreateMovie() {
  // The state drops first, so a failure leaves no movie ready and AddMovieFrame refuses pictures.
  // movie_file_ keeps its earlier file when no new one could be made.
  frame_count_ = 0;
  movie_ready_ = false;
  recording_ = false;
  std::shared_ptr<TempFile> file = TempFile::InTempFolder(texts_.movie_name);
  if (file) SetMovieFile(file);
  format_.reset(file ? MovieFormat() : nullptr);
  if (!format_) {
    host_.RaiseError(kCantCreateObject, "Can't Create Object");
    return E_FAIL;
  }
  movie_ready_ = true;
  return S_OK;
}

void MovieRecording::StartMovieClock() {
  // Zeroed clocks make a part that is not started count as 0 seconds in FinishRecording, so a
  // movie without a note is measured by its own time alone.
  movie_start_ = movie_stop_ = sound_start_ = sound_stop_ = 0;
  if (movie_ready_) {
    movie_start_ = GetTickCount();
    recording_ = true;
  }
  if (sound_on_ && sound_file_) {
    sound_start_ = GetTickCount();
    if (!recorder_) recorder_ = std::make_unique<WaveRecorder>();
    sound_recording_ = SUCCEEDED(recorder_->Start(sound_file_->path(), limit_ms_, listener_));
  }
  timing_started_ = true;
}

HRESULT MovieRecording::AddMovieFrame(std::span<const std::uint8_t> dib) {
  if (!recording_) return E_FAIL;
  ctlkit::ComRef<IPixvertImage2> picture(ConvertDib(dib, 24, nullptr));
  if (!picture) return E_FAIL;
  return AddMovieFrame(picture.get());
}

HRESULT MovieRecording::AddMovieFrame(IPixvertImage2* picture) {
  if (!recording_ || !format_ || !movie_file_ || picture == nullptr) return E_FAIL;
  ++frame_count_;
  // The format counts frames from 0 and frame_count_ from 1, so the first picture goes to frame 0.
  HRESULT result = format_->SetFrame(frame_count_ - 1);
  if (SUCCEEDED(result)) result = format_->Save(movie_file_->path().c_str(), picture, 0);
  if (FAILED(result)) return result;
  // The text comes from a resource file: its "%d" is replaced, nothing else of it is read.
  std::string status = texts_.frames_status;
  if (const std::size_t at = status.find("%d"); at != std::string::npos)
    status.replace(at, 2, std::to_string(frame_count_));
  host_.FramesRecorded(frame_count_, status);
  return result;
}

HRESULT MovieRecording::SetMovieRate(int frames, int seconds) {
  // Zero or less gives no usable rate, so 30 frames in 1 second stands in and E_FAIL tells the
  // caller.
  if (frames <= 0 || seconds <= 0) {
    rate_frames_ = kDefaultFrames;
    rate_seconds_ = 1;
    return E_FAIL;
  }
  rate_frames_ = frames;
  rate_seconds_ = seconds;
  return S_OK;
}

HRESULT MovieRecording::FinishRecording() {
  if (recorder_ && recorder_->busy()) {
    recorder_->Stop();
    sound_stop_ = GetTickCount();
  }
  sound_recording_ = false;
  HRESULT result = S_OK;
  if (recording_) {
    movie_stop_ = GetTickCount();
    const int movie_seconds = int((movie_stop_ - movie_start_) / 1000);
    const int sound_seconds = int((sound_stop_ - sound_start_) / 1000);
    // Only whole seconds count: in real time, 45 frames over 3700 ms become 45 frames in 3
    // seconds.
    const int seconds = std::max(movie_seconds, sound_seconds);
    result = real_time_ ? SetMovieRate(frame_count_, seconds) : SetMovieRate(kDefaultFrames, 1);
    // Under a second the default rate holds in either mode; this call is what makes the answer
    // E_FAIL when real time is off.
    if (seconds == 0) result = SetMovieRate(0, 0);
    if (format_ && movie_file_ && frame_count_ > 0)
      format_->SetFileFrameRate(movie_file_->path().c_str(), rate_seconds_, rate_frames_);
    host_.RecordingFinished();
  }
  renderer_.Stop();
  recording_ = false;
  timing_started_ = false;
  return result;
}

void MovieRecording::SetSoundFile(std::shared_ptr<TempFile> file) {
  sound_file_ = std::move(file);
  if (!sound_file_) sound_on_ = false;
}

void MovieRecording::SetSoundArmed(bool on) {
  sound_armed_ = on;
  if (on) return;
  // The recorder stops before SetSoundFile drops the file, which may delete it.
  renderer_.Stop();
  StopRecorder();
  SetSoundFile(nullptr);
  sound_on_ = false;
  sound_recording_ = false;
}

// The recorder is not started here: StartMovieClock does that with the listener and limit kept
// below, so the listener must still be alive then.
HRESULT MovieRecording::PrepareSound(SoundListener* listener, DWORD limit_ms) {
  sound_recording_ = false;
  if (!sound_armed_) return E_FAIL;
  renderer_.Stop();
  if (!recorder_) recorder_ = std::make_unique<WaveRecorder>();
  StopRecorder();
  SetSoundFile(TempFile::InTempFolder(texts_.sound_name));
  if (!sound_file_) return E_FAIL;
  sound_on_ = true;
  listener_ = listener;
  limit_ms_ = limit_ms;
  return S_OK;
}

std::shared_ptr<TempFile> MovieRecording::RecordSoundNote(SoundListener* listener, DWORD limit_ms) {
  if (!recorder_) recorder_ = std::make_unique<WaveRecorder>();
  StopRecorder();
  SetSoundFile(TempFile::InTempFolder(texts_.sound_name));
  if (!sound_file_) return nullptr;
  if (FAILED(recorder_->Start(sound_file_->path(), limit_ms, listener))) return nullptr;
  return sound_file_;
}

bool MovieRecording::StartSoundFile(const TempFile& file, HWND window, UINT message) {
  renderer_.Stop();
  renderer_.Start(file.path(), window, message);
  return true;
}

}  // namespace fotrix
