// The time-code box as an object: its glyph renderers and cells, attributes with the rate and
// field switches, values as frame or field counts, the control it follows and its
// "NorvTimeBoxAttributes" stream.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "control/mirrored_value.h"
#include "ctlkit/classes.h"
#include "stringbox/text_box_style.h"
#include "streams/stream_io.h"
#include "timecode/norv_time_code_box.h"
#include "win/user.h"

namespace ctlkit {

namespace {

constexpr const OLECHAR* kTimeBoxStream = u"NorvTimeBoxAttributes";
// Shown for any negative value; GetInt gives it back as -1.
constexpr char kNoValue[] = "--:--:--:--";
// The face is at most this many characters, whatever its field holds.
constexpr std::size_t kFaceCharacters = 29;

// The stream is little-endian whatever the byte order of the machine.
void Put32(BYTE* at, std::uint32_t value) {
  const auto bytes = LittleEndian32(value);
  std::memcpy(at, bytes.data(), 4);
}

}  // namespace

NorvTimeCodeBox::NorvTimeCodeBox(IUnknown* outer, HRESULT* hr) : NorvControl(outer, hr) {
  set_type(kTypeTimeCodeBox);
  for (auto& glyph : glyphs_) {
    // One renderer per glyph. A failure is reported through hr but does not stop the loop, and the
    // methods that use the renderers pass over a missing one.
    const HRESULT made = CreateObjectByClass(CLSID_NorvTextRenderer, IID_INorvTextRenderer, glyph.put_void());
    if (hr != nullptr && FAILED(made)) *hr = made;
  }
  SetUpGlyphs();
}

NorvTimeCodeBox::~NorvTimeCodeBox() = default;

ComUtilsObject* NorvTimeCodeBox::CreateObject(IUnknown* outer, HRESULT* hr) {
  // Only a failed allocation gives null. When a renderer could not be made, the object is still
  // returned, with the failure in hr.
  auto* box = new (std::nothrow) NorvTimeCodeBox(outer, hr);
  if (box == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return box;
}

// All characters share one cell size, the widest by the tallest glyph: digits 8 wide and a colon 4
// wide give cells of 8. This keeps a digit's place independent of its neighbours. It must run
// again after each change of font, before the layout is recalculated, because the box's sizes are
// built from the cells.
void NorvTimeCodeBox::SetUpGlyphs() {
  cell_width_ = cell_height_ = -1;
  for (std::size_t i = 0; i < glyphs_.size(); ++i) {
    if (!glyphs_[i]) continue;
    glyphs_[i]->SetFont(face_.data(), font_size_, font_style_);
    const char one[] = {kTimeCodeGlyphs[i], '\0'};
    glyphs_[i]->SetText(one);
    SIZE size{};
    if (FAILED(glyphs_[i]->GetSize(&size))) continue;
    cell_width_ = std::max(cell_width_, size.cx);
    cell_height_ = std::max(cell_height_, size.cy);
  }
}

TimeCode NorvTimeCodeBox::Code() const {
  TimeCode code;
  // 25 frames per second takes precedence when both switches are on; with neither, the code counts
  // 30 without dropping. The count itself starts at 0.
  if (fps25_ != 0)
    code.Set25();
  else if (drop_frame_ != 0)
    code.SetDropFrame();
  return code;
}

bool NorvTimeCodeBox::FieldSuffix() const {
  // Eleven characters of time code, a point and one digit make 13, as in "01:00:00:00.1".
  return fields_ != 0 && text_.size() == 13 && text_[11] == '.';
}

// ---- Values --------------------------------------------------------------------------------------

long NorvTimeCodeBox::GetInt() {
  // Only the first 11 characters are compared, so "--:--:--:--.-" also counts as no value.
  if (text_.compare(0, 11, kNoValue) == 0) return -1;
  std::string digits = text_;
  long field = 0;
  const bool suffix = FieldSuffix();
  if (suffix) {
    field = std::atol(digits.c_str() + 12);
    digits.resize(11);
  }
  TimeCode code = Code();
  code.Parse(digits);
  // In field mode the result is in fields: "00:00:01:00.1" at 30 frames per second is 30 * 2 + 1 =
  // 61.
  return suffix || fields_ != 0 ? long(code.GetFrames()) * 2 + field : long(code.GetFrames());
}

HRESULT NorvTimeCodeBox::SetInt(long value) {
  // A value arriving during an edit is dropped with S_OK, so it cannot overwrite what is being
  // typed.
  if (state_ & kStateFocused) return S_OK;
  const std::string before = text_;
  if (value < 0) {
    text_ = kNoValue;
    if (fields_ != 0) text_ += ".-";
  } else {
    TimeCode code = Code();
    // The low bit of a field count is the field and the rest is the frame: 61 gives frame 30 and
    // the suffix ".1".
    code.SetFrames(fields_ != 0 ? std::uint32_t(value) >> 1 : std::uint32_t(value));
    text_ = code.Format();
    if (fields_ != 0) text_ += (value & 1) ? ".1" : ".0";
  }
  // Only the cells that changed are painted again.
  std::size_t same_front = 0;
  while (same_front < before.size() && same_front < text_.size() && before[same_front] == text_[same_front])
    ++same_front;
  std::size_t same_back = 0;
  // The common tail is counted only within what the common front left over, so no character
  // belongs to both.
  while (same_back < before.size() - same_front && same_back < text_.size() - same_front &&
         before[before.size() - 1 - same_back] == text_[text_.size() - 1 - same_back])
    ++same_back;
  // From "00:00:01:09" to "00:00:01:10" the front matches for 9 characters and the tail for none,
  // so cells 9 and 10 are painted.
  const std::size_t changed_end = text_.size() - same_back;
  if (changed_end > same_front || before.size() != text_.size()) {
    const RECT strip = Strip();
    // The larger of the old and new ends is taken, so cells that a longer former text used are
    // painted over too.
    RECT changed{LONG(strip.left + LONG(same_front) * cell_width_), strip.top,
                 LONG(strip.left + LONG(std::max(changed_end, before.size() - same_back)) * cell_width_), strip.bottom};
    Invalidate(&changed, FALSE);
    NotifyLinked(nullptr);
  }
  return S_OK;
}

// ---- Attributes ----------------------------------------------------------------------------------

HRESULT NorvTimeCodeBox::SetAttribute(long id, LONG_PTR value) {
  switch (id) {
    case kAttrBoxTextColor: normal_ = COLORREF(value); break;
    case kAttrBoxTextColorHigh: focused_ = COLORREF(value); break;
    case kAttrBoxTextColorExcited: excited_ = COLORREF(value); break;
    case kAttrDropFrame: {
      const std::int32_t drop = value != 0 ? 1 : 0;
      if (drop == drop_frame_) return S_OK;
      // Read before drop_frame_ changes, because GetInt takes the rate from the members; SetInt
      // below then writes with the new one.
      long shown = GetInt();
      // Zero and "no value" look the same at either rate and need no conversion.
      if (shown > 0) {
        // The same hours, minutes, seconds and frames stay on screen at the new count.
        TimeCode before, after;
        if (drop_frame_ != 0) before.SetDropFrame();
        if (drop != 0) after.SetDropFrame();
        before.SetFrames(std::uint32_t(shown));
        after.FromBcd(before.ToBcd());
        shown = long(after.GetFrames());
      }
      drop_frame_ = drop;
      return SetInt(shown);
    }
    case kAttr25Fps: {
      const std::int32_t fps25 = value != 0 ? 1 : 0;
      if (fps25 == fps25_) return S_OK;
      // Unlike the drop-frame switch, this one keeps the count and lets the digits change: frame
      // 30 shows as "00:00:01:00" at 30 frames per second and as "00:00:01:05" at 25.
      const long shown = GetInt();
      fps25_ = fps25;
      return SetInt(shown);
    }
    case kAttrBoxFontName: {
      const auto* face = reinterpret_cast<const char*>(value);
      if (face == nullptr || std::strcmp(face, face_.data()) == 0) return S_OK;
      const std::size_t length = strnlen(face, kFaceCharacters);
      std::memcpy(face_.data(), face, length);
      face_[length] = '\0';
      SetUpGlyphs();
      RecalcLayout();
      break;
    }
    case kAttrBoxFontSize:
    case kAttrBoxFontStyle: {
      std::int32_t& field = id == kAttrBoxFontSize ? font_size_ : font_style_;
      if (value == field) return S_OK;
      // Only the low 15 bits are kept, so the stored size or style is from 0 to 32767.
      field = std::int32_t(value & 0x7FFF);
      SetUpGlyphs();
      RecalcLayout();
      break;
    }
    case kAttrFields: {
      const std::int32_t fields = value != 0 ? 1 : 0;
      // FieldSuffix looks at fields_, so the text is adjusted before the member is set. Switching
      // on doubles what GetInt reports, as "00:00:01:00" goes from 30 frames to 60 fields.
      if (fields != fields_) {
        if (fields != 0)
          text_ += ".0";
        else if (FieldSuffix())
          text_.resize(11);
      }
      fields_ = fields;
      SetUpGlyphs();
      RecalcLayout();
      break;
    }
    case kAttrTimeBoxStyleFlags: look().reserved1 = std::uint32_t(value); break;
    default: return NorvControl::SetAttribute(id, value);
  }
  // Cases that end in break repaint the whole box here; those that return early changed nothing or
  // left the painting to SetInt.
  Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvTimeCodeBox::GetAttribute(long id, void* out) {
  std::int32_t value = 0;
  switch (id) {
    case kAttrBoxTextColor: value = std::int32_t(normal_); break;
    case kAttrBoxTextColorHigh: value = std::int32_t(focused_); break;
    case kAttrBoxTextColorExcited: value = std::int32_t(excited_); break;
    case kAttrDropFrame: value = drop_frame_; break;
    case kAttr25Fps: value = fps25_; break;
    case kAttrFields: value = fields_; break;
    case kAttrBoxFontSize: value = font_size_; break;
    case kAttrBoxFontStyle: value = font_style_; break;
    case kAttrTimeBoxStyleFlags: value = std::int32_t(look().reserved1); break;
    case kAttrBoxFontName:
      if (out == nullptr) return E_INVALIDARG;
      // Copies the name with its terminating zero, so the caller's buffer needs room for up to
      // kTimeBoxFaceBytes.
      std::memcpy(out, face_.data(), strnlen(face_.data(), kTimeBoxFaceBytes - 1) + 1);
      return S_OK;
    default: return NorvControl::GetAttribute(id, out);
  }
  if (out == nullptr) return E_INVALIDARG;
  // Each numeric attribute is written as four bytes, and memcpy lets out have any alignment.
  std::memcpy(out, &value, sizeof value);
  return S_OK;
}

// ---- Window and sizes ----------------------------------------------------------------------------

HRESULT NorvTimeCodeBox::CreateWindow(HWND parent, long x, long y) {
  if (window() != nullptr) return E_FAIL;
  return CreateControlWindow(parent, x, y, WS_TABSTOP, "TimeCodeWindow") != nullptr ? S_OK : E_FAIL;
}

// Painting, the caret, hit testing and partial repaints all take the cells from here, which keeps
// them in step. The result is in window coordinates; Render adds its own offset.
RECT NorvTimeCodeBox::Strip() const {
  const POINT body = area_offset();
  const LONG half = std::min(minimum_size_.cx, minimum_size_.cy) / 2;
  const LONG left = body.x + look().border_x + half, top = body.y + look().edge_size;
  return RECT{left, top, LONG(left + LONG(text_.size()) * cell_width_), top + cell_height_};
}

HRESULT NorvTimeCodeBox::GetMinimumSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  const LookBlock& look = this->look();
  // The height is added to the width to leave half of it free at each end. Eleven cells of 8 by 16
  // with border 1 and edge 2 give a height of 22 and a width of 88 + 22 + 2 = 112; Strip then
  // starts 12 in and ends 12 short of the right side.
  const LONG height = cell_height_ + 2 * look.border_y + 2 * look.edge_size;
  *out = SIZE{LONG(text_.size()) * cell_width_ + height + 2 * look.border_x, height};
  out->cx = std::max<LONG>(out->cx, look.handle_width);
  out->cy = std::max<LONG>(out->cy, look.handle_height);
  return S_OK;
}

HRESULT NorvTimeCodeBox::GetPreferredSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  const POINT body = area_offset(), content = content_offset();
  const SIZE content_size = this->content_size();
  *out = SIZE{std::max(content.x + content_size.cx, body.x + minimum_size_.cx),
              std::max(body.y + minimum_size_.cy, content.y + content_size.cy)};
  return S_OK;
}

BOOL NorvTimeCodeBox::HitTest(POINT point) {
  const RECT strip = Strip();
  // The right and bottom edges are outside, so a point that passes gives CellAt an index below the
  // text's length.
  return point.x >= strip.left && point.x < strip.right && point.y >= strip.top && point.y < strip.bottom;
}

// ---- Links ---------------------------------------------------------------------------------------

HRESULT NorvTimeCodeBox::OnLinkedChange(NorvLinkRecord* record, long cookie) {
  INorvControl* source = record != nullptr ? record->control : nullptr;
  if (source == nullptr) return S_OK;
  const long type = source->GetType();
  const bool counter = type == kTypeSequenceScrollBar || type == kTypeSlider;
  const bool text_box = type == kTypeStringBox || type == kTypeTimeCodeBox || type == kTypeNumberBox;
  const std::string before = text_;
  if (cookie == 5 && text_box) {
    char taken[kTimeCodeTextMax + 1] = {};
    // Another box's text is taken over as it stands, without parsing, up to kTimeCodeTextMax
    // characters; counters go through SetInt and are formatted at this box's rate.
    if (SUCCEEDED(source->GetText(taken, sizeof taken))) text_.assign(taken, strnlen(taken, kTimeCodeTextMax));
  } else if (cookie == 5 && counter) {
    SetInt(source->GetInt());
  } else if (cookie == 6 && counter) {
    SetInt(MirroredValue(source));
  } else {
    return S_OK;
  }
  if (text_ != before) {
    Invalidate(nullptr, FALSE);
    if (INorvNotify* sink = notify()) sink->OnClick(this);
  }
  NotifyLinked(record);
  return S_OK;
}

// ---- Stream --------------------------------------------------------------------------------------

HRESULT NorvTimeCodeBox::Save(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  ComRef<IStream> stream;
  if (const HRESULT hr = CreateStreamIn(storage, kTimeBoxStream, &stream); FAILED(hr)) return hr;
  // Layout: type at 0, the three colours at 4, 8 and 12, the face name from 16, font size at 96
  // and style at 100. Starting from zeros ends the name and fills the rest of its field. The rate
  // and field switches are not part of this record.
  std::array<BYTE, kTimeBoxStreamBytes> record{};
  Put32(record.data(), std::uint32_t(GetType()));
  Put32(record.data() + 4, normal_);
  Put32(record.data() + 8, focused_);
  Put32(record.data() + 12, excited_);
  std::memcpy(record.data() + 16, face_.data(), strnlen(face_.data(), kTimeBoxFaceBytes - 1));
  Put32(record.data() + 96, std::uint32_t(font_size_));
  Put32(record.data() + 100, std::uint32_t(font_style_));
  if (const HRESULT hr = WriteExact(stream.get(), record.data(), kTimeBoxStreamBytes); FAILED(hr)) return hr;
  return NorvControl::Save(storage);
}

HRESULT NorvTimeCodeBox::Load(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  ComRef<IStream> stream;
  // Without this stream the present colours and font stay, and the base class still loads its own
  // part.
  if (SUCCEEDED(OpenStreamIn(storage, kTimeBoxStream, &stream))) {
    std::array<BYTE, kTimeBoxStreamBytes> record{};
    ReadUpTo(stream.get(), record.data(), kTimeBoxStreamBytes);
    normal_ = FromLittleEndian32(record.data() + 4);
    focused_ = FromLittleEndian32(record.data() + 8);
    excited_ = FromLittleEndian32(record.data() + 12);
    // The face is ended inside its field whether or not the file ended it.
    std::memcpy(face_.data(), record.data() + 16, kTimeBoxFaceBytes);
    face_[kTimeBoxFaceBytes - 1] = '\0';
    font_size_ = std::int32_t(FromLittleEndian32(record.data() + 96));
    font_style_ = std::int32_t(FromLittleEndian32(record.data() + 100));
  }
  const HRESULT loaded = NorvControl::Load(storage);
  if (SUCCEEDED(loaded)) {
    // The font may have changed, so the glyphs are measured again before the layout uses them.
    SetUpGlyphs();
    RecalcLayout();
    Invalidate(nullptr, FALSE);
  }
  return loaded;
}

}  // namespace ctlkit
