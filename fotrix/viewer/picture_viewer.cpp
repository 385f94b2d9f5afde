/*
 * Shows the control's current picture, sound note or movie in a window with extra buttons painted
 * into its caption. The PictureViewerSite supplies the content and receives the commands; Create
 * stores it, so it comes before Refresh, which fetches the content and sizes the window. Messages
 * reach the viewer through the window's user data. Painting and clicking share the rectangles from
 * Buttons, so what is drawn is what can be hit. Recorder callbacks post messages instead of
 * painting, and the last window rectangle outlives the viewer to place the next one.
 */
#include "viewer/picture_viewer.h"

#include <algorithm>
#include <cstdlib>

#include "win/gdi.h"
#include "win/gdi_window.h"
#include "win/kernel.h"
#include "win/sysinfo.h"
#include "win/user_constants.h"
#include "win/user_icon.h"
#include "win/vfw.h"

#include "view/crop_frame.h"

namespace fotrix {
namespace {

constexpr char kClassName[] = "FotrixPictureViewer";
constexpr char kTitle[] = "Fotrix";

// Returns the picture's own bitmap handle, or null when there is no picture or it is not a bitmap.
// The picture still owns the handle: callers must not delete it, and it is good only while they
// hold the picture.
HBITMAP BitmapOf(IPictureDisp* picture) {
  if (picture == nullptr) return nullptr;
  IPicture* as_picture = nullptr;
  if (FAILED(picture->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&as_picture))) || as_picture == nullptr)
    return nullptr;
  OLE_HANDLE handle = 0;
  SHORT type = 0;
  HBITMAP bitmap = nullptr;
  // The handle comes as a 32-bit number and is widened to pointer size before it is cast.
  if (SUCCEEDED(as_picture->get_Type(&type)) && type == PICTYPE_BITMAP && SUCCEEDED(as_picture->get_Handle(&handle)))
    bitmap = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle));
  as_picture->Release();
  return bitmap;
}

// The window rectangle the last viewer was left at (empty: none since the UI frame opened). Only
// the UI thread that owns the viewers reads and writes it.
RECT g_placement{};

// The right and bottom edges are outside, so of two buttons at 100 to 116 and 116 to 132 a click
// at 116 hits the second alone. An empty rectangle contains no point.
bool Inside(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

}  // namespace

PictureViewer::PictureViewer(int mode) : mode_(mode) {}

PictureViewer::~PictureViewer() {
  // Sound and recording end while the note still exists, and the listener is taken away so that
  // the recorder has no pointer to a deleted viewer.
  if (site_ != nullptr) {
    if (playing_) site_->StopSound();
    if (recording_.load()) site_->StopRecording();
    site_->SetRecordingListener(nullptr);
  }
  // The movie window may still have the file open, so it closes before the movie object is let go.
  if (movie_window_ != nullptr && IsWindow(movie_window_)) SendMessageA(movie_window_, WM_CLOSE, 0, 0);
  movie_.reset();
  raw_data_.clear();
  if (picture_ != nullptr) picture_->Release();
  note_.reset();
  if (window_ != nullptr) {
    // With the user data cleared, messages sent by DestroyWindow get the default handling and do
    // not reach a half-destroyed viewer.
    SetWindowLongPtrA(window_, GWL_USERDATA, 0);
    DestroyWindow(window_);
  }
  // The class's procedure lives in the control's library, which may be unloaded after the
  // viewer has gone (refused while another viewer still has a window of it).
  if (module_ != nullptr) UnregisterClassA(kClassName, module_);
}

