// A control inside its panel file: the attribute stream (control type and look block), the
// window shape and the named pictures, and the place the panel keeps beside them.
#include <cstring>
#include <memory>
#include <string>

#include "ctlkit/com_ref.h"
#include "ctlkit/control_attributes.h"
#include "streams/stream_io.h"

namespace ctlkit {
namespace {

using StreamRef = ComRef<IStream>;

StreamRef OpenNamed(IStorage* storage, const OLECHAR* name) {
  StreamRef opened;
  OpenStreamIn(storage, name, &opened);
  return opened;
}

// The window shape as stored, or nothing when the stream does not hold one whole block.
std::vector<BYTE> ReadWindowShape(IStream* stream) {
  std::uint64_t end = 0;
  if (!StreamSize(stream, &end)) return {};
  constexpr std::uint64_t kLargest = sizeof(RGNDATAHEADER) + std::uint64_t(kMaxRegionRectangles) * sizeof(RECT);
  if (end < sizeof(RGNDATAHEADER) || end > kLargest) return {};
  std::vector<BYTE> block(static_cast<std::size_t>(end));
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
  HRESULT result = CreateStreamIn(storage, kAttributesStream, &stream);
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
    later = CreateStreamIn(storage, kWindowShapeStream, &stream);
    if (SUCCEEDED(later)) later = WriteExact(stream.get(), state.region_data.data(), ULONG(state.region_data.size()));
  } else {
    storage->DestroyElement(kWindowShapeStream);
  }
  if (!pictures.entries().empty()) {
    HRESULT hr = CreateStreamIn(storage, kNamedPicturesStream, &stream);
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

std::vector<BYTE> LoadControlWindowShape(IStorage* storage) {
  if (storage == nullptr) return {};
  StreamRef stream = OpenNamed(storage, kWindowShapeStream);
  return stream ? ReadWindowShape(stream.get()) : std::vector<BYTE>{};
}

HRESULT SavePanelPosition(IStorage* storage, const PanelPositionInfo& position) {
  if (storage == nullptr) return E_INVALIDARG;
  StreamRef stream;
  const HRESULT hr = CreateStreamIn(storage, kPositionStream, &stream);
  return FAILED(hr) ? hr : WriteExact(stream.get(), &position, sizeof position);
}

HRESULT LoadPanelPosition(IStorage* storage, PanelPositionInfo* position) {
  if (storage == nullptr || position == nullptr) return E_INVALIDARG;
  StreamRef stream;
  if (const HRESULT hr = OpenStreamIn(storage, kPositionStream, &stream); FAILED(hr)) return hr;
  PanelPositionInfo record;
  if (ReadUpTo(stream.get(), reinterpret_cast<BYTE*>(&record), sizeof record) != sizeof record) return E_FAIL;
  record.name[sizeof record.name - 1] = '\0';
  *position = record;
  return S_OK;
}

}  // namespace ctlkit
