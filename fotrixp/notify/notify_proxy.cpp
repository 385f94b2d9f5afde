/*
 * Turns sink calls into fixed records that are replayed later on the client's sink. Records
 * circulate between two queues: Queue takes a free one from pool_, fills it, pushes it to events_
 * and posts a window message, and DeliverOne or Drain puts it back. QueryNotify bypasses both
 * queues, because its caller needs the answer.
 */
#include "notify/notify_proxy.h"

#include "win/user.h"

namespace fotrixp {
namespace {

// Queue stores these values and DeliverOne switches on them, so a new event needs both a method
// that queues it and a case there.
enum RecordType : std::int32_t {
  kPictureAvailable = 0,
  kDataAvailable = 1,
  kFieldSnapped = 2,
  kLineProcessed = 3,
  kReadyToSnap = 4,
  kPowerChanged = 5,
  kVideoThruChanged = 6,
  kPreviewAvailable = 7,
  kBatteryLowChanged = 8,
  kVideoHotChanged = 9,
  kVideoAvailChanged = 10,
  kError = 11,
  kQueryNotify = 12,
  kProgressChanged = 13,
};

}  // namespace

FotrixNotifyProxy::FotrixNotifyProxy(NotifyHost& host, HWND window, LPARAM device, HRESULT* hr)
    : ComUtilsObject(nullptr, hr), host_(host), window_(window), device_(device) {
  // The pool lends out the proxy's own array elements, so an event needs no allocation and the
  // number of pending events is bounded by the array.
  for (FotrixNotifyRecord& record : records_) pool_.Push(&record, 100);
}

FotrixNotifyProxy::~FotrixNotifyProxy() = default;

HRESULT FotrixNotifyProxy::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IFotrixNotify) return ComUtilsGetInterface(static_cast<IFotrixNotify*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT FotrixNotifyProxy::Queue(std::int32_t type, LONG_PTR first, LONG_PTR second, std::int16_t third) {
  // Waits for delivery to free a record when all are in use, and fails if none comes back in time.
  auto* record = static_cast<FotrixNotifyRecord*>(pool_.Pop(kNotifyPoolWaitMs));
  if (!record) return E_OUTOFMEMORY;
  record->type = type;
  record->first = first;
  record->second = second;
  record->third = third;
  // Tested after the wait above, so that an abort raised during it still counts. The event is
  // dropped as a success, and its record returns to the pool.
  if (host_.AbortRequested()) {
    pool_.Push(record, 0);
    return S_OK;
  }
  if (!events_.Push(record, 0)) {
    pool_.Push(record, 0);
    return E_FAIL;
  }
  // Posted after the push, so the record is already there when the message is handled. The message
  // names the device and not the record; DeliverOne takes the oldest one.
  PostMessageA(window_, WM_FTXNFY_EVENT, 0, device_);
  return S_OK;
}

HRESULT FotrixNotifyProxy::PictureAvailable(HGLOBAL dib) {
  return Queue(kPictureAvailable, reinterpret_cast<LONG_PTR>(dib), 0, 0);
}
HRESULT FotrixNotifyProxy::DataAvailable() { return Queue(kDataAvailable, 0, 0, 0); }
HRESULT FotrixNotifyProxy::FieldSnapped() { return Queue(kFieldSnapped, 0, 0, 0); }
HRESULT FotrixNotifyProxy::LineProcessed(short line, BYTE* row) {
  // The line passes through 16 unsigned bits and is cast back to short on delivery: -1 travels as
  // 65,535 and arrives as -1.
  return Queue(kLineProcessed, LONG_PTR(std::uint16_t(line)), reinterpret_cast<LONG_PTR>(row), 0);
}
HRESULT FotrixNotifyProxy::ReadyToSnap() { return Queue(kReadyToSnap, 0, 0, 0); }
HRESULT FotrixNotifyProxy::PowerChanged(BOOL on) { return Queue(kPowerChanged, on, 0, 0); }
HRESULT FotrixNotifyProxy::VideoThruChanged(BOOL on) { return Queue(kVideoThruChanged, on, 0, 0); }
HRESULT FotrixNotifyProxy::PreviewAvailable(HGLOBAL dib, IFotrixPreview* source) {
  return Queue(kPreviewAvailable, reinterpret_cast<LONG_PTR>(dib), reinterpret_cast<LONG_PTR>(source), 0);
}
HRESULT FotrixNotifyProxy::BatteryLowChanged(BOOL low) { return Queue(kBatteryLowChanged, low, 0, 0); }
HRESULT FotrixNotifyProxy::VideoHotChanged(BOOL hot) { return Queue(kVideoHotChanged, hot, 0, 0); }
HRESULT FotrixNotifyProxy::VideoAvailChanged(BOOL available) { return Queue(kVideoAvailChanged, available, 0, 0); }
HRESULT FotrixNotifyProxy::Error(HRESULT hr, int info) { return Queue(kError, hr, info, 0); }
HRESULT FotrixNotifyProxy::ProgressChanged(int phase, short done, short total) {
  return Queue(kProgressChanged, phase, LONG_PTR(std::uint16_t(done)), total);
}

HRESULT FotrixNotifyProxy::QueryNotify(BOOL field_lost) {
  if (host_.AbortRequested()) return 0;
  // The reference is held across the call, so the sink stays alive even if the client replaces it
  // meanwhile.
  IFotrixNotify* sink = host_.ClientSinkReference();
  if (!sink) return 0;
  const HRESULT result = sink->QueryNotify(field_lost);
  sink->Release();
  return result;
}

bool FotrixNotifyProxy::DeliverOne(IFotrixNotify* sink) {
  auto* record = static_cast<FotrixNotifyRecord*>(events_.Pop(0));
  if (!record) return false;
  // Copied so that the record can go back to the pool before the sink runs; a slow sink then does
  // not hold it, and another thread may refill it at once.
  const FotrixNotifyRecord r = *record;
  pool_.Push(record, 0);
  // The event is used up even without a sink. The result says that a record was taken, not that
  // anyone received it.
  if (!sink) return true;
  switch (r.type) {
    case kPictureAvailable: sink->PictureAvailable(reinterpret_cast<HGLOBAL>(r.first)); break;
    case kDataAvailable: sink->DataAvailable(); break;
    case kFieldSnapped: sink->FieldSnapped(); break;
    case kLineProcessed: sink->LineProcessed(short(r.first), reinterpret_cast<BYTE*>(r.second)); break;
    case kReadyToSnap: sink->ReadyToSnap(); break;
    case kPowerChanged: sink->PowerChanged(BOOL(r.first)); break;
    case kVideoThruChanged: sink->VideoThruChanged(BOOL(r.first)); break;
    case kPreviewAvailable:
      sink->PreviewAvailable(reinterpret_cast<HGLOBAL>(r.first), reinterpret_cast<IFotrixPreview*>(r.second));
      break;
    case kBatteryLowChanged: sink->BatteryLowChanged(BOOL(r.first)); break;
    case kVideoHotChanged: sink->VideoHotChanged(BOOL(r.first)); break;
    case kVideoAvailChanged: sink->VideoAvailChanged(BOOL(r.first)); break;
    case kError: sink->Error(HRESULT(r.first), int(r.second)); break;
    case kQueryNotify: sink->QueryNotify(BOOL(r.first)); break;
    case kProgressChanged: sink->ProgressChanged(int(r.first), short(r.second), r.third); break;
    default: break;
  }
  return true;
}

// Empties the queue without calling the sink. Messages already posted for these records then find
// nothing, and DeliverOne returns false.
void FotrixNotifyProxy::Drain() {
  while (void* record = events_.Pop(0)) pool_.Push(record, 0);
}

}  // namespace fotrixp
