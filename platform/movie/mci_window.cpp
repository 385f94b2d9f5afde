// The MCI movie window: an AVI file's pictures on a window and its sound through waveOut, both
// timed by the layer's clock.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "norv/clock.h"
#include "win/gdi.h"
#include "win/gdi_window.h"
#include "win/mmsystem.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/vfw.h"

namespace {

constexpr char kClassName[] = "MCIWndClass";
constexpr UINT_PTR kFrameTimer = 1;

// One window's movie. Open loads the first picture and the whole sound, Play starts the clock and
// the sound, and Tick, driven by the window's timer, picks the frame that is due and ends the
// playback.
class MovieWindow {
 public:
  MovieWindow(HWND window, HWND parent, DWORD style) : window_(window), parent_(parent), style_(style) {}
  ~MovieWindow() {
    // Playback stops before the movie is closed, because the sound device is still reading from
    // sound_. The parent gets no notice of this stop.
    StopPlaying(false);
    Close();
  }

  // Replaces the current movie and returns 0 or an MCI error. The old movie is gone even when the
  // new one does not open.
  LRESULT Open(const char* name) {
    StopPlaying(false);
    Close();
    if (name == nullptr) return MCIERR_FILE_NOT_FOUND;
    if (AVIFileOpenA(&file_, name, OF_READ, nullptr) != AVIERR_OK) {
      file_ = nullptr;
      return MCIERR_FILE_NOT_FOUND;
    }
    if (AVIFileGetStream(file_, &video_, streamtypeVIDEO, 0) == AVIERR_OK) {
      AVISTREAMINFOA info{};
      AVIStreamInfoA(video_, &info, sizeof info);
      // Rate over scale is frames per second: 30000 / 1001 is about 29.97. A rate of 0 marks
      // timing that cannot be used.
      frame_rate_ = info.dwScale != 0 ? double(info.dwRate) / double(info.dwScale) : 0.0;
      first_frame_ = AVIStreamStart(video_);
      frame_count_ = AVIStreamLength(video_);
      frames_ = AVIStreamGetFrameOpen(video_, nullptr);
      width_ = info.rcFrame.right - info.rcFrame.left;
      height_ = info.rcFrame.bottom - info.rcFrame.top;
    } else {
      video_ = nullptr;
    }
    if (AVIFileGetStream(file_, &audio_, streamtypeAUDIO, 0) == AVIERR_OK) {
      ReadSound();
    } else {
      audio_ = nullptr;
    }
    // Either pictures or sound is enough. A video stream with no frame reader counts as no
    // pictures.
    if ((video_ == nullptr || frames_ == nullptr) && sound_.empty()) {
      Close();
      return MCIERR_INVALID_FILE;
    }
    // Puts the first picture in the window before playback starts.
    if (frames_ != nullptr) ShowFrame(first_frame_);
    if ((style_ & MCIWNDF_NOAUTOSIZEWINDOW) == 0 && width_ > 0 && height_ > 0) {
      RECT frame{0, 0, width_, height_};
      // The movie's size is meant for the client area, so the borders the window's styles call for
      // are added around it.
      AdjustWindowRectEx(&frame, DWORD(GetWindowLongA(window_, GWL_STYLE)), FALSE,
                         DWORD(GetWindowLongA(window_, GWL_EXSTYLE)));
      SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(window_, nullptr, FALSE);
    return 0;
  }

  // An open that fails leaves file_ null, so a file here means there is something to play.
  bool CanPlay() const { return file_ != nullptr; }

  // Starts from the beginning, as the starting time is set anew and no position is kept. Playing a
  // movie that is already playing does nothing and succeeds.
  LRESULT Play() {
    if (!CanPlay()) return MCIERR_UNSUPPORTED_FUNCTION;
    if (playing_) return 0;
    started_ns_ = norv::clock::now_ns();
    // Sound is optional: if the device cannot be opened or refuses the buffer, the pictures run
    // without it.
    if (!sound_.empty() &&
        waveOutOpen(&wave_, WAVE_MAPPER, reinterpret_cast<const WAVEFORMATEX*>(sound_format_.data()), 0, 0,
                    CALLBACK_NULL) == MMSYSERR_NOERROR) {
      header_ = WAVEHDR{};
      header_.lpData = reinterpret_cast<LPSTR>(sound_.data());
      header_.dwBufferLength = DWORD(sound_.size());
      if (waveOutPrepareHeader(wave_, &header_, sizeof header_) != MMSYSERR_NOERROR ||
          waveOutWrite(wave_, &header_, sizeof header_) != MMSYSERR_NOERROR)
        CloseSound();
    }
    // One tick per frame: 25 frames a second give 40 ms. Very fast or slow rates are held between
    // 1 ms and 1 s, and a movie without a rate is checked every 20 ms.
    const UINT interval = frame_rate_ > 0 ? UINT(std::clamp(1000.0 / frame_rate_, 1.0, 1000.0)) : 20;
    SetTimer(window_, kFrameTimer, interval, nullptr);
    // Set before the parent is told, since the parent may answer at once with a stop, which would
    // be ignored if the movie did not count as playing yet.
    playing_ = true;
    Notify(MCI_MODE_PLAY);
    return 0;
  }

  // The frame follows from the elapsed time, not from the number of ticks, so late ticks skip
  // frames instead of slowing the movie. At 25 frames a second, 1.5 seconds in gives first_frame_
  // + 37.
  void Tick() {
    if (!playing_) return;
    const double seconds = double(norv::clock::now_ns() - started_ns_) / 1e9;
    // Without pictures or a usable rate there is nothing to wait for, and the sound alone decides
    // when the movie ends.
    const bool pictures_done = frames_ == nullptr || frame_rate_ <= 0 || seconds * frame_rate_ >= double(frame_count_);
    if (!pictures_done) {
      const LONG frame = first_frame_ + LONG(seconds * frame_rate_);
      if (frame != shown_frame_) {
        ShowFrame(frame);
        InvalidateRect(window_, nullptr, FALSE);
      }
    }
    // The movie ends when its pictures have been shown and its sound has been played out.
    const bool sound_done = wave_ == nullptr || (header_.dwFlags & WHDR_DONE) != 0;
    if (pictures_done && sound_done) StopPlaying(true);
  }

  // Does nothing when nothing is playing, so a repeated stop sends no second notice. The last
  // picture stays in the window.
  void StopPlaying(bool notify) {
    if (!playing_) return;
    KillTimer(window_, kFrameTimer);
    CloseSound();
    playing_ = false;
    if (notify) Notify(MCI_MODE_STOP);
  }

  void Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    RECT client{};
    GetClientRect(window_, &client);
    if (!picture_.empty()) {
      // picture_ holds a packed picture, with the pixels starting at bits_offset_. The height's
      // sign stays in the header, where it gives the row order.
      const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(picture_.data());
      StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, header->biWidth, std::abs(header->biHeight),
                    picture_.data() + bits_offset_, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS,
                    SRCCOPY);
    } else {
      FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    EndPaint(window_, &paint);
  }

