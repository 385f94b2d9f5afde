// The queued sink: every notification becomes a record from a fixed pool of 1,200, queued and
// announced with WM_FTXNFY_EVENT to the process's hidden window, whose thread (the client's)
// takes the oldest record and calls the client's sink. Nothing is allocated per notification;
// while the device aborts, notifications are dropped.
#pragma once

#include <cstdint>

#include "foundation/comutils.h"
#include "fotrixp/fotrix_device.h"
#include "notify/bounded_queue.h"

namespace fotrixp {

// What the proxy needs of its device.
class NotifyHost {
 public:
  // The client's sink with a reference for the caller, or null.
  virtual IFotrixNotify* ClientSinkReference() = 0;
  virtual bool AbortRequested() const = 0;

 protected:
  ~NotifyHost() = default;
};

// One queued notification. The arguments are pointer-sized, so handles and row pointers fit.
struct FotrixNotifyRecord {
  std::int32_t type;      // the method, from 0 (PictureAvailable) to 13 (ProgressChanged)
  LONG_PTR first;
  LONG_PTR second;
  std::int16_t third;
};

inline constexpr int kNotifyRecordCount = 1200;
inline constexpr DWORD kNotifyPoolWaitMs = 5000;

class FotrixNotifyProxy final : public IFotrixNotify, public ComUtilsObject {
 public:
  // `device` is what the window's messages carry (lParam).
  FotrixNotifyProxy(NotifyHost& host, HWND window, LPARAM device, HRESULT* hr);
  ~FotrixNotifyProxy() override;

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT PictureAvailable(HGLOBAL dib) override;
  HRESULT DataAvailable() override;
  HRESULT FieldSnapped() override;
  HRESULT LineProcessed(short line, BYTE* row) override;
  HRESULT ReadyToSnap() override;
  HRESULT PowerChanged(BOOL on) override;
  HRESULT VideoThruChanged(BOOL on) override;
  HRESULT PreviewAvailable(HGLOBAL dib, IFotrixPreview* source) override;
  HRESULT BatteryLowChanged(BOOL low) override;
  HRESULT VideoHotChanged(BOOL hot) override;
  HRESULT VideoAvailChanged(BOOL available) override;
  HRESULT Error(HRESULT hr, int info) override;
  HRESULT QueryNotify(BOOL field_lost) override;
  HRESULT ProgressChanged(int phase, short done, short total) override;

  // The window's side: takes the oldest record, calls `sink` with it and gives the record back
  // to the pool. False when no record waited.
  bool DeliverOne(IFotrixNotify* sink);
  // Gives every waiting record back to the pool.
  void Drain();

 private:
  HRESULT Queue(std::int32_t type, LONG_PTR first, LONG_PTR second, std::int16_t third);

  NotifyHost& host_;
  HWND window_;
  LPARAM device_;
  FotrixNotifyRecord records_[kNotifyRecordCount] = {};
  FotrixBoundedQueue pool_{kNotifyRecordCount};
  FotrixBoundedQueue events_{kNotifyRecordCount};
};

}  // namespace fotrixp
