// The control's movies and sound notes: pictures (or preview frames) collected into an AVI movie
// in the temporary folder through the picture library, its frame rate fixed when the recording
// ends (real time, or 30 frames a second), and a sound note recorded beside it or alone. Movie and
// note stay in temporary files until they are saved; the last holder of a file deletes it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ctlkit/com_ref.h"
#include "files/temp_file.h"
#include "pixvert/format.h"
#include "sound/sound_note_devices.h"

namespace fotrix {

// What the control shows of a recording.
class MovieHost {
 public:
  virtual ~MovieHost() = default;
  virtual void RaiseError(HRESULT code, const std::string& text) = 0;
  // A frame was added: the count for the UI frame's movie display and the status text.
  virtual void FramesRecorded(int count, const std::string& status) = 0;
  // The movie is complete: the panel offers its picture commands.
  virtual void RecordingFinished() = 0;
};

// The temporary files' names and the status text ("%d" takes the frame count).
struct MovieTexts {
  std::string movie_name = "FtxMovie.avi";
  std::string sound_name = "FtxSound.wav";
  std::string frames_status = "Movie frames: %d";
};

using SoundListener = wave::WaveRecorderListener;

class MovieRecording {
 public:
  static constexpr int kDefaultFrames = 30;
  MovieRecording(MovieHost& host, MovieTexts texts) : host_(host), texts_(std::move(texts)) {}
  ~MovieRecording();
  MovieRecording(const MovieRecording&) = delete;
  MovieRecording& operator=(const MovieRecording&) = delete;

  // A new movie file (unique in the temporary folder) and the AVI format to write it; the
  // error "Can't Create Object" is raised and E_FAIL answered when either cannot be made.
  HRESULT CreateMovie();
  // At the first picture of a ready movie: the clocks start, and the sound note when it is on.
  void StartMovieClock();
  // Appends a picture (a 40-byte header and 24-bit rows) as the next frame; E_FAIL unless
  // recording, else the library's answer.
  HRESULT AddMovieFrame(std::span<const std::uint8_t> dib);
  HRESULT AddMovieFrame(IPixvertImage2* picture);
  // Ends the recording: the note stops, and the movie's rate is fixed from the clocks (frames
  // over whole seconds in real time, else 30 a second; 30 a second under one second, answered
  // E_FAIL). S_OK when nothing was recorded.
  HRESULT FinishRecording();
  HRESULT SetMovieRate(int frames, int seconds);
  // Lets the movie format go (a new sequence makes a new one).
  void ReleaseMovieFormat() {
    format_.reset();
    movie_ready_ = false;
  }

  void SetMovieFile(std::shared_ptr<TempFile> file) { movie_file_ = std::move(file); }
  // A null file also turns the note off.
  void SetSoundFile(std::shared_ptr<TempFile> file);
  const std::shared_ptr<TempFile>& movie_file() const { return movie_file_; }
  const std::shared_ptr<TempFile>& sound_file() const { return sound_file_; }

  // Armed, a snap records a note with its movie or picture. Disarming stops the note and lets
  // its file go.
  void SetSoundArmed(bool on);
  // A new note file for the next snap; E_FAIL unless armed or when no file can be named.
  HRESULT PrepareSound(SoundListener* listener, DWORD limit_ms);
  // Records a note at once into a new file, which is returned (null without a recorder).
  std::shared_ptr<TempFile> RecordSoundNote(SoundListener* listener, DWORD limit_ms);
  bool IsSoundBusy() const { return renderer_.busy(); }
  bool StartSoundFile(const TempFile& file, HWND window, UINT message);
  // The viewer's record and stop buttons: whether a note is being recorded now (with a snap or
  // at once), ending it (its file stays), and ending the note that plays.
  bool SoundNoteRecording() const { return recorder_ && recorder_->busy(); }
  void StopSoundNote() {
    StopRecorder();
    sound_recording_ = false;
  }
  void StopPlaying() { renderer_.Stop(); }
  bool SetSoundVolume(std::uint8_t volume) { return renderer_.SetVolume(volume) != 0; }

  void SetRealTimeRate(bool on) { real_time_ = on; }
  bool movie_ready() const { return movie_ready_; }
  bool recording() const { return recording_; }
  bool timing_started() const { return timing_started_; }
  bool sound_on() const { return sound_on_; }
  bool sound_recording() const { return sound_recording_; }
  int frame_count() const { return frame_count_; }
  int rate_frames() const { return rate_frames_; }
  int rate_seconds() const { return rate_seconds_; }

 private:
  void StopRecorder();

  MovieHost& host_;
  MovieTexts texts_;
  ctlkit::ComRef<IPixvertFormat4> format_;
  std::shared_ptr<TempFile> movie_file_, sound_file_;
  bool movie_ready_ = false, recording_ = false, timing_started_ = false;
  int frame_count_ = 0;
  DWORD movie_start_ = 0, movie_stop_ = 0, sound_start_ = 0, sound_stop_ = 0;
  int rate_frames_ = kDefaultFrames, rate_seconds_ = 1;
  bool real_time_ = false;
  bool sound_armed_ = false, sound_on_ = false, sound_recording_ = false;
  SoundListener* listener_ = nullptr;
  DWORD limit_ms_ = 0;
  std::unique_ptr<WaveRecorder> recorder_;
  WaveRenderer renderer_;
};

}  // namespace fotrix
