// A control inside its panel file: the attribute stream (control type and look block), the
// window shape and the named pictures, and the position the panel keeps beside them.
#include <cstring>
#include <memory>
#include <string>

#include "ctlkit/control_attributes.h"
#include "streams/stream_io.h"

namespace ctlkit {
namespace {

constexpr DWORD kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kOpenMode = STGM_READ | STGM_SHARE_EXCLUSIVE;

struct ReleaseStream {
  void operator()(IStream* stream) const { stream->Release(); }
};
using StreamRef = std::unique_ptr<IStream, ReleaseStream>;

HRESULT CreateNamed(IStorage* storage, const OLECHAR* name, StreamRef* stream) {
  IStream* made = nullptr;
  const HRESULT hr = storage->CreateStream(name, kCreateMode, 0, 0, &made);
  stream->reset(SUCCEEDED(hr) ? made : nullptr);
  return SUCCEEDED(hr) && made == nullptr ? E_FAIL : hr;
}

StreamRef OpenNamed(IStorage* storage, const OLECHAR* name) {
  IStream* opened = nullptr;
  if (FAILED(storage->OpenStream(name, nullptr, kOpenMode, 0, &opened))) return nullptr;
  return StreamRef(opened);
}

// Reads until `size` bytes came or the stream ends; the count that came.
ULONG ReadUpTo(IStream* stream, BYTE* buffer, ULONG size) {
  ULONG total = 0;
  while (total < size) {
    ULONG read = 0;
    if (FAILED(stream->Read(buffer + total, size - total, &read)) || read == 0) break;
    total += read;
  }
  return total;
}

// The window shape as stored, or nothing when the stream does not hold one whole block.
std::vector<BYTE> ReadWindowShape(IStream* stream) {
  ULARGE_INTEGER end{};
  if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, &end))) return {};
  if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr))) return {};
  constexpr std::uint64_t kLargest = sizeof(RGNDATAHEADER) + std::uint64_t(kMaxRegionRectangles) * sizeof(RECT);
  if (end.QuadPart < sizeof(RGNDATAHEADER) || end.QuadPart > kLargest) return {};
  std::vector<BYTE> block(std::size_t(end.QuadPart));
  if (ReadUpTo(stream, block.data(), ULONG(block.size())) != block.size()) return {};
  // The header says how large the block is; a stream shorter than that is damaged, and its
  // rectangles would be read past the copy. Bytes after the block are not part of the shape.
  RGNDATAHEADER header;
  std::memcpy(&header, block.data(), sizeof header);
  const std::size_t size = RegionDataSize(header);
  if (size == 0 || size > block.size()) return {};
  block.resize(size);
  return block;
}

// The text from the panel's string table when the block names a string the table has.
void TextFromStrings(ControlAttributeHost& control) {
  LookBlock& look = control.look();
  if (look.string_id == 0 || control.attribute_state().panel == nullptr) return;
  INorvStringTable* strings = control.panel_strings();
  char text[sizeof look.text];
  if (strings != nullptr && strings->GetString(DWORD(look.string_id), text, sizeof text) == S_OK) {
    CopyLookText(look.text, kLookTextMax, text);
  }
}

void ReadAttributes(IStream* stream, ControlAttributeHost& control) {
  LookBlock& look = control.look();
  const bool keep_text = control.attribute_state().keep_text_on_load != 0;
  const std::string kept_text(look.text, strnlen(look.text, kLookTextMax));

  // The class fixes the control's type, so the stored one is not used.
  BYTE type[4];
  ReadUpTo(stream, type, sizeof type);
  BYTE stored[sizeof(LookBlock)];
  const ULONG came = ReadUpTo(stream, stored, sizeof stored);
  // What a shorter block lacks comes from the process-wide defaults.
  const LookBlock defaults = LookDefaults();
  auto* block = reinterpret_cast<BYTE*>(&look);
  std::memcpy(block, stored, came);
  std::memcpy(block + came, reinterpret_cast<const BYTE*>(&defaults) + came, sizeof(LookBlock) - came);
  // Texts from a file may lack their terminators.
  look.font_face[kLookFontFaceMax] = '\0';
  look.text[kLookTextMax] = '\0';
  if (keep_text) CopyLookText(look.text, kLookTextMax, kept_text.c_str());
}

}  // namespace

