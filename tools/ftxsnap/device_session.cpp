/*
 * Runs one command against the camera's device object and prints either a JSON line or the failing
 * result. Run registers the modules if needed, makes a Device, advises a Sink to it and hands both
 * to Snap, Process or Preview. The device answers through the Sink, which counts calls, keeps
 * frames and errors under its lock, and sets the event that Snap and Preview wait on. Failed
 * results travel as DeviceFailure exceptions up to Run, so the steps between need no error
 * returns. The Sink must outlive the Device and be unadvised before it goes, because its reference
 * count is a fixed answer that keeps nothing alive.
 */
#include "device_session.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "com_session.h"
#include "fotrixp/fotrix_device.h"
#include "fotrixp/raw_frame_header.h"
#include "tool_files.h"
#include "win/bitmap.h"
#include "win/com.h"
#include "win/guid.h"
#include "win/memory.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/sync.h"
#include "win/wait.h"

namespace ftxsnap {
namespace {

constexpr char kDriverServiceKey[] = "System\\CurrentControlSet\\Services\\FtxTHP";

// A result of the device that ends the run.
struct DeviceFailure {
  HRESULT result;
};

// Throws on failure codes only; other success codes than S_OK pass, so a caller for whom they
// matter must compare the result itself, as ProcessToBmp does.
void Check(HRESULT hr) {
  if (FAILED(hr)) throw DeviceFailure{hr};
}

// Counts what the device tells, and signals the events a command waits for.
class Sink final : public IFotrixNotify {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IFotrixNotify) {
      *ppv = static_cast<IFotrixNotify*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on Run's stack, beyond the device's last call.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT PictureAvailable(HGLOBAL) override { return Count("PictureAvailable"); }
  HRESULT DataAvailable() override {
    Count("DataAvailable");
    SetEvent(ended);
    return S_OK;
  }
  HRESULT FieldSnapped() override { return Count("FieldSnapped"); }
  HRESULT LineProcessed(short, BYTE*) override { return Count("LineProcessed"); }
  HRESULT ReadyToSnap() override { return Count("ReadyToSnap"); }
  HRESULT PowerChanged(BOOL) override { return Count("PowerChanged"); }
  HRESULT VideoThruChanged(BOOL) override { return Count("VideoThruChanged"); }
  // The frame is copied before ReleasePreviewFrame gives it back, so nothing here reads the buffer
  // after the device may fill it again.
  HRESULT PreviewAvailable(HGLOBAL dib, IFotrixPreview* source) override {
    Count("PreviewAvailable");
    TakeFrame(dib);
    if (source) source->ReleasePreviewFrame();
    return S_OK;
  }
  HRESULT BatteryLowChanged(BOOL) override { return Count("BatteryLowChanged"); }
  HRESULT VideoHotChanged(BOOL) override { return Count("VideoHotChanged"); }
  HRESULT VideoAvailChanged(BOOL available) override {
    Count("VideoAvailChanged");
    if (!available) {
      std::lock_guard guard(lock_);
      no_video_ = true;
      // A snap that found no field ends with this.
      SetEvent(ended);
    }
    return S_OK;
  }
  HRESULT Error(HRESULT hr, int) override {
    // Count takes and drops lock_ by itself, so it has to run before the guard below; the mutex is
    // not recursive and the other order would deadlock. A later error replaces an earlier one.
    Count("Error");
    std::lock_guard guard(lock_);
    last_error_ = hr;
    SetEvent(ended);
    return S_OK;
  }
  // The device decides on its own whether to try again.
  HRESULT QueryNotify(BOOL) override { return E_NOTIMPL; }
  HRESULT ProgressChanged(int, short, short) override { return Count("ProgressChanged"); }

