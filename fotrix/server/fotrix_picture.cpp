// From the device's frames to the container's picture: the raw frame's arrival, processing, the
// processed picture turned into the final picture and a bitmap for the screen, and preview frames
// scaled into the frame picture.
#include <cstring>

#include "fotrix/fotrix_errors.h"
#include "olecontrol/module_state.h"
#include "pipeline/dib_rows.h"
#include "pipeline/preview_scaler.h"
#include "pipeline/rotation_handles.h"
#include "server/fotrix_ctrl.h"
#include "server/fotrix_dispids.h"
#include "view/control_palette.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/thread.h"
#include "win/wait.h"

namespace fotrix {
namespace {

// Locks a global block for the life of the object.
class LockedBlock {
 public:
  // A null block is accepted: data_ stays null and size() gives 0, so callers may wrap a block
  // that was never delivered and test get() alone.
  explicit LockedBlock(HGLOBAL block) : block_(block), data_(block != nullptr ? GlobalLock(block) : nullptr) {}
  ~LockedBlock() {
    if (data_ != nullptr) GlobalUnlock(block_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  // Ends the lock early, for a caller about to hand the block back. Clearing data_ keeps the
  // destructor from unlocking a second time, and get() returns null from here on.
  void Unlock() {
    if (data_ != nullptr) GlobalUnlock(block_);
    data_ = nullptr;
  }
  BYTE* get() const { return static_cast<BYTE*>(data_); }
  // The size is the heap's own figure, which may be larger than what was asked for. It does not
  // depend on what a header inside the block claims.
  std::size_t size() const { return block_ != nullptr ? GlobalSize(block_) : 0; }

 private:
  HGLOBAL block_;
  void* data_;
};

// DIB rows are padded to whole DWORDs: a 24-bit row 5 pixels wide holds 15 bytes and takes 16.
// Buffer sizes below are this figure times the height.
std::size_t Stride24(int width) { return std::size_t(DibStride(width, 24)); }

}  // namespace

// A device may spread a pixel's bits over several planes, so both figures are multiplied: 4 planes
// of 1 bit make 4 bits per pixel.
int FotrixCtrl::ScreenBitsPerPixel() const {
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return bits;
}

// The image buffer the device processes into, of the picture's present size.
bool FotrixCtrl::FitImageBuffer() {
  if (!process_) return false;
  // A buffer made for another picture size goes back to the device; one of the same size is used
  // again. A change from 640x480 to 320x240 therefore allocates anew.
  if (image_buffer_ != nullptr && (image_buffer_width_ != image_width_ || image_buffer_height_ != image_height_)) {
    process_->FreeImageBuffer(image_buffer_);
    image_buffer_ = nullptr;
  }
  if (image_buffer_ != nullptr) return true;
  HGLOBAL buffer = nullptr;
  if (FAILED(process_->AllocImageBuffer(&buffer)) || buffer == nullptr) return false;
  // The buffer becomes the control's only once the device has accepted it. If refused, it is freed
  // at once and image_buffer_ stays null, so the next call starts over.
  if (FAILED(process_->SetImageBuffer(buffer))) {
    process_->FreeImageBuffer(buffer);
    return false;
  }
  image_buffer_ = buffer;
  image_buffer_width_ = image_width_;
  image_buffer_height_ = image_height_;
  return true;
}

// ---- The raw frame and processing -------------------------------------------------------------

HRESULT FotrixCtrl::OnDataAvailable() {
  // The raw frame takes one of three ways: with the UI shown it is passed on and processed, with
  // snap_only_ it is kept and the container told, and otherwise only its presence is noted.
  if (UIShown()) {
    HGLOBAL block = nullptr;
    // This branch owns the block GetRawData delivers and frees it on both ways out. A failed call
    // resets the handle, so that nothing undefined is tested or freed below.
    if (process_ && FAILED(process_->GetRawData(&block))) block = nullptr;
    raw_data_present_ = block != nullptr ? TRUE : FALSE;
    Ui().ApplyAdjustments();
    if (!FitImageBuffer()) {
      if (block != nullptr) GlobalFree(block);
      return E_FAIL;
    }
    {
      // The inner scope drops the lock before the block is freed.
      LockedBlock raw(block);
      Ui().SetPictureAvailable(raw.get(), raw.size(), true);
    }
    if (block != nullptr) GlobalFree(block);
    if (sequence_active_) Ui().LockNavigation();
    if (RawDataPresent()) {
      if (!IsAvi()) Ui().RefreshFromControl();
      StartProcessing();
    }
    Ui().RefreshPowerPreview();
  } else if (snap_only_) {
    // Only one raw block is kept, so the one from the previous snap is freed before its handle is
    // overwritten.
    FreeKeptRawBlock();
    HGLOBAL block = nullptr;
    if (process_ && SUCCEEDED(process_->GetRawData(&block))) kept_raw_block_ = block;
    raw_data_present_ = kept_raw_block_ != nullptr ? TRUE : FALSE;
    // Nothing will be processed in this mode, so the snap ends here. busy_ falls before the event,
    // and a handler already finds the control idle.
    busy_ = FALSE;
    FireEvent(kEventDataAvailable);
  } else {
    // Started with SnapInto, the device goes on to process by itself.
    raw_data_present_ = TRUE;
  }
  SetModifiedFlag();
  return S_OK;
}

// Sets up the full screen window and the display mode first and calls the device last, because
// OnLineProcessed depends on that window's state and on the UI.
void FotrixCtrl::StartProcessing() {
  if (!process_ || !RawDataPresent()) return;
  KillControlTimer(1);
  FullScreen().BeginPicture(image_width_, image_height_);
  if (UIShown()) Ui().ShowText14();
  HDC screen = GetDC(nullptr);
  const bool dib_to_device = (GetDeviceCaps(screen, RASTERCAPS) & RC_DIBTODEV) != 0;
  const int width = GetDeviceCaps(screen, HORZRES), height = GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  // Lines can be shown as they come only with the UI up, a screen that takes DIB rows directly,
  // more than 8 bits on both sides, and a picture that fits. An 800x600 picture at 24 bits
  // qualifies on a 1024x768 screen at 16 bits, but not at 8. OnPictureAvailable reads the result
  // again.
  live_display_ = UIShown() && dib_to_device && ScreenBitsPerPixel() > 8 && image_bit_depth_ > 8 &&
                          image_width_ <= width && image_height_ <= height
                      ? TRUE
                      : FALSE;
  if (live_display_ && auto_show_) {
    FullScreen().SetRestoreUi(UIShown());
    ::SetWindowPos(FullScreen().window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  }
  if (UIShown()) {
    SetModifiedFlag();
    Ui().SetViewerPictureSaved(false);
  }
  process_->Process();
}

// A visible full screen window takes the line, and a null row is just skipped there. Otherwise the
// UI's progress display advances, and a true answer from it counts as the user's cancel.
HRESULT FotrixCtrl::OnLineProcessed(short line, BYTE* row) {
  if (FullScreenVisible()) {
    if (row != nullptr) FullScreen().DrawLine(line, row);
  } else if (UIShown() && Ui().ShowProgress(line, image_height_)) {
    UserAbort();
    // This is S_FALSE, which is a success code: a caller testing with FAILED would miss the
    // cancel.
    return 1;
  }
  return S_OK;
}

// ---- The processed picture --------------------------------------------------------------------

bool FotrixCtrl::MakeFinalPicture(const BYTE* dib) {
  BITMAPINFOHEADER source{};
  std::memcpy(&source, dib, sizeof source);
  // The output size comes from rotation_, so UpdateRotation must have run for the present image
  // size before this is called.
  const int width = rotation_.output_width(), height = rotation_.output_height();
  const std::size_t stride = Stride24(width);
  const std::size_t pixels = stride * std::size_t(height);
  // The buffer is reused while the size stays the same. A 640x480 result needs 1920 * 480 = 921600
  // bytes of pixels and 40 for the header, 921640 in all.
  if (final_picture_.size() != sizeof(BITMAPINFOHEADER) + pixels) final_picture_.assign(sizeof(BITMAPINFOHEADER) + pixels, 0);
  const BITMAPINFOHEADER header = Dib24Header(width, height);
  std::memcpy(final_picture_.data(), &header, sizeof header);
  final_width_ = SHORT(width);
  final_height_ = SHORT(height);
  // A top-down DIB has a negative biHeight, hence the absolute value. The source is taken as
  // 24-bit with its pixels directly after the header; the caller has already checked that the
  // block is long enough.
  const std::size_t source_pixels = Stride24(source.biWidth) * std::size_t(std::abs(source.biHeight));
  return rotation_.Apply({final_picture_.data() + sizeof header, pixels}, {dib + source.biSize, source_pixels});
}

ComRef<IPixvertImage> FotrixCtrl::MakePictureFromDib(const BITMAPINFOHEADER* dib, const void* pixels) {
  ComRef<IPixvertImage> picture;
  if (dib == nullptr || FAILED(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage,
                                                reinterpret_cast<void**>(picture.put()))))
    return {};
  auto* header = const_cast<BITMAPINFOHEADER*>(dib);
  // Null pixels mean a packed DIB: the bits begin biSize bytes after the header, with no room
  // allowed for a colour table.
  void* bits = pixels != nullptr ? const_cast<void*>(pixels) : reinterpret_cast<BYTE*>(header) + header->biSize;
  // Both the size and the format passed on assume 24 bits, whatever biBitCount says, so DIBs of
  // another depth must not be passed in.
  const DWORD size = DWORD(Stride24(header->biWidth) * std::size_t(std::abs(header->biHeight)));
  if (FAILED(picture->AttachEx(header, pixvert::PF_RGB24, bits, size, FALSE))) return {};
  return picture;
}

ComRef<IPixvertImage> FotrixCtrl::ConvertDib(const BITMAPINFOHEADER* dib, const void* bits, int depth,
                                             IFotrixProgress* progress) {
  ComRef<IPixvertImage> attached = MakePictureFromDib(dib, bits);
  // One return serves two cases: a failed attach comes back empty, and a picture already at the
  // wanted depth comes back without conversion.
  if (!attached || depth == dib->biBitCount) return attached;
  ComRef<IPixvertImage> converted(ConvertPicture(attached.get(), depth, progress));
  return converted;
}

// Makes a device bitmap from a 24-bit DIB, converting it first if another depth is wanted. The
// caller receives both handles, and must look at the palette even when the result is null, since
// it is created before the bitmap.
HBITMAP FotrixCtrl::MakeDDB(const BITMAPINFOHEADER* dib, const void* dib_bits, int depth, HPALETTE* palette,
                            IFotrixProgress* progress) {
  *palette = nullptr;
  if (dib == nullptr) return nullptr;
  // Only a successful CoInitialize may be balanced with CoUninitialize. It fails when the thread
  // already runs in another apartment mode, and that setup is then left alone.
  const bool initialised = SUCCEEDED(CoInitialize(nullptr));
  HBITMAP bitmap = nullptr;
  {
    ComRef<IPixvertImage> converted;
    const BITMAPINFOHEADER* header = dib;
    const void* bits = dib_bits != nullptr ? dib_bits : reinterpret_cast<const BYTE*>(dib) + dib->biSize;
    if (depth != 24) {
      converted = ConvertDib(dib, bits, depth, progress);
      SNorvBitMap* map = nullptr;
      if (!converted || FAILED(converted->GetSNorvBitMap(&map)) || map == nullptr) {
        if (initialised) CoUninitialize();
        return nullptr;
      }
      // Header and bits now point into the converted image, so converted is declared outside this
      // branch and must live until SetDIBits has read them.
      header = map->header;
      bits = map->bits;
    }
    HDC screen = GetDC(nullptr);
    int entries = 0;
    *palette = CreateDIBPalette(header, &entries);
    HPALETTE previous = nullptr;
    if (*palette != nullptr) {
      // The palette is selected and realized before the bits are set, because on a palette screen
      // the colours are matched through the one in the device context.
      previous = SelectPalette(screen, *palette, FALSE);
      RealizePalette(screen);
    }
    SetStretchBltMode(screen, COLORONCOLOR);
    // The bitmap is created without initial bits, so the header supplies its dimensions here and
    // SetDIBits fills in the rows afterwards.
    bitmap = CreateDIBitmap(screen, header, 0, nullptr, nullptr, DIB_RGB_COLORS);
    if (bitmap != nullptr)
      SetDIBits(screen, bitmap, 0, UINT(std::abs(header->biHeight)), bits,
                reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
    // The old palette is put back before the screen is released; a palette still selected into a
    // device context must not be deleted by the caller.
    if (previous != nullptr) SelectPalette(screen, previous, FALSE);
    ReleaseDC(nullptr, screen);
  }
  if (initialised) CoUninitialize();
  return bitmap;
}

// Turns the processed block into final_picture_, makes the container's bitmap from that, fires the
// event and then moves the sequence on. A null or short block skips all this, but the state at the
// end is still settled.
HRESULT FotrixCtrl::OnPictureAvailable(HGLOBAL dib) {
  if (UIShown()) Ui().ShowPicture();
  if (!sequence_active_) sequence_started_ = FALSE;
  if (UIShown()) Ui().EndProgress();
  HRESULT result = S_OK;
  // Asked once, so that filing, saving and the sequence's next step follow the same answer even if
  // the pad's state changes during the event.
  bool pad_accepting = PadAccepting();
  LockedBlock locked(dib);
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(locked.get());
  // The tests run in this order so that the header is read only once it is known to be there. A
  // 320x240 block must hold at least 40 + 960 * 240 = 230440 bytes.
  if (header != nullptr && locked.size() >= sizeof(BITMAPINFOHEADER) &&
      locked.size() >= header->biSize + Stride24(header->biWidth) * std::size_t(std::abs(header->biHeight))) {
    // Must come before MakeFinalPicture, which takes its output size from rotation_.
    UpdateRotation();
    MakeFinalPicture(locked.get());
    const int screen_bits = ScreenBitsPerPixel();
    // The lower depth wins: a 24-bit picture on a 16-bit screen is made at 16, and an 8-bit
    // picture on a 32-bit screen stays at 8.
    const int depth = image_bit_depth_ < screen_bits ? image_bit_depth_ : screen_bits;
    // The pad fills the snap's settings record itself, from the control.
    if (pad_accepting) FileSnapInPad();
    const auto* final_header = reinterpret_cast<const BITMAPINFOHEADER*>(final_picture_.data());
    HPALETTE palette = nullptr;
    HBITMAP bitmap = nullptr;
    if (UIShown() && !live_display_) {
      Ui().ShowColourCount(depth);
      bitmap = MakeDDB(final_header, nullptr, depth, &palette, &progress_sink_);
      Ui().EndProgress();
    } else {
      bitmap = MakeDDB(final_header, nullptr, depth, &palette, nullptr);
    }
    if (bitmap == nullptr) {
      if (palette != nullptr) DeleteObject(palette);
      locked.Unlock();
      FireError(FTX_CTL_E_CANTCREATEBITMAP, "Error Creating DIB");
    } else {
      picture_.CreateFromBitmap(bitmap, palette, TRUE);
      if (IsAvi()) {
        // The movie frame is made from the device's own block, not from the rotated final picture.
        // It stays in frame_picture_, into which OnPreviewAvailable scales the frames that follow.
        frame_picture_ = MakePictureFromDib(header);
        if (!frame_picture_) {
          FireError(FTX_CTL_E_CANTCREATEBITMAP, "Unable to make bitmap for AVI");
          sequence_active_ = FALSE;
          busy_ = FALSE;
        } else if (!AddMovieFrame(frame_picture_.get())) {
          FireError(FTX_CTL_E_CANTCREATEBITMAP, "Unable to add to AVI");
          sequence_active_ = FALSE;
          busy_ = FALSE;
          // With no frame picture, OnPreviewAvailable drops later frames instead of trying to
          // record them.
          frame_picture_ = {};
        }
      } else {
        if (auto_show_ && pad_accepting && live_display_ && FullScreenVisible()) ShowPictureAndWait();
        if (UIShown()) {
          if (!sequence_active_) Ui().NotePreviewRunning();
          if (PadSaveRunning() && Ui().HasViewer()) Ui().MinimiseViewer();
          Ui().AfterPicture();
        }
        if (save_each_picture_ && pad_accepting) SaveNumbered();
      }
    }
    SetModifiedFlag(pad_accepting ? TRUE : FALSE);
    FireEvent(kEventPictureAvailable);
    locked.Unlock();

    // The sequence goes on with its next picture, unless this one was only processed again.
    if (sequence_active_ && !reprocess_ && pad_accepting) {
      // Modes 0 and 2 end their sequence with this picture, while the others go on to the next
      // step. If that step cannot start, E_FAIL skips the settling below, so busy_ is cleared
      // here.
      if (automatic_snap_mode_ == 0 || automatic_snap_mode_ == 2) {
        StopSequence();
      } else if (!StartSnapStep()) {
        busy_ = FALSE;
        result = E_FAIL;
      }
    }
  }
  // While a sequence goes on in another mode, busy_ stays set between its pictures.
  if (result == S_OK) {
    reprocess_ = FALSE;
    if (!sequence_active_) {
      busy_ = FALSE;
      if (UIShown()) {
        Ui().UnlockNavigation();
        if ((automatic_snap_mode_ == 0 || automatic_snap_mode_ == 2) && movie_state_ != 0) Ui().ShowAdjustPage();
      }
    } else if (automatic_snap_mode_ == 0 || automatic_snap_mode_ == 2) {
      busy_ = FALSE;
    }
  }
  PadPictureDone();
  // Without the UI the device allocated this image block for the snap; it goes back to it. The
  // control's own image buffer (a picture processed again) stays the control's.
  if (!UIShown() && !snap_only_ && dib != nullptr && dib != image_buffer_ && process_) {
    // Does nothing if the block was unlocked above, but one that failed the size check is still
    // locked here and must not go back that way.
    locked.Unlock();
    process_->FreeImageBuffer(dib);
  }
  return result;
}

// ---- Preview frames ---------------------------------------------------------------------------

HRESULT FotrixCtrl::OnPreviewAvailable(HGLOBAL dib, IFotrixPreview* source) {
  // A container that pumps messages inside its PreviewAvailable handler gets the next frame on
  // this same thread while the last one still renders: that frame goes back to the device and
  // is dropped, since waiting for the render would never end.
  if (rendering_thread_ == GetCurrentThreadId() || !frame_picture_) {
    if (source != nullptr) source->ReleasePreviewFrame();
    return S_OK;
  }
  // The event is signalled while no frame is being rendered. It is created signalled, so the first
  // frame passes at once, and it is manual-reset, so it must be reset by hand after the wait.
  if (!render_event_.valid()) render_event_.reset(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  WaitForSingleObject(render_event_.get(), INFINITE);
  ResetEvent(render_event_.get());
  rendering_thread_ = GetCurrentThreadId();
  // Held here too: a failure below may let the control's own reference go.
  frame_picture_->AddRef();
  // ComRef takes over the reference added just above and releases it on return.
  ComRef<IPixvertImage> frame(frame_picture_.get());
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  SNorvBitMap* map = nullptr;
  {
    // The scope ends the lock before the frame is released to the device below.
    LockedBlock locked(dib);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(locked.get());
    if (header != nullptr && SUCCEEDED(frame->GetSNorvBitMap(&map)) && map != nullptr &&
        locked.size() >= sizeof(BITMAPINFOHEADER) && ScalePreviewFrame(header, FramePixels(header), map))
      bitmap = MakeDDB(map->header, map->bits, 24, &palette, nullptr);
  }
  if (source != nullptr) source->ReleasePreviewFrame();
  if (UIShown()) Ui().ShowPreviewPicture(frame.get());
  bool fire = true;
  if (bitmap != nullptr) picture_.CreateFromBitmap(bitmap, palette, TRUE);
  if (movie_state_ == 0 && map != nullptr) {
    // The recorded frame is also the final picture, so that the movie's still can be saved.
    BITMAPINFOHEADER header = *map->header;
    // The copied header may state a larger biSize than is copied. Setting it to the plain size
    // keeps the pixels directly behind it, where readers of final_picture_ look for them.
    header.biSize = sizeof header;
    const std::size_t pixels = Stride24(header.biWidth) * std::size_t(std::abs(header.biHeight));
    final_picture_.resize(sizeof header + pixels);
    std::memcpy(final_picture_.data(), &header, sizeof header);
    std::memcpy(final_picture_.data() + sizeof header, map->bits, pixels);
    if (!AddMovieFrame(frame.get())) {
      Abort();
      FireError(FTX_CTL_E_CANTCREATEBITMAP, "");
      fire = false;
    }
  }
  if (fire) FireEvent(kEventPreviewAvailable);
  // The mark is cleared only after the handler has returned. Cleared earlier, a nested frame would
  // wait on this thread for the event that the next line sets.
  rendering_thread_ = 0;
  SetEvent(render_event_.get());
  return S_OK;
}

// ---- A snap reopened, and the settings filed with a snap ------------------------------------

void FotrixCtrl::LoadRawBlock(std::span<const BYTE> block) {
  // A block that claims more than it holds is refused whole: the device would read past it.
  std::uint32_t claimed = 0;
  // The first four bytes hold the block's length. Of 100 bytes, a claim of 120 is refused, while a
  // claim of 80 passes and the UI is given just those 80.
  if (block.size() < sizeof claimed) return;
  std::memcpy(&claimed, block.data(), sizeof claimed);
  if (claimed == 0 || claimed > block.size()) return;
  Ui().SetPreviewUpdateFlag(1);
  if (process_) process_->SetRawData(block.data());
  Ui().SetPictureAvailable(block.data(), claimed, false);
  Ui().RefreshFromControl();
  Process();
  Ui().RefreshPowerPreview();
  Ui().EnablePictureCommands(true);
  Ui().UnlockNavigation();
  raw_data_present_ = TRUE;
}

// Writes the settings that ApplySnapRecord later reads back. Getters are used where they exist
// because they may refresh the stored value from the device first, as GetNegative does.
void FotrixCtrl::FillSnapRecord(SnapSettingsRecord& record) {
  record.brightness = GetBrightness();
  record.contrast = GetContrast();
  record.saturation = GetSaturation();
  record.tint = GetTint();
  record.gamma = GetGamma();
  record.sharpness = GetSharpness();
  record.red = GetRed();
  record.green = GetGreen();
  record.blue = GetBlue();
  record.negative = std::int16_t(GetNegative() ? 1 : 0);
  record.crop_top = GetCropTop();
  record.crop_right = GetCropRight();
  record.crop_left = GetCropLeft();
  record.crop_bottom = GetCropBottom();
  record.crop_frame_on = std::int16_t(Ui().CropFrameOn() ? 1 : 0);
  record.image_width = image_width_;
  record.image_height = image_height_;
  record.rotate_mode = rotate_mode_;
  record.rotate_rise = rotate_rise_;
  record.rotate_run = rotate_run_;
  record.image_bit_depth = image_bit_depth_;
  record.process_filter = process_filter_;
  record.reserved = 0;
  // This is a reference to the module's shared handles, so the reset below changes them for other
  // users too, not just in the record.
  RotationHandles& handles = ModuleRotationHandles();
  // Without a custom angle the line lies level, where the power preview starts it.
  if (rotate_mode_ != 4 && rotate_rise_ == 0) handles = RotationHandles{};
  record.handle1_x = handles.x1;
  record.handle1_y = handles.y1;
  record.handle2_x = handles.x2;
  record.handle2_y = handles.y2;
}

void FotrixCtrl::ApplySnapRecord(const SnapSettingsRecord& record) {
  Ui().ApplySnapSettings(record);
  // With aspect correction on, each of these two calls derives the other side, so the height, set
  // last, decides: a record of 640x400 ends as 533x400. Values a setter refuses leave the present
  // setting in place.
  SetImageWidth(record.image_width);
  SetImageHeight(record.image_height);
  SetRotateMode(record.rotate_mode);
  SetRotateRise(record.rotate_rise);
  SetRotateRun(record.rotate_run);
  SetProcessFilter(record.process_filter);
  SetImageBitDepth(record.image_bit_depth);
  ModuleRotationHandles() = RotationHandles{record.handle1_x, record.handle1_y, record.handle2_x, record.handle2_y};
}

}  // namespace fotrix
