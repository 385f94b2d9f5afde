// Fuzz target for a control's properties in their stream form: the input is the stream. A control
// exchanging every kind of property (text, short, long, unsigned long, truth value, blob, picture)
// under a version gate loads it; what loaded is saved and loaded again and must come back the
// same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "norv/com_ref.h"
#include "olecontrol/picture_holder.h"
#include "olecontrol/prop_exchange.h"
#include "win/memory.h"

namespace {

struct Properties {
  DWORD version = 0;
  std::string text;
  SHORT small = 0;
  LONG large = 0;
  ULONG id = 0;
  BOOL flag = FALSE;
  SHORT late = 0;
  HGLOBAL blob = nullptr;
  CPictureHolder picture;

  ~Properties() {
    if (blob != nullptr) GlobalFree(blob);
  }
  void exchange(CPropExchange& px) {
    px.ExchangeVersion(version, 0x00040000, TRUE);
    PX_String(&px, "VideoFormat", text, "Default");
    PX_Short(&px, "Tint", small, 0);
    PX_Long(&px, "Count", large, 0);
    PX_ULong(&px, "SaveFileTypeID", id, 0);
    PX_Bool(&px, "ColorSource", flag, TRUE);
    PX_Picture(&px, "Picture", picture);
    HGLOBAL loaded = blob;
    PX_Blob(&px, "UnprocessedData", loaded);
    if (px.IsLoading() && loaded != blob) {
      if (blob != nullptr) GlobalFree(blob);
      blob = loaded;
    }
    if (version >= 0x00030000) PX_Short(&px, "PreviewType", late, 1);
  }
  norv::olecontrol::Exchange exchanger() {
    return [this](CPropExchange& px) { exchange(px); };
  }
};

norv::ComRef<IStream> stream_over(const std::uint8_t* bytes, std::size_t size) {
  norv::ComRef<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()))) return {};
  ULONG written = 0;
  if (size > 0) stream->Write(bytes, static_cast<ULONG>(size), &written);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto stream = stream_over(data, size);
  if (!stream) return 0;
  Properties first;
  if (FAILED(norv::olecontrol::load_properties(stream.get(), first.exchanger()))) return 0;

  auto again = stream_over(nullptr, 0);
  if (FAILED(norv::olecontrol::save_properties(again.get(), first.exchanger()))) std::abort();
  LARGE_INTEGER start{};
  again->Seek(start, STREAM_SEEK_SET, nullptr);
  Properties second;
  if (FAILED(norv::olecontrol::load_properties(again.get(), second.exchanger()))) std::abort();
  if (second.text != first.text || second.small != first.small || second.large != first.large ||
      second.id != first.id || second.flag != first.flag || second.late != first.late ||
      second.picture.packed_dib() != first.picture.packed_dib())
    std::abort();
  return 0;
}