  // What went wrong, as a result to print.
  HRESULT Failure() {
    // An error the device reported wins over lost video; with neither on record the answer is
    // E_FAIL, so the caller still has a failure to print.
    std::lock_guard guard(lock_);
    if (FAILED(last_error_)) return last_error_;
    return no_video_ ? FTX_S_NOVIDEO : E_FAIL;
  }
  std::string EventsJson() {
    std::lock_guard guard(lock_);
    std::string text = "{";
    // The map yields names in alphabetical order, not in order of arrival, for example
    // {"DataAvailable":1,"FieldSnapped":2}. The names are plain literals from this class and need
    // no escaping.
    for (const auto& [name, count] : counts_) {
      if (text.size() > 1) text += ",";
      text += "\"" + name + "\":" + std::to_string(count);
    }
    return text + "}";
  }
  // Frames wanted from the preview, each kept as a BMP file's bytes.
  void WantFrames(int count) {
    std::lock_guard guard(lock_);
    // Until this is set the count is 0 and TakeFrame drops what arrives, so it must come before
    // StartPreview.
    wanted_ = count;
  }
  std::vector<std::vector<BYTE>> Frames() {
    // Returns a copy made under the lock, which the caller can walk while callbacks go on.
    std::lock_guard guard(lock_);
    return frames_;
  }

  // A manual-reset event, unset at first: once set it stays set until ResetEvent, so a callback
  // that comes before the wait begins is not missed. Run closes it.
  HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);

 private:
  HRESULT Count(const char* name) {
    std::lock_guard guard(lock_);
    ++counts_[name];
    return S_OK;
  }
  void TakeFrame(HGLOBAL dib);

  std::mutex lock_;
  std::map<std::string, int> counts_;
  HRESULT last_error_ = S_OK;
  bool no_video_ = false;
  int wanted_ = 0;
  std::vector<std::vector<BYTE>> frames_;
};

// A BMP file's bytes for a packed DIB: header, colour table and pixels.
std::vector<BYTE> BmpFile(const BITMAPINFOHEADER& header, const void* table_and_bits, std::size_t bytes) {
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  // The pixels start after both headers and the colour table, whose length is taken from biClrUsed
  // alone: 14 + 40 = 54 for a 24-bit picture without a table, 54 + 256 * 4 = 1078 when biClrUsed
  // says 256.
  file.bfOffBits = DWORD(sizeof file + sizeof header + header.biClrUsed * sizeof(RGBQUAD));
  file.bfSize = DWORD(sizeof file + sizeof header + bytes);
  std::vector<BYTE> out(sizeof file + sizeof header + bytes);
  std::memcpy(out.data(), &file, sizeof file);
  std::memcpy(out.data() + sizeof file, &header, sizeof header);
  std::memcpy(out.data() + sizeof file + sizeof header, table_and_bits, bytes);
  return out;
}

void Sink::TakeFrame(HGLOBAL dib) {
  const SIZE_T size = GlobalSize(dib);
  const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  if (!header) return;
  std::vector<BYTE> frame;
  if (size >= sizeof *header) frame = BmpFile(*header, header + 1, size - sizeof *header);
  GlobalUnlock(dib);
  // The lock is taken after the copying, which needs no shared state. Frames past the wanted
  // number are dropped, and the one that completes it wakes Preview: with 3 wanted, the third sets
  // the event.
  std::lock_guard guard(lock_);
  if (int(frames_.size()) >= wanted_) return;
  frames_.push_back(std::move(frame));
  if (int(frames_.size()) == wanted_) SetEvent(ended);
}

// The folder this program lives in (Windows path, ending in a separator).
std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string text(path, length);
  // "C:\Tools\ftxsnap" gives "C:\Tools\". Without a separator npos + 1 wraps to 0, so the result
  // is empty and the modules are loaded by bare name.
  return text.substr(0, text.find_last_of("\\/") + 1);
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void Register(const std::string& module) {
  HMODULE library = LoadLibraryA(module.c_str());
  if (!library) throw DeviceFailure{HRESULT_FROM_WIN32(GetLastError())};
  using Entry = HRESULT (*)();
  const auto entry = reinterpret_cast<Entry>(GetProcAddress(library, "DllRegisterServer"));
  const HRESULT hr = entry ? entry() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  // The library is freed before Check can throw, so a failed registration does not leave it
  // loaded.
  FreeLibrary(library);
  Check(hr);
}

// The device's library and the driver stand-in, registered from the program folder when the
// registry this run uses lacks them.
void EnsureRegistered() {
  const std::string folder = ProgramFolder();
  // The InprocServer32 subkey is tested, not just the class key, because an in-process
  // CoCreateInstance needs it.
  if (!KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + norv::guid_to_string(CLSID_FotrixDevicePAL) + "\\InprocServer32"))
    Register(folder + "fotrixp.so");
  if (!KeyExists(HKEY_LOCAL_MACHINE, kDriverServiceKey)) Register(folder + "ftxthp.so");
}