HRESULT SaveControl(IStorage* storage, std::int32_t control_type, const LookBlock& look,
                    const ControlAttributeState& state, const PictureList& pictures) {
  if (storage == nullptr) return E_INVALIDARG;
  StreamRef stream;
  HRESULT result = CreateNamed(storage, kAttributesStream, &stream);
  if (SUCCEEDED(result)) {
    BYTE record[kAttributesStreamSize];
    const auto type = LittleEndian32(std::uint32_t(control_type));
    std::memcpy(record, type.data(), type.size());
    std::memcpy(record + type.size(), &look, sizeof look);
    result = WriteExact(stream.get(), record, sizeof record);
  }
  // A shape or picture stream that cannot be made or written is reported after the others are
  // done, so the caller does not take a panel with lost pictures for saved.
  HRESULT later = S_OK;
  if (!state.region_data.empty()) {
    later = CreateNamed(storage, kWindowShapeStream, &stream);
    if (SUCCEEDED(later)) later = WriteExact(stream.get(), state.region_data.data(), ULONG(state.region_data.size()));
  } else {
    storage->DestroyElement(kWindowShapeStream);
  }
  if (!pictures.entries().empty()) {
    HRESULT hr = CreateNamed(storage, kNamedPicturesStream, &stream);
    if (SUCCEEDED(hr)) hr = pictures.Save(stream.get());
    if (SUCCEEDED(later)) later = hr;
  } else {
    storage->DestroyElement(kNamedPicturesStream);
  }
  stream.reset();
  if (FAILED(result)) return result;
  return FAILED(later) ? later : S_OK;
}

HRESULT LoadControl(IStorage* storage, ControlAttributeHost& control) {
  if (storage == nullptr) return E_INVALIDARG;
  ControlAttributeState& state = control.attribute_state();
  if (StreamRef stream = OpenNamed(storage, kAttributesStream)) ReadAttributes(stream.get(), control);

  state.region_data.clear();
  if (StreamRef stream = OpenNamed(storage, kWindowShapeStream)) state.region_data = ReadWindowShape(stream.get());

  // Without a stream the list lets go of every picture.
  StreamRef pictures = OpenNamed(storage, kNamedPicturesStream);
  control.named_pictures().Load(pictures.get(), state.panel);
  pictures.reset();

  TextFromStrings(control);
  const LookBlock& look = control.look();
  if (INorvTextRenderer* renderer = control.text_renderer()) {
    renderer->SetText(look.text);
    renderer->SetFont(look.font_face, look.font_size, look.font_style);
  }
  control.ReapplyHandleSize(SIZE{look.handle_width, look.handle_height});
  control.RecalcLayout();
  control.ApplyWindowShape();
  control.Repaint();
  return S_OK;
}

HRESULT SaveControlPosition(IStorage* storage, POINT position) {
  if (storage == nullptr) return E_INVALIDARG;
  StreamRef stream;
  const HRESULT hr = CreateNamed(storage, kPositionStream, &stream);
  if (FAILED(hr)) return hr;
  BYTE record[8];
  const auto x = LittleEndian32(std::uint32_t(position.x));
  const auto y = LittleEndian32(std::uint32_t(position.y));
  std::memcpy(record, x.data(), 4);
  std::memcpy(record + 4, y.data(), 4);
  return WriteExact(stream.get(), record, sizeof record);
}

HRESULT LoadControlPosition(IStorage* storage, POINT* position) {
  if (storage == nullptr || position == nullptr) return E_INVALIDARG;
  StreamRef stream = OpenNamed(storage, kPositionStream);
  if (!stream) return STG_E_FILENOTFOUND;
  BYTE record[8];
  if (ReadUpTo(stream.get(), record, sizeof record) != sizeof record) return E_FAIL;
  position->x = LONG(FromLittleEndian32(record));
  position->y = LONG(FromLittleEndian32(record + 4));
  return S_OK;
}

}  // namespace ctlkit