 private:
  // Loads the whole audio stream into sound_. Every early return leaves sound_ empty, which Open
  // and Play take as "no sound".
  void ReadSound() {
    LONG format_size = 0;
    if (AVIStreamReadFormat(audio_, AVIStreamStart(audio_), nullptr, &format_size) != AVIERR_OK ||
        format_size < 16)  // the PCM fields
      return;
    // A plain PCM format may be 16 bytes, shorter than WAVEFORMATEX. The buffer is filled up with
    // zeros so the structure can be read in full.
    sound_format_.assign(std::size_t(std::max<LONG>(format_size, LONG(sizeof(WAVEFORMATEX)))), 0);
    if (AVIStreamReadFormat(audio_, AVIStreamStart(audio_), sound_format_.data(), &format_size) != AVIERR_OK) return;
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(sound_format_.data());
    if (format->wFormatTag != WAVE_FORMAT_PCM || format->nBlockAlign == 0) return;
    LONG bytes = 0, samples = 0;
    const LONG start = AVIStreamStart(audio_), length = AVIStreamLength(audio_);
    // Called without a buffer to learn how many bytes the whole stream takes.
    if (length <= 0 || AVIStreamRead(audio_, start, length, nullptr, 0, &bytes, &samples) != AVIERR_OK || bytes <= 0)
      return;
    std::vector<std::uint8_t> sound(std::size_t(bytes), 0);
    if (AVIStreamRead(audio_, start, length, sound.data(), bytes, &bytes, &samples) != AVIERR_OK) return;
    // Cuts off an incomplete last block: 1003 bytes with 4-byte blocks become 1000.
    sound.resize(std::size_t(bytes) - std::size_t(bytes) % format->nBlockAlign);
    sound_ = std::move(sound);
  }