// Owns one reference that a call has already counted and releases it at the end of its scope. Pass
// it by reference: a copy would release the same reference twice.
template <class Interface>
struct Held {
  Interface* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
  Interface* operator->() const { return p; }
};

// Four interfaces of one device object. If a query in the constructor throws, the members already
// built are still destroyed, so the references obtained so far are released.
struct Device {
  Held<IFotrixAcquire> acquire;
  Held<IFotrixPort> port;
  Held<IFotrixProcess> process;
  Held<IFotrixPreview> preview;

  Device() {
    Check(CoCreateInstance(CLSID_FotrixDevicePAL, nullptr, CLSCTX_INPROC_SERVER, IID_IFotrixAcquire,
                           reinterpret_cast<void**>(&acquire.p)));
    Check(acquire->QueryInterface(IID_IFotrixPort, reinterpret_cast<void**>(&port.p)));
    Check(acquire->QueryInterface(IID_IFotrixProcess, reinterpret_cast<void**>(&process.p)));
    Check(acquire->QueryInterface(IID_IFotrixPreview, reinterpret_cast<void**>(&preview.p)));
  }
};

void ApplyProcessing(Device& device, const Options& options) {
  // A width of 0 and a filter of -1 are the defaults of Options and mean not given; the device
  // then keeps its own value.
  if (options.size.first > 0) Check(device.process->SetFinalSize(short(options.size.first), short(options.size.second), 24));
  if (options.filter >= 0) Check(device.process->SetProcessFilter(options.filter));
  // SetCrop takes all four sides at once, so the device's present values are read first and the
  // named ones laid over them. With crops of 0, 0, 0, 0 and CropLeft=10, the call is SetCrop(10,
  // 0, 0, 0).
  short crop[4] = {};
  Check(device.process->GetCrop(&crop[0], &crop[1], &crop[2], &crop[3]));
  bool crops = false;
  for (const auto& [name, value] : options.settings) {
    IFotrixProcess* p = device.process.p;
    if (name == "Tint") Check(p->SetTint(value));
    else if (name == "Red") Check(p->SetRed(value));
    else if (name == "Green") Check(p->SetGreen(value));
    else if (name == "Blue") Check(p->SetBlue(value));
    else if (name == "Saturation") Check(p->SetSaturation(value));
    else if (name == "Brightness") Check(p->SetBrightness(value));
    else if (name == "Contrast") Check(p->SetContrast(value));
    else if (name == "Gamma") Check(p->SetGamma(value));
    else if (name == "Sharpness") Check(p->SetSharpness(value));
    else {
      // Whatever is none of the nine names above is taken for a crop, which holds because the
      // command line lets through only names that IsSetting knows. A name added there needs a
      // branch here too.
      const char* names[] = {"CropLeft", "CropTop", "CropRight", "CropBottom"};
      for (int i = 0; i < 4; ++i)
        if (name == names[i]) crop[i] = short(value);
      crops = true;
    }
  }
  if (crops) Check(device.process->SetCrop(crop[0], crop[1], crop[2], crop[3]));
}

