// The picture viewer: the finished picture in a resizable window of its own, at its real size
// with scroll bars or fitted to the window, with picture buttons in its caption for fitting, the
// full-screen view, cropping, and the sound note or movie (record, play, stop). It keeps the
// settings and raw frame the picture was made with, so that Apply puts them back.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "viewer/picture_viewer_site.h"
#include "win/user.h"

namespace fotrix {

class PictureViewer : private wave::WaveRecorderListener {
 public:
  enum Mode : int { kStill = 0, kStillWithSound = 1, kMovie = 2 };
  // Posted to the viewer's window: the recording ended, the note stopped playing, a recording tick.
  static constexpr UINT kRecordingEnded = 0x400;
  static constexpr UINT kSoundEnded = 0x401;
  static constexpr UINT kRecordingTick = 0x402;
  static constexpr DWORD kRecordingLimitMs = 3600000;
  static constexpr int kSmallestCrop = 8;
  static constexpr int kHandleSize = 8;
  static constexpr int kSmallestClientWidth = 64, kSmallestClientHeight = 48;
  static constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
  static constexpr DWORD kExStyle = WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE;
  // The control module's pictures of the caption buttons, its icon and its crop cursor.
  static constexpr int kFitOnBitmap = 136, kFitOffBitmap = 137, kFullScreenBitmap = 135;
  static constexpr int kCropOnBitmap = 284, kCropOffBitmap = 283, kStopBitmap = 1002;
  static constexpr int kPlayingBitmap = 262, kPlayBitmap = 263;
  static constexpr int kRecordBitmap = 266, kRecordingBitmaps[2] = {267, 268};
  static constexpr int kIconId = 247, kCropCursorId = 253;

  enum Button : int { kFit, kFullScreen, kCrop, kStop, kPlay, kRecord, kButtonCount };
  enum Handle : int { kNoHandle, kTop, kBottom, kLeft, kRight, kTopLeft, kBottomRight, kTopRight, kBottomLeft };

  explicit PictureViewer(int mode);
  ~PictureViewer() override;
  PictureViewer(const PictureViewer&) = delete;
  PictureViewer& operator=(const PictureViewer&) = delete;

  // Makes the (hidden) window, owned by the control's window, and in movie mode the movie window.
  bool Create(PictureViewerSite& site, HINSTANCE module);
  // True when the mode changed.
  bool SetMode(int mode);
  void RefreshRawData();
  // Shows the control's current picture with its settings, sound note and movie.
  void Refresh();
  void RefreshMovie(bool reload);
  // Puts the viewer's picture, raw frame and settings back into the control.
  void Apply();

  // Whether the picture shown has been saved since it was made: the control clears the mark
  // when it processes a new picture and sets it when it saves one, and asks before a picture
  // that is not marked would be lost.
  bool picture_saved() const { return picture_saved_; }
  void set_picture_saved(bool saved) { picture_saved_ = saved; }

  // Where viewers were last left, shared by the viewers of one UI frame: a viewer made again
  // opens there. A new UI frame forgets it, and viewers open at the screen's top-left corner.
  static RECT LastPlacement();
  static void ForgetPlacement();

  HWND window() const { return window_; }
  HWND movie_window() const { return movie_window_; }
  int mode() const { return mode_; }
  bool fit() const { return fit_; }
  bool crop_mode() const { return crop_mode_; }
  bool playing() const { return playing_; }
  // Whether it shows a bitmap picture (what a still is; a movie's picture may be none).
  bool ShowsBitmap() const;
  bool recording() const { return recording_.load(); }
  const RECT& crop() const { return crop_; }
  const ViewerSettings& settings() const { return settings_; }
  // The caption buttons shown now (window coordinates); an empty rectangle for one not shown.
  std::array<RECT, kButtonCount> Buttons() const;
  // The handle under a client point inside the crop rectangle (kNoHandle elsewhere).
  Handle HandleAt(POINT point) const;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  LRESULT Message(UINT message, WPARAM wparam, LPARAM lparam);
  void OnRecordingFinished(wave::WaveRecorder* recorder) override;
  void OnRecordingTick(wave::WaveRecorder* recorder) override;

  SIZE PictureSize() const { return SIZE{settings_.width, settings_.height}; }
  SIZE WindowSizeFor(int client_width, int client_height) const;
  void SizeToPicture();
  void SetScrollBars();
  void OnScroll(int bar, WPARAM wparam);
  void Paint();
  void PaintCaptionButtons();
  bool ClickCaption(POINT window_point);
  void Play(bool on);
  void ToggleRecording();
  void ToggleFit();
  // Moves the window onto its own rectangle, so that it lays itself out again.
  void Relayout();
  void RedrawCaption();
  bool HasNoteOrMovie() const;
  void TakeSoundAndMovie();
  void RememberPlacement();

  // Crop mode.
  void EnterCropMode();
  void Crop();
  void OnCropMouseMove(POINT point, bool button_down);
  void OnCropButtonDown(POINT point);
  void OnCropButtonUp();
  std::array<RECT, 9> HandleRects() const;

  PictureViewerSite* site_ = nullptr;
  HINSTANCE module_ = nullptr;
  HWND window_ = nullptr;
  HWND movie_window_ = nullptr;
  int mode_;
  ViewerSettings settings_;
  std::vector<std::uint8_t> raw_data_;
  IPictureDisp* picture_ = nullptr;
  std::shared_ptr<TempFile> note_;
  std::shared_ptr<TempFile> movie_;

  bool fit_ = false;
  std::atomic<bool> recording_{false};
  bool blink_ = false;
  bool playing_ = false;
  bool crop_mode_ = false;
  bool sizing_ = false;
  bool moving_ = false;
  bool close_pressed_ = false;
  bool applying_ = false;
  bool picture_saved_ = false;
  bool setting_bars_ = false;
  RECT crop_{};
  Handle handle_ = kNoHandle;
  POINT last_point_{};
  SIZE client_{};
};

}  // namespace fotrix
