// FotrixDevice: the capture device object. Client calls arrive on the client's thread; a
// worker thread runs the long jobs (acquire, process, preview), taking, when several wait,
// quit first, then an idle request, then the jobs in that order. Setters that change what a job
// uses first wait up to 1000 ms for the worker to be idle. Events go to the client's sink through
// the queued proxy (on the client's thread) and to a direct sink (on the device's threads).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "device/device_services.h"
#include "foundation/comutils.h"
#include "fotrixp/fotrix_device.h"
#include "norv/owned_handle.h"
#include "frame/raw_frame.h"
#include "notify/notify_proxy.h"
#include "notify/notify_window.h"
#include "settings/device_settings.h"
#include "transport/transport.h"

namespace fotrixp {

class FotrixDevice final : public IFotrixAcquire,
                           public IFotrixPort,
                           public IFotrixProcess,
                           public IFotrixPreview,
                           public ComUtilsObject,
                           public NotifyHost,
                           public NotifyTarget {
 public:
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  FotrixDevice(IUnknown* outer, HRESULT* hr);
  ~FotrixDevice() override;

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  // Shared by all four interfaces.
  HRESULT Advise(IFotrixNotify* sink) override;
  HRESULT Abort() override;

  // IFotrixAcquire
  HRESULT SnapInto(HGLOBAL dib) override;
  HRESULT Snap() override;
  HRESULT GetSnapMode(int* mode) override;
  HRESULT SetSnapMode(int mode) override;
  HRESULT GetCameraSource(BOOL* on) override;
  HRESULT SetCameraSource(BOOL on) override;
  HRESULT GetColorSource(BOOL* on) override;
  HRESULT SetColorSource(BOOL on) override;
  HRESULT GetNegative(BOOL* on) override;
  HRESULT SetNegative(BOOL on) override;
  HRESULT SaveAcquireOptions() override;
  HRESULT LoadAcquireOptions() override;
  HRESULT AdviseDirect(IFotrixNotify* sink) override;
  HRESULT SnapAndWait(HGLOBAL dib) override;
  HRESULT ProcessInto(BITMAPINFOHEADER* header, BYTE* bits) override;

  // IFotrixPort
  HRESULT GetLptPort(short* port) override;
  HRESULT SetLptPort(short port) override;
  HRESULT GetPortCount(int* count) override;
  HRESULT PrepareToSnap() override;
  HRESULT GetTerminated(BOOL* on) override;
  HRESULT SetTerminated(BOOL on) override;
  HRESULT GetSVideo(BOOL* on) override;
  HRESULT SetSVideo(BOOL on) override;
  HRESULT GetPowerSaver(BOOL* on) override;
  HRESULT SetPowerSaver(BOOL on) override;

  // IFotrixProcess
  HRESULT GetRawData(HGLOBAL* block) override;
  HRESULT SetRawData(const BYTE* block) override;
  HRESULT SaveRawFile(const char* path) override;
  HRESULT LoadRawFile(const char* path) override;
  HRESULT Process() override;
  HRESULT AllocImageBuffer(HGLOBAL* dib) override;
  HRESULT FreeImageBuffer(HGLOBAL dib) override;
  HRESULT SetImageBuffer(HGLOBAL dib) override;
  HRESULT ProcessLine(int line, BYTE* bits) override;
  HRESULT SetProcessFilter(int filter) override;
  HRESULT GetFinalSize(short* width, short* height, short* bits) override;
  HRESULT SetFinalSize(short width, short height, short bits) override;
  HRESULT GetCrop(short* left, short* top, short* right, short* bottom) override;
  HRESULT SetCrop(short left, short top, short right, short bottom) override;
  HRESULT GetMaxCrop(short* width, short* height) override;
  HRESULT GetTint(int* value) override;
  HRESULT SetTint(int value) override;
  HRESULT GetRed(int* value) override;
  HRESULT SetRed(int value) override;
  HRESULT GetGreen(int* value) override;
  HRESULT SetGreen(int value) override;
  HRESULT GetBlue(int* value) override;
  HRESULT SetBlue(int value) override;
  HRESULT GetSaturation(int* value) override;
  HRESULT SetSaturation(int value) override;
  HRESULT GetBrightness(int* value) override;
  HRESULT SetBrightness(int value) override;
  HRESULT GetContrast(int* value) override;
  HRESULT SetContrast(int value) override;
  HRESULT GetGamma(int* value) override;
  HRESULT SetGamma(int value) override;
  HRESULT GetSharpness(int* value) override;
  HRESULT SetSharpness(int value) override;
  HRESULT SaveProcessOptions() override;
  HRESULT LoadProcessOptions() override;
  HRESULT CanProcess(BOOL* can) override;

  // IFotrixPreview
  HRESULT AllocGreyPreviewBuffer(HGLOBAL* dib) override;
  HRESULT FreePreviewBuffer(HGLOBAL dib) override;
  HRESULT SetPreviewBuffer(HGLOBAL dib) override;
  HRESULT StartPreview() override;
  HRESULT ReleasePreviewFrame() override;
  HRESULT AllocColorPreviewBuffer(HGLOBAL* dib) override;

  // ---- What the transports and the signal path reach of their device ---------------------

  // Calls `notify(sink)` on each sink there is, the queued one first, then the direct one.
  template <class Notify>
  void NotifySinks(Notify&& notify) {
    if (IFotrixNotify* queued = QueuedSinkReference()) {
      notify(queued);
      queued->Release();
    }
    if (IFotrixNotify* direct = DirectSinkReference()) {
      notify(direct);
      direct->Release();
    }
  }
  // The sinks with a reference for the caller, or null.
  IFotrixNotify* QueuedSinkReference();
  IFotrixNotify* DirectSinkReference();
  void ClearBusy() { busy_.store(FALSE); }
  void RequestAbort() { abort_.store(TRUE); }
  bool AbortRequested() const override { return abort_.load() != FALSE; }
  // The preview buffer the transport shows frames in (null: none) and the interface frames are
  // announced with.
  HGLOBAL PreviewBuffer() const { return preview_buffer_.load(); }
  IFotrixPreview* PreviewInterface() { return this; }
  // The bytes written to the printer port when it is first locked, and how long the write may
  // take.
  const AcquireOptions& LockPortOptions() const { return lock_port_options_; }
  // What processing takes.
  const FotrixProcessSettings& ProcessSettings() const { return settings_; }
  WORD CropLeft() const { return crop_left_; }
  WORD CropRight() const { return crop_right_; }
  WORD CropTop() const { return crop_top_; }
  WORD CropBottom() const { return crop_bottom_; }
  int ProcessFilter() const { return process_filter_; }
  int CurrentSnapMode() const { return snap_mode_; }
  bool NegativeFlag() const { return negative_ != FALSE; }
  bool CameraSourceFlag() const { return camera_source_ != FALSE; }
  bool ColorSourceFlag() const { return color_source_ != FALSE; }
  DWORD Platform() const { return platform_; }

  // NotifyHost and NotifyTarget.
  IFotrixNotify* ClientSinkReference() override;
  void DeliveryReferences(FotrixNotifyProxy*& proxy, IFotrixNotify*& sink) override;

 private:
  // The worker and its jobs (device_worker.cpp).
  static DWORD WorkerMain(LPVOID device);
  void RunWorker();
  bool WaitForIdle(DWORD timeout_ms);
  HRESULT BusyCheck() { return WaitForIdle(1000) ? S_OK : FTX_E_BUSY; }
  HRESULT PrepareDevice();
  void UnprepareDevice();
  void SignalJob(HANDLE event, std::atomic<bool>& pending);
  void RunJob(std::atomic<bool>& pending, void (FotrixDevice::*job)());
  // Until no job is signalled or running (an Abort also ends the wait).
  void WaitForJobs();
  void AcquireJob();
  void ProcessJob();
  void PreviewJob();
  void ReportError(HRESULT hr);

  // Helpers of the interfaces.
  bool EnsureRawFrame();
  HRESULT SetColourValue(std::int16_t& field, int value);
  static HRESULT GetColourValue(std::int16_t field, int* value);
  void ClampCropsToMode();
  bool ApplyRawHeader(const FotrixRawHeader& header);

  bool constructed_ = false;
  DWORD platform_ = 0;

  std::int16_t process_filter_ = kFotrixFilterStandard;
  // The sinks and the proxy, under sinks_lock_: they change on the client's thread and are
  // used on every thread.
  std::mutex sinks_lock_;
  FotrixNotifyProxy* proxy_ = nullptr;
  IFotrixNotify* client_sink_ = nullptr;
  IFotrixNotify* direct_sink_ = nullptr;

  std::atomic<BOOL> busy_{FALSE};
  std::atomic<BOOL> abort_{FALSE};
  // What the jobs read on the worker while the client's setters may write (after an idle
  // handshake that a job signalled earlier does not order): atomic. Processing settings are
  // written and read under lock_ instead.
  std::atomic<int> snap_mode_{kFotrixSnapMoving};
  std::atomic<BOOL> camera_source_{FALSE};
  std::atomic<BOOL> color_source_{FALSE};
  std::atomic<BOOL> negative_{FALSE};
  std::atomic<short> lpt_port_{0};
  std::atomic<BOOL> terminated_{FALSE};
  std::atomic<BOOL> svideo_{FALSE};
  std::atomic<BOOL> power_saver_{FALSE};
  WORD crop_left_ = 0;
  WORD crop_right_ = 0;
  WORD crop_top_ = 0;
  WORD crop_bottom_ = 0;
  std::atomic<HGLOBAL> preview_buffer_{nullptr};
  bool preview_buffer_owned_ = false;
  std::unique_ptr<FotrixTransport> transport_;
  FotrixProcessSettings settings_;
  std::unique_ptr<FotrixRawFrame> raw_frame_;
  std::atomic<BOOL> job_running_{FALSE};
  std::atomic<BOOL> preview_mode_{FALSE};
  std::atomic<BOOL> prepared_{FALSE};
  std::atomic<HGLOBAL> image_buffer_{nullptr};
  AcquireOptions lock_port_options_;
  CRITICAL_SECTION lock_;

  norv::OwnedHandle worker_ended_;   // manual reset
  norv::OwnedHandle idle_acknowledged_;
  norv::OwnedHandle quit_;
  norv::OwnedHandle idle_request_;
  norv::OwnedHandle acquire_job_;
  norv::OwnedHandle process_job_;
  norv::OwnedHandle preview_job_;
  norv::OwnedHandle worker_;
  std::atomic<DWORD> worker_thread_id_{0};
  // Set while a job is signalled and the worker has not taken it yet.
  std::atomic<bool> acquire_pending_{false};
  std::atomic<bool> process_pending_{false};
  std::atomic<bool> preview_pending_{false};
  // Set while the worker runs a job; job_ended_ (manual reset) is set as each job ends.
  std::atomic<bool> job_active_{false};
  norv::OwnedHandle job_ended_;
};

}  // namespace fotrixp
