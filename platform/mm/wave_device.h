// What the wave devices share: telling their owner (event, function or window), the queue of
// blocks each holds, the tables of open devices behind their handles, and the calls that both
// devices answer alike.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "audio/output.h"
#include "audio/pcm.h"
#include "win/mmsystem.h"

namespace norv::mm {

class Notifier {
 public:
  Notifier() = default;
  Notifier(DWORD flags, DWORD_PTR callback, DWORD_PTR instance, HANDLE device)
      : type_(flags & CALLBACK_TYPEMASK), callback_(callback), instance_(instance), device_(device) {}
  static bool valid_type(DWORD flags);
  // Sets the event, calls the function or posts the message (wParam the device, lParam the
  // header). Called without any of the layer's audio locks held.
  void notify(UINT message, DWORD_PTR param1) const;

 private:
  DWORD type_ = CALLBACK_NULL;
  DWORD_PTR callback_ = 0;
  DWORD_PTR instance_ = 0;
  HANDLE device_ = nullptr;
};

// Header flags are read by the program at any time (it polls WHDR_DONE): the devices change them
// as one atomic word.
inline DWORD header_flags(const WAVEHDR* header) {
  return std::atomic_ref<DWORD>(const_cast<WAVEHDR*>(header)->dwFlags).load();
}
inline void set_header_flags(WAVEHDR* header, DWORD flags) { std::atomic_ref<DWORD>(header->dwFlags).store(flags); }

// The messages a device sends its owner.
struct WaveMessages {
  UINT open;
  UINT close;
  UINT done;  // a block handed back
};

// A wave device on the audio output: the program's blocks in the order they were queued.
class WaveDevice : public audio::Source {
 public:
  WaveDevice(const WAVEFORMATEX& format, WaveMessages messages) : format_(format), messages_(messages) {
    format_.cbSize = 0;
  }
  void set_notifier(Notifier notifier) { notifier_ = notifier; }
  const Notifier& notifier() const { return notifier_; }
  const WaveMessages& messages() const { return messages_; }

  // With the output locked.
  bool busy() const { return !queue_.empty(); }
  void queue(WAVEHDR* header) {
    set_header_flags(header, (header_flags(header) & ~WHDR_DONE) | WHDR_INQUEUE);
    queue_.push_back(header);
  }
  // Without the output locked, once the device has been taken off the output.
  virtual void closing() {}

 protected:
  ~WaveDevice() = default;
  // With the output locked: the head block is done; its owner hears of it from the output's thread.
  void finish_head() {
    WAVEHDR* header = queue_.front();
    queue_.pop_front();
    set_header_flags(header, (header_flags(header) & ~WHDR_INQUEUE) | WHDR_DONE);
    audio::Output::instance().post(
        [notifier = notifier_, done = messages_.done, header] { notifier.notify(done, DWORD_PTR(header)); });
  }

  WAVEFORMATEX format_;
  std::deque<WAVEHDR*> queue_;

 private:
  WaveMessages messages_;
  Notifier notifier_;
};

// Open devices by handle. The handle is the device's address; a closed handle is refused.
template <typename Device>
class DeviceTable {
 public:
  void* add(std::shared_ptr<Device> device) {
    std::lock_guard guard(lock_);
    void* handle = device.get();
    devices_[handle] = std::move(device);
    return handle;
  }
  std::shared_ptr<Device> find(const void* handle) {
    std::lock_guard guard(lock_);
    auto found = devices_.find(handle);
    return found == devices_.end() ? nullptr : found->second;
  }
  void remove(const void* handle) {
    std::lock_guard guard(lock_);
    devices_.erase(handle);
  }

 private:
  std::mutex lock_;
  std::map<const void*, std::shared_ptr<Device>> devices_;
};

// Checks a header passed with its size.
inline bool valid_header(const WAVEHDR* header, UINT size) {
  return header && size == sizeof(WAVEHDR) && header->lpData;
}

// ---- Calls both devices answer alike ----

// What an open call ends with before any device is made: an error, or the answer to a format
// query; nothing when the device is to be opened.
inline std::optional<MMRESULT> refuse_open(const void* handle_out, UINT device_id, LPCWAVEFORMATEX format,
                                           DWORD flags) {
  if (!format) return MMSYSERR_INVALPARAM;
  if (device_id != 0 && device_id != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
  if (!Notifier::valid_type(flags)) return MMSYSERR_INVALFLAG;
  if (!audio::is_supported_pcm(*format)) return WAVERR_BADFORMAT;
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (!handle_out) return MMSYSERR_INVALPARAM;
  return std::nullopt;
}

// Puts a made device on the output and tells its owner it is open.
template <typename Device>
void* open_device(DeviceTable<Device>& table, std::shared_ptr<Device> wave, DWORD flags, DWORD_PTR callback,
                  DWORD_PTR instance) {
  void* handle = table.add(wave);
  wave->set_notifier(Notifier(flags, callback, instance, static_cast<HANDLE>(handle)));
  {
    auto& output = audio::Output::instance();
    auto guard = output.lock();
    output.attach(wave.get());
  }
  wave->notifier().notify(wave->messages().open, 0);
  return handle;
}

// Prepares or unprepares a header that is not queued.
template <typename Device>
MMRESULT prepare_header(DeviceTable<Device>& table, const void* handle, WAVEHDR* header, UINT size, bool prepared) {
  if (!table.find(handle)) return MMSYSERR_INVALHANDLE;
  if (!valid_header(header, size)) return MMSYSERR_INVALPARAM;
  auto guard = audio::Output::instance().lock();
  DWORD flags = header_flags(header);
  if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  set_header_flags(header, prepared ? flags | WHDR_PREPARED : flags & ~WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

// Queues a prepared header that is not queued yet.
template <typename Device>
MMRESULT queue_header(DeviceTable<Device>& table, const void* handle, WAVEHDR* header, UINT size) {
  auto wave = table.find(handle);
  if (!wave) return MMSYSERR_INVALHANDLE;
  if (!valid_header(header, size)) return MMSYSERR_INVALPARAM;
  bool starts_idle_device = false;
  {
    auto guard = audio::Output::instance().lock();
    DWORD flags = header_flags(header);
    if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    // Behind a block already queued, the output's next event is still that block's end: only a
    // block that starts an idle device needs the output's thread to look again.
    starts_idle_device = !wave->busy();
    wave->queue(header);
  }
  if (starts_idle_device) audio::Output::instance().wake();
  return MMSYSERR_NOERROR;
}

// Closes a device that holds no blocks.
template <typename Device>
MMRESULT close_device(DeviceTable<Device>& table, const void* handle) {
  auto wave = table.find(handle);
  if (!wave) return MMSYSERR_INVALHANDLE;
  {
    auto& output = audio::Output::instance();
    auto guard = output.lock();
    if (wave->busy()) return WAVERR_STILLPLAYING;
    output.detach(wave.get());
  }
  wave->closing();
  table.remove(handle);
  wave->notifier().notify(wave->messages().close, 0);
  return MMSYSERR_NOERROR;
}

}  // namespace norv::mm
