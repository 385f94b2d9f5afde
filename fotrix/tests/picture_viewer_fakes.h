// Stand-ins for what the picture viewer asks of the control: a picture, settings, a recorder
// that ends by itself once its limit has passed, and records of what the viewer hands back.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "viewer/picture_viewer.h"
#include "win/gdi.h"
#include "win/olectl.h"
#include "win/thread.h"
#include "win/timing.h"

namespace fotrix::test {

// A bitmap picture of the screen's kind, filled with one colour.
inline IPictureDisp* MakePicture(int width, int height, COLORREF colour = RGB(0x20, 0x60, 0xA0)) {
  HDC screen = GetDC(nullptr);
  // Made from the screen's context, not the memory one: a new memory context holds a monochrome
  // bitmap, and a bitmap compatible with it would have no colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT whole{0, 0, width, height};
  FillRect(memory, &whole, brush);
  DeleteObject(brush);
  // The bitmap has to leave the context before the context is deleted and the picture takes the
  // bitmap over.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  PICTDESC description{};
  description.cbSizeofstruct = sizeof description;
  description.picType = PICTYPE_BITMAP;
  description.bmp.hbitmap = bitmap;
  IPictureDisp* picture = nullptr;
  // TRUE makes the picture the owner of the bitmap, so it is not deleted here. The caller gets one
  // reference to release; on failure the result is null.
  OleCreatePictureIndirect(&description, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(&picture));
  return picture;
}

class FakeUI final : public PictureViewerSite {
 public:
  HWND ControlWindow() override { return nullptr; }
  ViewerSettings CurrentSettings() override { return settings; }
  IPictureDisp* CurrentPicture() override {
    // The caller receives a reference of its own, and the one in the field stays with the test,
    // which releases it at the end.
    if (picture != nullptr) picture->AddRef();
    return picture;
  }
  std::vector<std::uint8_t> RawData() override { return raw; }
  std::shared_ptr<TempFile> SoundNote() override { return note; }
  std::shared_ptr<TempFile> MovieFile() override { return movie; }
  SIZE MovieFrameSize() override { return SIZE{64, 48}; }
  void PictureShown() override { ++shown; }
  bool HasRecorder() override { return true; }
  bool IsRecording() override { return recording; }
  void SetRecordingListener(wave::WaveRecorderListener* to) override { listener = to; }
  // A recorder that ends by itself once its limit has passed on the clock.
  std::shared_ptr<TempFile> StartRecording(wave::WaveRecorderListener* to, DWORD limit_ms) override {
    // Listener, limit and flag are set before the thread starts, because Record reads the first
    // two and clears the third.
    listener = to;
    limit = limit_ms;
    recording = true;
    recorder = CreateThread(nullptr, 0, &FakeUI::Record, this, 0, nullptr);
    return TempFile::Create();
  }
  // Just the flag falls; the thread sleeps on until its limit has passed.
  void StopRecording() override { recording = false; }
  bool PlaySound(const TempFile&, HWND, UINT) override { return ++sounds, true; }
  void StopSound() override {}
  void ShowFullScreen() override { ++full_screens; }
  bool HandleKey(UINT) override { return false; }
  bool IsBusy() override { return busy; }
  void Abort() override {}
  bool ConfirmUnsavedPicture() override { return confirm; }
  void CloseViewer() override { ++closes; }
  void ShowClip(const RECT& rect) override { clips.push_back(rect); }
  void HideClip() override {}
  bool SavesMovies() override { return false; }
  void ApplyPicture(IPictureDisp* given, std::span<const std::uint8_t> data) override {
    // Kept without a reference, for comparing addresses only.
    applied_picture = given;
    // Copied, since a span does not keep its bytes alive after the call.
    applied_raw.assign(data.begin(), data.end());
  }
  void ApplySettings(const ViewerSettings& given, std::shared_ptr<TempFile>, std::shared_ptr<TempFile>) override {
    applied_settings = given;
  }
  void RefreshUI() override { ++ui_refreshes; }

  static DWORD WINAPI Record(void* self) {
    auto* ui = static_cast<FakeUI*>(self);
    Sleep(ui->limit);
    // Cleared before the listener is told, so a listener that asks IsRecording finds the recording
    // over. The call below runs on this thread, not on the one that owns the viewer's window.
    ui->recording = false;
    ui->listener->OnRecordingFinished(nullptr);
    return 0;
  }

  ViewerSettings settings;
  IPictureDisp* picture = nullptr;
  std::vector<std::uint8_t> raw{1, 2, 3};
  std::shared_ptr<TempFile> note, movie;
  wave::WaveRecorderListener* listener = nullptr;
  DWORD limit = 0;
  // Atomic because the recorder's thread clears it while the viewer's thread may be reading it.
  std::atomic<bool> recording{false};
  // The test waits for this thread and closes the handle before the object goes, as Record uses
  // the object until it returns.
  HANDLE recorder = nullptr;
  bool busy = false, confirm = true;
  int shown = 0, sounds = 0, full_screens = 0, closes = 0, ui_refreshes = 0;
  std::vector<RECT> clips;
  IPictureDisp* applied_picture = nullptr;
  std::vector<std::uint8_t> applied_raw;
  ViewerSettings applied_settings;
};

}  // namespace fotrix::test
