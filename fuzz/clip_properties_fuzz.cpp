// The clip property set's stream form over arbitrary bytes: loaded as a clip file's "Properties"
// stream is (the class identifier, then the set's own data), every property the clip storage
// reads asked for, and what loaded saved and loaded again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "win/com.h"
#include "win/storage.h"
#include "win/video_system.h"

namespace {

// Owns one COM reference and releases it when the scope ends, so the early returns below need no
// cleanup. Calls fill p through its address, which must still be null then or the old reference
// would leak. A copy would release the same reference twice.
template <class Interface>
struct Held {
  Interface* p = nullptr;
  ~Held() {
    if (p != nullptr) p->Release();
  }
};

// The caller receives the only reference, or null on failure. TRUE ties the memory to the stream,
// so the last release frees both. A size of zero gives an empty stream, ready to be saved into.
IStream* stream_over(const void* bytes, std::size_t size) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || stream == nullptr) return nullptr;
  ULONG written = 0;
  if (size > 0) stream->Write(bytes, static_cast<ULONG>(size), &written);
  // Writing leaves the position at the end, where a load would find nothing to read.
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = SUCCEEDED(CoInitialize(nullptr));
  (void)initialised;
  // OleLoadFromStream takes the class from the leading 16 bytes, so a 10-byte input becomes a
  // 26-byte stream whose class is fixed.
  std::vector<std::uint8_t> bytes(sizeof(CLSID) + size);
  std::memcpy(bytes.data(), &CLSID_ClipPropertySet, sizeof(CLSID));
  if (size > 0) std::memcpy(bytes.data() + sizeof(CLSID), data, size);
  Held<IStream> stream{stream_over(bytes.data(), bytes.size())};
  if (stream.p == nullptr) return 0;
  Held<IClipPropertySet> set;
  if (FAILED(OleLoadFromStream(stream.p, IID_IClipPropertySet, reinterpret_cast<void**>(&set.p))) || set.p == nullptr)
    return 0;
  char text[260];
  LONG value = 0;
  for (const char* name : {"NLRClipDisplayName", "NLRClipName", "SourceTape", "ClipName"}) {
    set.p->GetString(name, text, sizeof text);
    // Claims only four bytes of the buffer, so longer text meets the size limit.
    set.p->GetString(name, text, 4);
    set.p->GetLong(name, &value);
  }
  for (const char* name : {"NLRClipSrcIn", "NLRClipLen", "NLRClipComponents", "NLRClipOffset", "Length", "Components",
                           "InsertComponents", "ClipComponents"})
    set.p->GetLong(name, &value);

  Held<IPersistStream> persist;
  if (FAILED(set.p->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist.p)))) return 0;
  Held<IStream> saved{stream_over(nullptr, 0)};
  if (saved.p == nullptr || FAILED(OleSaveToStream(persist.p, saved.p))) return 0;
  LARGE_INTEGER start{};
  saved.p->Seek(start, STREAM_SEEK_SET, nullptr);
  Held<IClipPropertySet> again;
  // A set that was saved successfully must load again; only that success is checked, the values
  // are not compared.
  if (FAILED(OleLoadFromStream(saved.p, IID_IClipPropertySet, reinterpret_cast<void**>(&again.p)))) std::abort();
  return 0;
}