// The processed picture as a 24-bit BMP file's bytes.
std::vector<BYTE> ProcessToBmp(Device& device) {
  short width = 0, height = 0, bits = 0;
  Check(device.process->GetFinalSize(&width, &height, &bits));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Rows of a DIB are padded to a multiple of 4 bytes: a width of 101 takes 303 bytes, and (303 +
  // 3) / 4 * 4 makes 304.
  const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
  header.biSizeImage = DWORD(stride * std::size_t(height));
  std::vector<BYTE> pixels(header.biSizeImage);
  const HRESULT hr = device.acquire->ProcessInto(&header, pixels.data());
  // A success code other than S_OK also counts as no picture; it becomes E_ABORT so that the
  // printed result is a failure.
  if (hr != S_OK) throw DeviceFailure{FAILED(hr) ? hr : E_ABORT};
  return BmpFile(header, pixels.data(), pixels.size());
}

struct FrameFacts {
  int mode = 0;
  int passes = 0;
  int lines = 0;
};

// The block from GetRawData is this function's to free. If it cannot be locked, the facts stay 0.
FrameFacts RawFacts(Device& device) {
  FrameFacts facts;
  HGLOBAL block = nullptr;
  Check(device.process->GetRawData(&block));
  if (const auto* header = static_cast<const FotrixRawHeader*>(GlobalLock(block))) {
    facts.mode = int(header->snap_mode);
    facts.passes = header->passes;
    facts.lines = header->line_count;
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return facts;
}

// Saves the raw frame through the device, which writes a temporary file and renames it into
// place: a failed save keeps the old file.
void SaveRaw(Device& device, const std::string& path) {
  const HRESULT hr = device.process->SaveRawFile(path.c_str());
  if (FAILED(hr)) throw DeviceFailure{hr};
}

void PrintFacts(const std::string& command, const FrameFacts& facts, Device& device, Sink& sink) {
  short width = 0, height = 0, bits = 0;
  device.process->GetFinalSize(&width, &height, &bits);
  std::printf("{\"command\":\"%s\",\"mode\":%d,\"passes\":%d,\"lines\":%d,\"width\":%d,\"height\":%d,\"events\":%s}\n",
              command.c_str(), facts.mode, facts.passes, facts.lines, width, height, sink.EventsJson().c_str());
}

void Snap(Device& device, Sink& sink, const Options& options) {
  Check(device.port->SetLptPort(0));
  Check(device.acquire->SetCameraSource(options.camera));
  Check(device.acquire->SetSnapMode(options.mode));
  Check(device.acquire->SetColorSource(options.colour));
  Check(device.acquire->SetNegative(options.negative));
  ApplyProcessing(device, options);
  // The event may still be set from a callback during the setup above, which would end the wait at
  // once; hence the reset just before Snap.
  ResetEvent(sink.ended);
  Check(device.acquire->Snap());
  // DataAvailable, Error or lost video ends the wait. The loop after it sends the same negative
  // setting again merely as a probe, until the device stops answering FTX_E_BUSY.
  WaitForSingleObject(sink.ended, INFINITE);
  // The snap has told how it ended; the worker is idle once the job is over.
  while (device.acquire->SetNegative(options.negative) == FTX_E_BUSY) {
  }
  BOOL complete = FALSE;
  // The event does not tell success from failure, so the device is asked whether it holds a
  // complete frame.
  Check(device.process->CanProcess(&complete));
  if (!complete) throw DeviceFailure{sink.Failure()};
  const FrameFacts facts = RawFacts(device);
  std::vector<BYTE> picture;
  // The picture is made before either file is saved, so a failure in processing leaves both
  // unwritten.
  if (!options.out.empty()) picture = ProcessToBmp(device);
  if (!options.raw.empty()) SaveRaw(device, options.raw);
  if (!picture.empty()) toolkit::SaveBytes(options.out, picture);
  PrintFacts("snap", facts, device, sink);
}

void Process(Device& device, Sink& sink, const Options& options) {
  // The loaded frame takes the place of a snap; this path sets no port and waits for no event.
  Check(device.process->LoadRawFile(options.input.c_str()));
  ApplyProcessing(device, options);
  const FrameFacts facts = RawFacts(device);
  toolkit::SaveBytes(options.out, ProcessToBmp(device));
  PrintFacts("process", facts, device, sink);
}

void Preview(Device& device, Sink& sink, const Options& options) {
  Check(device.port->SetLptPort(0));
  HGLOBAL dib = nullptr;
  Check(options.preview_colour ? device.preview->AllocColorPreviewBuffer(&dib)
                                : device.preview->AllocGreyPreviewBuffer(&dib));
  sink.WantFrames(options.frames);
  ResetEvent(sink.ended);
  // Results are carried in hr instead of checked at once, so that the clean-up below also runs
  // after a failure.
  HRESULT hr = device.preview->SetPreviewBuffer(dib);
  if (SUCCEEDED(hr)) hr = device.preview->StartPreview();
  if (SUCCEEDED(hr)) WaitForSingleObject(sink.ended, INFINITE);
  // The order matters: stop the preview, detach the buffer, then free it, so the device no longer
  // has the memory when it goes.
  device.acquire->Abort();
  device.preview->SetPreviewBuffer(nullptr);
  device.preview->FreePreviewBuffer(dib);
  Check(hr);
  const auto frames = sink.Frames();
  // Too few frames means that an error or lost video ended the wait. The folder is made after this
  // test, so such a run writes nothing.
  if (int(frames.size()) < options.frames) throw DeviceFailure{sink.Failure()};
  std::filesystem::create_directories(options.out);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%03zu.bmp", i);
    toolkit::SaveBytes(std::filesystem::path(options.out) / name, frames[i]);
  }
  // The sizes are fixed per preview kind, 300 x 90 in colour and 160 x 120 in grey, not read from
  // the frames.
  std::printf("{\"command\":\"preview\",\"frames\":%zu,\"width\":%d,\"height\":%d,\"events\":%s}\n", frames.size(),
              options.preview_colour ? 300 : 160, options.preview_colour ? 90 : 120, sink.EventsJson().c_str());
}

}  // namespace