// On failure false is returned with the site already stored; the destructor copes with a viewer
// that got no window.
bool PictureViewer::Create(PictureViewerSite& site, HINSTANCE module) {
  site_ = &site;
  module_ = module;
  raw_data_ = site.RawData();
  settings_ = site.CurrentSettings();
  WNDCLASSA known{};
  // A class left registered by another open viewer of the same module is used as it is.
  if (!GetClassInfoA(module, kClassName, &known)) {
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    window_class.lpfnWndProc = &PictureViewer::WindowProc;
    window_class.hInstance = module;
    window_class.hIcon = LoadIconA(module, MAKEINTRESOURCEA(kIconId));
    window_class.hIconSm = window_class.hIcon;
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    window_class.lpszClassName = kClassName;
    if (RegisterClassExA(&window_class) == 0) return false;
  }
  // Created with no size, since Refresh sizes it to the picture. The place is that of the last
  // viewer, or 0, 0 after ForgetPlacement.
  window_ = CreateWindowExA(kExStyle, kClassName, kTitle, kStyle, g_placement.left, g_placement.top, 0, 0,
                            site.ControlWindow(), nullptr, module, nullptr);
  if (window_ == nullptr) return false;
  // Stored after creation, so the messages sent by CreateWindowExA get the default handling. The
  // user data has to be set before the movie window is made, because that child reports to this
  // window.
  SetWindowLongPtrA(window_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (mode_ == kMovie) {
    // MCIWNDF_NOTIFYMODE makes the child send MCIWNDM_NOTIFYMODE, by which Message learns that a
    // movie has stopped. The child starts hidden and Play shows it. If it cannot be made, the
    // viewer still opens.
    movie_window_ = MCIWndCreateA(window_, module,
                                  WS_CHILD | MCIWNDF_NOOPEN | MCIWNDF_NOTIFYMODE | MCIWNDF_NOMENU | MCIWNDF_NOPLAYBAR,
                                  nullptr);
    if (movie_window_ != nullptr) SendMessageA(movie_window_, MCIWNDM_REALIZE, 0, 0);
  }
  return true;
}

RECT PictureViewer::LastPlacement() { return g_placement; }

void PictureViewer::ForgetPlacement() { g_placement = RECT{}; }

void PictureViewer::RememberPlacement() {
  // A minimised or hidden window keeps the place it had when the user last saw it.
  if (window_ == nullptr || IsIconic(window_) || !IsWindowVisible(window_)) return;
  GetWindowRect(window_, &g_placement);
}

bool PictureViewer::SetMode(int mode) {
  if (mode == mode_) return false;
  mode_ = mode;
  // The mode decides which buttons Buttons hands out, so the caption is drawn anew.
  RedrawCaption();
  return true;
}

void PictureViewer::RefreshRawData() {
  if (site_ != nullptr) raw_data_ = site_->RawData();
}

// The old note is dropped in every mode, while an earlier movie stays held outside kMovie. Callers
// must have checked site_.
void PictureViewer::TakeSoundAndMovie() {
  note_.reset();
  if (mode_ == kStillWithSound || mode_ == kMovie) note_ = site_->SoundNote();
  if (mode_ == kMovie) movie_ = site_->MovieFile();
  // A recording may already be running when the viewer takes its content; listening to it keeps
  // the record button in step.
  if (site_->IsRecording()) {
    recording_ = true;
    site_->SetRecordingListener(this);
  }
}

// The settings come first because SizeToPicture and the size limits in Message work from them. The
// new content replaces the old before the window is resized and painted.
void PictureViewer::Refresh() {
  if (site_ == nullptr || window_ == nullptr) return;
  settings_ = site_->CurrentSettings();
  TakeSoundAndMovie();
  if (picture_ != nullptr) picture_->Release();
  // The viewer owns the reference it gets here and releases it on the next Refresh or in the
  // destructor.
  picture_ = site_->CurrentPicture();
  // A new picture starts with the crop around the whole of it.
  crop_ = RECT{0, 0, settings_.width, settings_.height};
  SizeToPicture();
  SetWindowTextA(window_, kTitle);
  site_->PictureShown();
}

// Without `reload` this is a plain repaint. With it the note and movie are fetched again, and the
// movie's frame size takes the place of the picture's, so sizing and limits follow the movie.
void PictureViewer::RefreshMovie(bool reload) {
  if (site_ == nullptr || window_ == nullptr) return;
  if (reload) {
    note_ = site_->SoundNote();
    movie_ = site_->MovieFile();
    if (site_->IsRecording()) {
      recording_ = true;
      site_->SetRecordingListener(this);
    }
    const SIZE frame = site_->MovieFrameSize();
    settings_.width = frame.cx;
    settings_.height = frame.cy;
    SizeToPicture();
  }
  InvalidateRect(window_, nullptr, TRUE);
}

// Gives the outer window size for a client area. AdjustWindowRectEx leaves no room for scroll
// bars, and a client area of 0 by 0 yields the borders alone.
SIZE PictureViewer::WindowSizeFor(int client_width, int client_height) const {
  RECT rect{0, 0, client_width, client_height};
  AdjustWindowRectEx(&rect, kStyle, FALSE, kExStyle);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void PictureViewer::SizeToPicture() {
  const SIZE whole = WindowSizeFor(settings_.width, settings_.height);
  // A 1600 pixel picture on a 1280 pixel screen gets a 1280 pixel window; the rest is reached by
  // scrolling or by fitting.
  const int width = std::min<int>(whole.cx, GetSystemMetrics(SM_CXSCREEN));
  const int height = std::min<int>(whole.cy, GetSystemMetrics(SM_CYSCREEN));
  SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(window_, nullptr, TRUE);
}

void PictureViewer::SetScrollBars() {
  if (fit_ || IsIconic(window_) || setting_bars_) return;
  // Showing or hiding a bar changes the client area and sends WM_SIZE, which calls this method
  // again. The flag stops that inner call.
  setting_bars_ = true;
  const auto client = [this] {
    RECT rect{};
    GetClientRect(window_, &rect);
    return SIZE{rect.right, rect.bottom};
  };
  const SIZE picture = PictureSize();
  // A bar scrolls what the picture has beyond the client area, once that is more than the room a
  // bar takes; showing one bar shrinks the client area, so the vertical one is set again last.
  const auto set_bar = [&](int bar) {
    const SIZE now = client();
    const bool vertical = bar == SB_VERT;
    const LONG beyond = vertical ? picture.cy - now.cy : picture.cx - now.cx;
    const int room = GetSystemMetrics(vertical ? SM_CXVSCROLL : SM_CXHSCROLL);
    // With a 17 pixel bar, a picture 10 pixels too wide gets the range 0 to 0, which hides the
    // bar, and one 100 pixels too wide gets 0 to 100.
    SetScrollRange(window_, bar, 0, beyond > room ? int(beyond) : 0, TRUE);
  };
  set_bar(SB_VERT);
  set_bar(SB_HORZ);
  set_bar(SB_VERT);
  setting_bars_ = false;
}

void PictureViewer::OnScroll(int bar, WPARAM wparam) {
  if (fit_) return;
  RECT client{};
  GetClientRect(window_, &client);
  const int size = bar == SB_HORZ ? client.right : client.bottom;
  // A client area of 400 pixels moves by 100 for a line and by 400 for a page; the minimum of 1
  // keeps a tiny window scrolling.
  const int line = std::max(1, size / 4);
  int min = 0, max = 0;
  GetScrollRange(window_, bar, &min, &max);
  const int old = GetScrollPos(window_, bar);
  int pos = old;
  switch (LOWORD(wparam)) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= size; break;
    case SB_PAGEDOWN: pos += size; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = short(HIWORD(wparam)); break;
    case SB_TOP: pos = min; break;
    case SB_BOTTOM: pos = max; break;
    default: return;
  }
  // A hidden bar has the range 0 to 0, so each request ends at 0.
  pos = std::clamp(pos, min, max);
  // Content moves against the bar: going from position 0 to 100 gives -100 and shifts the picture
  // up or left.
  const int delta = old - pos;
  if (delta == 0) return;
  // Paint reads these positions to find its source pixels, so they must agree with the pixels
  // ScrollWindow has moved.
  SetScrollPos(window_, bar, pos, TRUE);
  const int dx = bar == SB_HORZ ? delta : 0, dy = bar == SB_VERT ? delta : 0;
  ScrollWindow(window_, dx, dy, nullptr, nullptr);
  if (crop_mode_) {
    // The crop is kept in client coordinates and has to travel with the picture.
    OffsetRect(&crop_, dx, dy);
    InvalidateRect(window_, nullptr, FALSE);
  }
}

void PictureViewer::Paint() {
  PAINTSTRUCT paint;
  // Called even without a bitmap, because BeginPaint validates the window; otherwise WM_PAINT
  // would keep coming.
  HDC dc = BeginPaint(window_, &paint);
  const HBITMAP bitmap = BitmapOf(picture_);
  if (bitmap != nullptr) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (!fit_) {
      const int x = GetScrollPos(window_, SB_HORZ), y = GetScrollPos(window_, SB_VERT);
      // Only the area to be repainted is copied. At scroll position 120, client column 50 shows
      // picture column 170.
      BitBlt(dc, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
             paint.rcPaint.bottom - paint.rcPaint.top, memory, paint.rcPaint.left + x, paint.rcPaint.top + y, SRCCOPY);
      if (crop_mode_) {
        DrawCropFrame(dc, crop_);
        // The handles disappear while the crop is being dragged. DSTINVERT flips the pixels
        // beneath, so they stand out on dark and light pictures alike.
        if (!sizing_ && !moving_) {
          const auto handles = HandleRects();
          for (std::size_t i = 1; i < handles.size(); ++i)
            PatBlt(dc, handles[i].left, handles[i].top, kHandleSize, kHandleSize, DSTINVERT);
        }
      }
    } else {
      RECT client{};
      GetClientRect(window_, &client);
      const int width = std::min<int>(client.right, settings_.width);
      // WM_ERASEBKGND erases nothing, so the strip to the right of the scaled picture has to be
      // filled here.
      RECT beside{width, 0, client.right, client.bottom};
      FillRect(dc, &beside, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchBlt(dc, 0, 0, width, client.bottom, memory, 0, 0, settings_.width, settings_.height, SRCCOPY);
    }
    // The bitmap belongs to the picture and must be out of the memory context before that is
    // deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  EndPaint(window_, &paint);
}

// Lays the buttons out from right to left in window coordinates, the same that GetWindowDC and
// ClickCaption use. An empty rectangle means the button is not there: it is neither painted nor
// hit. The layout is worked out afresh on each call, so it follows the window's width.
std::array<RECT, PictureViewer::kButtonCount> PictureViewer::Buttons() const {
  std::array<RECT, kButtonCount> buttons{};
  RECT window{};
  GetWindowRect(window_, &window);
  int width = GetSystemMetrics(SM_CXSIZE);
  int top = GetSystemMetrics(SM_CYFRAME);
  int bottom = top + GetSystemMetrics(SM_CYSIZE);
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version) && version.dwMajorVersion >= 4) {
    top += 2;
    bottom -= 2;
    width -= 2;
  }
  // Leaves room for three system buttons. With a 400 pixel window, SM_CXSIZE 18 and SM_CXFRAME 4,
  // x is 400 - 3 * 19 - 4 = 339. At a trimmed width of 16 the fit button spans 323 to 339 and the
  // next one 307 to 323.
  int x = (window.right - window.left) - 3 * (GetSystemMetrics(SM_CXSIZE) + 1) - GetSystemMetrics(SM_CXFRAME);
  const auto next = [&](Button button) {
    buttons[button] = RECT{x - width, top, x, bottom};
    x -= width;
  };
  if (mode_ == kStill || mode_ == kStillWithSound) {
    next(kFit);
    next(kFullScreen);
    next(kCrop);
    x -= 4;
  }
  const bool sound_buttons = mode_ != kStill && HasNoteOrMovie();
  const int stop_x = x;
  next(kStop);
  next(kPlay);
  if (!sound_buttons) {
    buttons[kStop] = buttons[kPlay] = RECT{};
    // The two missing buttons still take up their room, so the record button does not jump when a
    // note appears.
    x = stop_x - 2 * width;
  }
  x -= 4;
  next(kRecord);
  if (mode_ == kStill) buttons[kRecord] = RECT{};
  return buttons;
}