  // Keeps a copy of the frame, because the reader's picture is good only until the next one is
  // fetched while Paint may come at any time. If the frame cannot be read, the earlier picture
  // stays.
  void ShowFrame(LONG frame) {
    const auto* header = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames_, frame));
    if (header == nullptr) return;
    // A biClrUsed of 0 means the full table: 256 colours at 8 bits, none above 8. With a 40-byte
    // header the pixels then start at 40 + 1024 = 1064.
    const std::size_t colours =
        header->biClrUsed != 0 ? header->biClrUsed : (header->biBitCount <= 8 ? std::size_t(1) << header->biBitCount : 0);
    bits_offset_ = header->biSize + colours * sizeof(RGBQUAD);
    const std::size_t stride = ((std::size_t(header->biWidth) * header->biBitCount + 31) / 32) * 4;
    const std::size_t total = bits_offset_ + stride * std::size_t(std::abs(header->biHeight));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(header);
    picture_.assign(bytes, bytes + total);
    shown_frame_ = frame;
  }

  void CloseSound() {
    if (wave_ == nullptr) return;
    // The reset makes the device hand back the buffer. A header that is still queued cannot be
    // unprepared, and the device cannot be closed while it holds one.
    waveOutReset(wave_);
    waveOutUnprepareHeader(wave_, &header_, sizeof header_);
    waveOutClose(wave_);
    wave_ = nullptr;
  }

  // Releases from the inside out: the frame reader, the streams, then the file. Playback must be
  // stopped beforehand, since sound_ is emptied here.
  void Close() {
    if (frames_ != nullptr) AVIStreamGetFrameClose(frames_);
    if (video_ != nullptr) AVIStreamRelease(video_);
    if (audio_ != nullptr) AVIStreamRelease(audio_);
    if (file_ != nullptr) AVIFileRelease(file_);
    frames_ = nullptr, video_ = nullptr, audio_ = nullptr, file_ = nullptr;
    sound_.clear();
    picture_.clear();
    // -1 matches no frame of a movie that starts at 0, so the next picture counts as new.
    frame_count_ = 0, shown_frame_ = -1, frame_rate_ = 0;
  }

  // SendMessageA returns after the parent has handled the notice, and the parent may call back
  // into this window meanwhile. The callers therefore update playing_ first.
  void Notify(LONG mode) {
    if ((style_ & MCIWNDF_NOTIFYMODE) != 0 && parent_ != nullptr)
      SendMessageA(parent_, MCIWNDM_NOTIFYMODE, reinterpret_cast<WPARAM>(window_), mode);
  }

  HWND window_;
  HWND parent_;
  // MCI's own flags, the low 16 bits of the style given to MCIWndCreateA.
  DWORD style_;
  PAVIFILE file_ = nullptr;
  PAVISTREAM video_ = nullptr;
  PAVISTREAM audio_ = nullptr;
  PGETFRAME frames_ = nullptr;
  double frame_rate_ = 0;
  LONG first_frame_ = 0, frame_count_ = 0, shown_frame_ = -1;
  LONG width_ = 0, height_ = 0;
  std::vector<std::uint8_t> picture_;
  std::size_t bits_offset_ = 0;
  std::vector<std::uint8_t> sound_format_;
  std::vector<std::uint8_t> sound_;
  HWAVEOUT wave_ = nullptr;
  // The device refers to this header while the sound plays, so it is a member and not a local of
  // Play.
  WAVEHDR header_{};
  bool playing_ = false;
  std::int64_t started_ns_ = 0;
};

// Null before WM_NCCREATE has stored the movie and after WM_NCDESTROY has taken it away.
MovieWindow* MovieOf(HWND window) { return reinterpret_cast<MovieWindow*>(GetWindowLongPtrA(window, GWL_USERDATA)); }

LRESULT CALLBACK MovieWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  MovieWindow* movie = MovieOf(window);
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      const DWORD style = DWORD(reinterpret_cast<std::uintptr_t>(create->lpCreateParams));
      HWND parent = create->hwndParent;
      SetWindowLongPtrA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(new MovieWindow(window, parent, style)));
      return DefWindowProcA(window, message, wparam, lparam);
    }
    case WM_NCDESTROY:
      // Cleared before the delete, so a message arriving during the destructor does not reach a
      // half-destroyed movie.
      SetWindowLongPtrA(window, GWL_USERDATA, 0);
      delete movie;
      return DefWindowProcA(window, message, wparam, lparam);
    default: break;
  }
  // Windows can send messages before WM_NCCREATE, when there is no movie yet.
  if (movie == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  switch (message) {
    case MCIWNDM_OPEN: return movie->Open(reinterpret_cast<const char*>(lparam));
    case MCIWNDM_CAN_PLAY: return movie->CanPlay() ? 1 : 0;
    case MCIWNDM_REALIZE: return 0;
    case MCI_PLAY: return movie->Play();
    case MCI_STOP: movie->StopPlaying(true); return 0;
    case WM_TIMER:
      if (wparam == kFrameTimer) movie->Tick();
      return 0;
    case WM_PAINT: movie->Paint(); return 0;
    // Claims the background is erased. Paint covers the whole client area, and erasing first would
    // flicker on every frame.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

HWND MCIWndCreateA(HWND parent, HINSTANCE instance, DWORD style, LPCSTR file) {
  WNDCLASSA window_class{};
  // The class is registered by the first call; later calls find it and go straight to making the
  // window.
  if (!GetClassInfoA(nullptr, kClassName, &window_class)) {
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = &MovieWindowProc;
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.lpszClassName = kClassName;
    if (RegisterClassA(&window_class) == 0) return nullptr;
  }
  // The window styles are the low word's neighbours: MCI's own flags sit in the low 16 bits.
  const DWORD window_style = (style & 0xFFFF0000u) | (parent != nullptr && (style & WS_POPUP) == 0 ? WS_CHILD : 0);
  // Created with no size; opening a movie gives it one unless MCIWNDF_NOAUTOSIZEWINDOW is set.
  // MCI's flags travel as the creation parameter, where WM_NCCREATE picks them up.
  HWND window = CreateWindowExA(0, kClassName, "", window_style, 0, 0, 0, 0, parent, nullptr, instance,
                                reinterpret_cast<void*>(std::uintptr_t(style & 0xFFFFu)));
  if (window == nullptr) return nullptr;
  // A file that does not open leaves the window without a movie, as an open that fails later.
  if (file != nullptr) SendMessageA(window, MCIWNDM_OPEN, 0, reinterpret_cast<LPARAM>(file));
  return window;
}