// Names must match exactly, case included.
bool IsSetting(const std::string& name) {
  static const char* const kNames[] = {"Tint",     "Red",        "Green",    "Blue",      "Saturation",
                                       "Brightness", "Contrast", "Gamma",    "Sharpness", "CropLeft",
                                       "CropTop",  "CropRight",  "CropBottom"};
  for (const char* known : kNames)
    if (name == known) return true;
  return false;
}

int Run(const Options& options) {
  // Declared first so that it is destroyed last, after the device's interfaces have been released.
  toolkit::ComSession com;
  Sink sink;
  try {
    EnsureRegistered();
    Device device;
    Check(device.acquire->AdviseDirect(&sink));
    try {
      if (options.command == "snap") Snap(device, sink, options);
      else if (options.command == "process") Process(device, sink, options);
      else Preview(device, sink, options);
    } catch (...) {
      // Any exception unadvises the sink before it travels on, while the device still exists.
      device.acquire->AdviseDirect(nullptr);
      throw;
    }
    device.acquire->AdviseDirect(nullptr);
  } catch (const DeviceFailure& failure) {
    // The cast to DWORD keeps a negative result at eight digits where unsigned long has 64 bits:
    // E_FAIL prints as 0x80004005.
    std::printf("0x%08lX\n", static_cast<unsigned long>(DWORD(failure.result)));
    CloseHandle(sink.ended);
    return 1;
  }
  CloseHandle(sink.ended);
  return 0;
}

}  // namespace ftxsnap