bool PictureViewer::HasNoteOrMovie() const { return note_ != nullptr || (mode_ == kMovie && movie_ != nullptr); }

bool PictureViewer::ShowsBitmap() const { return BitmapOf(picture_) != nullptr; }

void PictureViewer::PaintCaptionButtons() {
  const auto buttons = Buttons();
  // Indexed by button number, so the entries must stay in the order of the Button values.
  const int bitmaps[kButtonCount] = {
      fit_ ? kFitOnBitmap : kFitOffBitmap,
      kFullScreenBitmap,
      crop_mode_ ? kCropOnBitmap : kCropOffBitmap,
      kStopBitmap,
      playing_ ? kPlayingBitmap : kPlayBitmap,
      recording_.load() ? kRecordingBitmaps[blink_ ? 1 : 0] : kRecordBitmap,
  };
  HDC dc = GetWindowDC(window_);
  if (dc == nullptr) return;
  HDC memory = CreateCompatibleDC(dc);
  for (int button = 0; button < kButtonCount; ++button) {
    const RECT& box = buttons[std::size_t(button)];
    if (IsRectEmpty(&box)) continue;
    // Loaded and deleted on every paint; a bitmap that cannot be loaded leaves just its own button
    // blank.
    HBITMAP bitmap = LoadBitmapA(module_, MAKEINTRESOURCEA(bitmaps[button]));
    if (bitmap == nullptr) continue;
    HGDIOBJ old = SelectObject(memory, bitmap);
    StretchBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, memory, 0, 0, 16, 14, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(window_, dc);
}

void PictureViewer::RedrawCaption() {
  if (window_ == nullptr) return;
  // A first parameter of 1 stands for the whole frame. The message is sent, not posted, so Message
  // has drawn the frame and then the buttons by the time this returns.
  SendMessageA(window_, WM_NCPAINT, 1, 0);
}

// Carries out the button under a point given in window coordinates. False means no button was hit,
// and the caller then lets Windows treat the click as one on the caption.
bool PictureViewer::ClickCaption(POINT point) {
  const auto buttons = Buttons();
  int hit = -1;
  for (int button = 0; button < kButtonCount; ++button)
    if (Inside(buttons[std::size_t(button)], point)) hit = button;
  switch (hit) {
    case kFit: ToggleFit(); break;
    case kFullScreen: site_->ShowFullScreen(); break;
    case kStop:
      Play(false);
      if (site_->IsRecording()) site_->StopRecording();
      break;
    case kPlay: Play(true); break;
    case kRecord: ToggleRecording(); break;
    case kCrop:
      // The first click starts cropping, the next one cuts the picture to the frame.
      if (!crop_mode_) {
        EnterCropMode();
      } else {
        Crop();
      }
      RedrawCaption();
      break;
    default: return false;
  }
  return true;
}

void PictureViewer::ToggleFit() {
  // Switched first, because SetScrollBars does nothing while fit_ is set.
  fit_ = !fit_;
  RedrawCaption();
  if (!fit_) {
    SetScrollBars();
  } else {
    SetScrollPos(window_, SB_HORZ, 0, FALSE);
    SetScrollPos(window_, SB_VERT, 0, FALSE);
    SetScrollRange(window_, SB_HORZ, 0, 0, TRUE);
    // Equal limits hide the bar; fitted pictures do not scroll.
    SetScrollRange(window_, SB_VERT, 0, 0, TRUE);
  }
  Relayout();
}

void PictureViewer::Relayout() {
  RECT rect{};
  GetWindowRect(window_, &rect);
  // The rectangle stays the same, but without SWP_NOSIZE the call passes through
  // WM_WINDOWPOSCHANGING, where fit mode corrects the window to the picture's shape.
  SetWindowPos(window_, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  InvalidateRect(window_, nullptr, TRUE);
}

void PictureViewer::ToggleRecording() {
  if (recording_.load()) {
    site_->StopRecording();
  } else if (site_->HasRecorder()) {
    // The old note is let go before the new recording starts.
    note_.reset();
    note_ = site_->StartRecording(this, kRecordingLimitMs);
  }
  // Taken from the site and not assumed, so a recording that failed to start leaves the button
  // off.
  recording_ = site_->IsRecording();
  RedrawCaption();
}

void PictureViewer::Play(bool on) {
  // Asking for the present state does nothing, so Play(false) may be called at any time.
  if (playing_ == on) return;
  if (mode_ == kMovie && movie_window_ != nullptr) {
    if (on) {
      if (movie_ == nullptr ||
          SendMessageA(movie_window_, MCIWNDM_OPEN, 0, reinterpret_cast<LPARAM>(movie_->path().c_str())) != 0)
        return;
      ShowWindow(movie_window_, SW_SHOW);
      playing_ = true;
      if (SendMessageA(movie_window_, MCIWNDM_CAN_PLAY, 0, 0) != 0) SendMessageA(movie_window_, MCI_PLAY, 0, 0);
    } else {
      playing_ = false;
      SendMessageA(movie_window_, MCI_STOP, 0, 0);
    }
  } else if (note_ != nullptr) {
    if (on) {
      // When the sound ends by itself the window gets kSoundEnded, which resets playing_. It is
      // set only after a successful start.
      if (!site_->PlaySound(*note_, window_, kSoundEnded)) return;
    } else {
      site_->StopSound();
    }
    playing_ = on;
  } else {
    return;
  }
  RedrawCaption();
}

// Does no more than set the atomic flag and post a message, so it works from any thread and does
// not hold up the recorder. The caption is redrawn when the message is handled.
void PictureViewer::OnRecordingFinished(wave::WaveRecorder*) {
  recording_ = false;
  if (window_ != nullptr) PostMessageA(window_, kRecordingEnded, 0, 0);
}

void PictureViewer::OnRecordingTick(wave::WaveRecorder*) {
  if (window_ != nullptr) PostMessageA(window_, kRecordingTick, 0, 0);
}

void PictureViewer::Apply() {
  // The site's methods may lead back here while they run; the flag makes the nested call return at
  // once.
  if (applying_ || site_ == nullptr) return;
  applying_ = true;
  site_->ApplyPicture(picture_, raw_data_);
  if (!site_->SavesMovies()) site_->ApplySettings(settings_, note_, movie_);
  site_->RefreshUI();
  applying_ = false;
}

LRESULT CALLBACK PictureViewer::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* viewer = reinterpret_cast<PictureViewer*>(GetWindowLongPtrA(window, GWL_USERDATA));
  if (viewer == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  return viewer->Message(message, wparam, lparam);
}

LRESULT PictureViewer::Message(UINT message, WPARAM wparam, LPARAM lparam) {
  // The casts keep the sign: on a monitor left of the main one the low word 0xFFF6 means -10, not
  // 65526. For frame messages these are screen coordinates, in spite of the name.
  const POINT client_point{short(LOWORD(lparam)), short(HIWORD(lparam))};
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCPAINT:
    case WM_NCACTIVATE: {
      // The default handling draws the caption over the buttons, so they are painted after it.
      const LRESULT result = DefWindowProcA(window_, message, wparam, lparam);
      PaintCaptionButtons();
      return result;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
      // Remembers that the user pressed the close button; WM_CLOSE asks about an unsaved picture
      // only then.
      if (wparam == HTCLOSE) close_pressed_ = true;
      if (wparam == HTCAPTION) {
        RECT rect{};
        GetWindowRect(window_, &rect);
        // From screen to window coordinates: a click at 510, 215 in a window at 500, 200 becomes
        // 10, 15.
        const POINT point{client_point.x - rect.left, client_point.y - rect.top};
        // Clicks on the picture buttons are theirs; double clicks on them are swallowed.
        const auto buttons = Buttons();
        const bool on_button =
            std::any_of(buttons.begin(), buttons.end(), [&](const RECT& box) { return Inside(box, point); });
        // A single click runs the button's action through ClickCaption, whereas a double click is
        // merely tested. On the free part of the caption both go on to Windows, for dragging and
        // maximising.
        if (message == WM_NCLBUTTONDOWN ? ClickCaption(point) : on_button)
          return 0;
      }
      return DefWindowProcA(window_, message, wparam, lparam);
    }
    case WM_GETMINMAXINFO: {
      if (IsIconic(window_)) break;
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      const SIZE largest = WindowSizeFor(settings_.width, settings_.height);
      const SIZE smallest = WindowSizeFor(kSmallestClientWidth, kSmallestClientHeight);
      // The window cannot be made larger than the whole picture needs, whether maximised or
      // dragged.
      limits->ptMaxSize = POINT{largest.cx, largest.cy};
      limits->ptMaxTrackSize = POINT{largest.cx, largest.cy};
      limits->ptMinTrackSize = POINT{smallest.cx, smallest.cy};
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
      // Sizes of zero or less are left alone because the scaling below divides by them.
      if (IsIconic(window_) || (pos->flags & SWP_HIDEWINDOW) != 0 || (pos->flags & SWP_NOSIZE) != 0 || !fit_ ||
          settings_.width <= 0 || settings_.height <= 0)
        break;
      // The picture's shape is kept: the side that changed most leads, and neither side grows
      // past the picture's.
      const SIZE borders = WindowSizeFor(0, 0);
      int width = std::min<int>(pos->cx - borders.cx, settings_.width);
      int height = std::min<int>(pos->cy - borders.cy, settings_.height);
      // Cross-multiplying compares the changes relative to the picture's sides. For an 800 by 600
      // picture, going from 400 by 300 to 440 by 300 compares 0 * 800 with 40 * 600, so the width
      // leads and the height becomes 440 * 600 / 800 = 330.
      if (std::abs(client_.cy - height) * settings_.width >= std::abs(client_.cx - width) * settings_.height)
        width = MulDiv(height, settings_.width, settings_.height);
      else
        height = MulDiv(width, settings_.height, settings_.width);
      pos->cx = width + borders.cx;
      pos->cy = height + borders.cy;
      return 0;
    }
    case WM_SIZE:
      // Kept as the starting size from which WM_WINDOWPOSCHANGING measures the next change.
      client_ = SIZE{LOWORD(lparam), HIWORD(lparam)};
      if (!fit_) SetScrollBars();
      RememberPlacement();
      return 0;
    case WM_MOVE: RememberPlacement(); return 0;
    case WM_HSCROLL: OnScroll(SB_HORZ, wparam); return 0;
    case WM_VSCROLL: OnScroll(SB_VERT, wparam); return 0;
    case WM_KEYDOWN:
      if (!site_->HandleKey(UINT(wparam))) DefWindowProcA(window_, message, wparam, lparam);
      // The letters are tested even when the site has handled the key. Key codes of letters equal
      // their capitals, so Shift makes no difference.
      if (wparam == 'C' && !crop_mode_) {
        EnterCropMode();
        RedrawCaption();
      } else if (wparam == 'D') {
        site_->HideClip();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (crop_mode_)
        Crop();
      else
        Play(!playing_);
      return 0;
    case WM_LBUTTONDOWN:
      if (crop_mode_) OnCropButtonDown(client_point);
      return 0;
    case WM_LBUTTONUP:
      if (crop_mode_) OnCropButtonUp();
      return 0;
    case WM_MOUSEMOVE:
      if (crop_mode_) OnCropMouseMove(client_point, (wparam & MK_LBUTTON) != 0);
      return 0;
    case WM_MOUSEACTIVATE:
      // While the site is busy a click neither activates the window nor reaches it as a mouse
      // message.
      if (site_->IsBusy()) return MA_NOACTIVATEANDEAT;
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_CLICKACTIVE && site_->IsBusy()) site_->Abort();
      break;
    case WM_CLOSE: {
      const bool asked = close_pressed_;
      // Reset before the question, so a refused close does not make a later WM_CLOSE ask again.
      close_pressed_ = false;
      if (asked && !site_->ConfirmUnsavedPicture()) return 0;
      // No member is touched after this call, which leaves the site free to delete the viewer in
      // it; keep it last.
      site_->CloseViewer();
      return 0;
    }
    case MCIWNDM_NOTIFYMODE:
      if (lparam == MCI_MODE_STOP) {
        playing_ = false;
        // A recording made alongside the movie ends with it.
        if (recording_.load()) site_->StopRecording();
        RedrawCaption();
      }
      return 0;
    // OnRecordingFinished has already cleared recording_, so a redraw is enough.
    case kRecordingEnded: RedrawCaption(); return 0;
    case kSoundEnded:
      playing_ = false;
      RedrawCaption();
      return 0;
    case kRecordingTick:
      // Switches between the two recording bitmaps, which makes the button blink with the
      // recorder's ticks.
      blink_ = !blink_;
      RedrawCaption();
      return 0;
    default: break;
  }
  return DefWindowProcA(window_, message, wparam, lparam);
}

}  // namespace fotrix
