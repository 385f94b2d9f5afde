// The three objects the control lends out: the device's notification sink, the progress object
// the picture library reports to, and the private interface. They share the control's reference
// count and one QueryInterface, which answers the three interfaces and passes every other to the
// control; the control itself does not answer them, so only holders of a sink reach them.
#pragma once

#include "fotrixp/fotrix_device.h"
#include "pixvert/image.h"
#include "server/ctrl_private.h"

namespace fotrix {

class FotrixCtrl;

// The shared QueryInterface, AddRef and Release of the three.
class ControlSinkBase {
 protected:
  explicit ControlSinkBase(FotrixCtrl& control) : control_(control) {}
  HRESULT SinkQueryInterface(REFIID riid, void** ppv);
  ULONG SinkAddRef();
  ULONG SinkRelease();
  FotrixCtrl& control_;
};

class NotifySink final : public IFotrixNotify, private ControlSinkBase {
 public:
  explicit NotifySink(FotrixCtrl& control) : ControlSinkBase(control) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return SinkQueryInterface(riid, ppv); }
  ULONG AddRef() override { return SinkAddRef(); }
  ULONG Release() override { return SinkRelease(); }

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
};

class ProgressSink final : public IFotrixProgress, private ControlSinkBase {
 public:
  explicit ProgressSink(FotrixCtrl& control) : ControlSinkBase(control) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return SinkQueryInterface(riid, ppv); }
  ULONG AddRef() override { return SinkAddRef(); }
  ULONG Release() override { return SinkRelease(); }

  HRESULT BeginProgress() override;
  HRESULT EndProgress() override;
  HRESULT SetProgressState(LONG state) override;
  HRESULT UpdateProgress(ProgressInfo* info) override;
};

class PrivateSink final : public IFotrixCtrlPrivate, private ControlSinkBase {
 public:
  explicit PrivateSink(FotrixCtrl& control) : ControlSinkBase(control) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return SinkQueryInterface(riid, ppv); }
  ULONG AddRef() override { return SinkAddRef(); }
  ULONG Release() override { return SinkRelease(); }
  HRESULT Signal(LONG) override { return S_OK; }
};

}  // namespace fotrix
