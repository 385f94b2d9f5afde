// The base behaviour of the numbered attributes: one table says, for every id the base knows,
// how a value is stored, how it is read back and whether the control repaints.
#include "ctlkit/control_attributes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace ctlkit {
namespace {

// Answers numbered set and get requests for a control from one sorted table, whose rows join an id
// to a set rule, a get rule and the field they work on. A set passes through FindRow, RefuseValue
// and ApplySet, which changes the look block or the attribute state and returns whether the common
// repaint follows; rules that repaint themselves return false. A get copies the field to the
// caller's pointer. Block fields are reached by byte offset and state fields by member pointer, so
// an id that fits an existing rule needs only a new row.
enum class SetRule : std::uint8_t {
  Fail,              // not an attribute of the base
  NotImplemented,    // the control classes answer it
  BlockWord,         // a 32-bit block field
  BlockWordChanged,  // a 32-bit block field; nothing when the value is the same
  BlockHalf,         // a 16-bit block field
  FontFace,
  FontNumber,        // font size or style: the value AND 0x7FFF
  Text,
  Panel,
  StateWord,         // a state field, stored as given
  StateWordChanged,  // a state field; nothing when the value is the same
  StateTruth,        // a state field, stored as value != 0
  StringId,
  DropPictures,
  WindowShape,
  RegionOffset,      // a 32-bit block field, then the window shape again
  ContentOffset,     // an offset pair from a pointer to two int32
};

// The rule also fixes how many bytes are written, from two for BlockHalf to a whole text for
// FontFace and Text, so the caller's buffer has to fit the id it asks for.
enum class GetRule : std::uint8_t {
  Fail,
  NotImplemented,
  BlockWord,
  BlockHalfWidened,  // a 16-bit block field written as 32 bits, zero-extended
  BlockHalf,         // a 16-bit block field written as 16 bits
  FontFace,
  Text,
  Panel,
  StateWord,
  ContentOffset,
};

using StateField = std::int32_t ControlAttributeState::*;

// Block rules use block_offset and state rules use state_field, which must not be null for them.
// ApplySet reads repaints only for StateWord; the other rules decide on the repaint themselves.
struct AttributeRow {
  long id;
  SetRule set;
  GetRule get;
  std::size_t block_offset = 0;
  StateField state_field = nullptr;
  bool repaints = false;
};

constexpr AttributeRow Colour(long id, std::size_t offset) {
  return {id, SetRule::BlockWord, GetRule::BlockWord, offset, nullptr, true};
}
// A set keeps the low 16 bits and a get widens them without sign, so -1 is stored as 0xFFFF and
// read back as 65535.
constexpr AttributeRow Half(long id, std::size_t offset) {
  return {id, SetRule::BlockHalf, GetRule::BlockHalfWidened, offset, nullptr, true};
}
// Both operations return E_NOTIMPL, which lets a caller tell these ids from unknown ones, which
// give E_FAIL.
constexpr AttributeRow ClassesAnswer(long id) { return {id, SetRule::NotImplemented, GetRule::NotImplemented}; }
constexpr AttributeRow State(long id, SetRule set, GetRule get, StateField field, bool repaints = false) {
  return {id, set, get, 0, field, repaints};
}

// The offset must name a field as wide as the row's rule reads and writes, since the rules copy 2,
// 4 or sizeof(LookOffset) bytes without knowing the field's type.
#define BLOCK(field) offsetof(LookBlock, field)
using S = ControlAttributeState;

// Every id of 1..92 the base answers otherwise than with E_FAIL for both operations.
constexpr std::array kAttributes = {
    Colour(1, BLOCK(text_colour)),
    Colour(2, BLOCK(text_colour_pressed)),
    ClassesAnswer(3),
    AttributeRow{4, SetRule::Fail, GetRule::NotImplemented},
    ClassesAnswer(5),
    AttributeRow{6, SetRule::Fail, GetRule::NotImplemented},
    Half(7, BLOCK(edge_size)),
    AttributeRow{8, SetRule::FontFace, GetRule::FontFace},
    AttributeRow{9, SetRule::FontNumber, GetRule::BlockHalf, BLOCK(font_size)},
    AttributeRow{10, SetRule::FontNumber, GetRule::BlockHalf, BLOCK(font_style)},
    AttributeRow{11, SetRule::BlockWord, GetRule::BlockWord, BLOCK(border_x), nullptr, true},
    AttributeRow{12, SetRule::BlockWord, GetRule::BlockWord, BLOCK(border_y), nullptr, true},
    ClassesAnswer(13),
    Half(14, BLOCK(glow_spill)),
    ClassesAnswer(15),
    ClassesAnswer(16),
    ClassesAnswer(18),
    ClassesAnswer(19),
    AttributeRow{21, SetRule::Text, GetRule::Text},
    ClassesAnswer(22),
    AttributeRow{23, SetRule::Panel, GetRule::Panel},
    State(24, SetRule::StateTruth, GetRule::StateWord, &S::class_flag),
    State(25, SetRule::StateWordChanged, GetRule::StateWord, &S::class_value, true),
    AttributeRow{27, SetRule::BlockWordChanged, GetRule::BlockWord, BLOCK(content_alignment), nullptr, true},
    Colour(28, BLOCK(face_colour)),
    Colour(29, BLOCK(face_colour_pressed)),
    Colour(30, BLOCK(face_colour_excited)),
    Colour(31, BLOCK(glow_colour)),
    State(32, SetRule::StateWord, GetRule::StateWord, &S::control_id),
    AttributeRow{34, SetRule::BlockWord, GetRule::BlockWord, BLOCK(content_alpha), nullptr, true},
    ClassesAnswer(35),
    Colour(37, BLOCK(glow_colour_excited)),
    Colour(38, BLOCK(text_colour_excited)),
    Colour(42, BLOCK(text_colour_dimmed)),
    Colour(43, BLOCK(face_colour_dimmed)),
    State(47, SetRule::StateWord, GetRule::Fail, &S::parent_paints),
    Half(51, BLOCK(glow_alpha)),
    Half(52, BLOCK(glow_alpha_excited)),
    Half(53, BLOCK(bulb_alpha)),
    AttributeRow{54, SetRule::StringId, GetRule::BlockWord, BLOCK(string_id)},
    ClassesAnswer(55),
    State(56, SetRule::StateWord, GetRule::StateWord, &S::command_id),
    ClassesAnswer(57),
    AttributeRow{59, SetRule::NotImplemented, GetRule::Fail},
    State(61, SetRule::StateWord, GetRule::StateWord, &S::keep_text_on_load),
    AttributeRow{70, SetRule::BlockWord, GetRule::BlockWord, BLOCK(class_value), nullptr, true},
    AttributeRow{71, SetRule::BlockWord, GetRule::BlockWord, BLOCK(class_state_mask), nullptr, true},
    AttributeRow{72, SetRule::DropPictures, GetRule::Fail},
    AttributeRow{73, SetRule::WindowShape, GetRule::Fail},
    AttributeRow{74, SetRule::RegionOffset, GetRule::BlockWord, BLOCK(region_offset_x)},
    AttributeRow{75, SetRule::RegionOffset, GetRule::BlockWord, BLOCK(region_offset_y)},
    AttributeRow{77, SetRule::ContentOffset, GetRule::ContentOffset, BLOCK(content_offset), nullptr, true},
    AttributeRow{78, SetRule::ContentOffset, GetRule::ContentOffset, BLOCK(content_offset_pressed), nullptr, true},
    State(82, SetRule::StateWord, GetRule::StateWord, &S::refuse_drops),
    State(92, SetRule::StateWord, GetRule::StateWord, &S::register_drop_target),
};

#undef BLOCK

// FindRow searches by halving, so a row put in out of order stops the build here. Ids must also be
// unique: equal neighbours count as sorted, and the search returns just the first.
static_assert(std::ranges::is_sorted(kAttributes, {}, &AttributeRow::id));

// lower_bound gives the first row whose id is not smaller, so the id still has to be compared: 17
// lands on the row for 18 and yields null.
const AttributeRow* FindRow(long id) {
  const auto* row = std::ranges::lower_bound(kAttributes, id, {}, &AttributeRow::id);
  return row != kAttributes.end() && row->id == id ? row : nullptr;
}

BYTE* FieldOf(LookBlock& look, std::size_t offset) { return reinterpret_cast<BYTE*>(&look) + offset; }
const BYTE* FieldOf(const LookBlock& look, std::size_t offset) { return reinterpret_cast<const BYTE*>(&look) + offset; }

// Copying bytes keeps clear of the alignment and aliasing rules that a cast pointer into the block
// would have to meet. Field must be as wide as the member at the offset.
template <class Field>
Field Read(const LookBlock& look, std::size_t offset) {
  Field value;
  std::memcpy(&value, FieldOf(look, offset), sizeof value);
  return value;
}

template <class Field>
void Write(LookBlock& look, std::size_t offset, Field value) {
  std::memcpy(FieldOf(look, offset), &value, sizeof value);
}

// The renderer takes face, size and style together, so a change to one of them sends all three
// from the block; the block must be written first. With no renderer the values just stay in the
// block.
void GiveFont(ControlAttributeHost& control) {
  const LookBlock& look = control.look();
  if (INorvTextRenderer* renderer = control.text_renderer()) renderer->SetFont(look.font_face, look.font_size, look.font_style);
}

void GiveText(ControlAttributeHost& control) {
  if (INorvTextRenderer* renderer = control.text_renderer()) renderer->SetText(control.look().text);
}

void RepaintWithWindow(ControlAttributeHost& control) {
  if (control.HasWindow()) control.Repaint();
}

// Runs the rule; true when the row's repaint follows.
bool ApplySet(ControlAttributeHost& control, const AttributeRow& row, LONG_PTR value) {
  LookBlock& look = control.look();
  ControlAttributeState& state = control.attribute_state();
  // The same argument carries a number or an address. The pointer is formed for every rule, but
  // only the rules that expect an address look through it.
  const auto* pointer = reinterpret_cast<const void*>(value);
  switch (row.set) {
    case SetRule::Fail:
    case SetRule::NotImplemented:
      return false;
    case SetRule::BlockWord:
      Write(look, row.block_offset, static_cast<std::int32_t>(value));
      return true;
    case SetRule::BlockWordChanged:
      // Both sides are compared as 32 bits, the width that is stored, so an unchanged value causes
      // no repaint.
      if (Read<std::int32_t>(look, row.block_offset) == static_cast<std::int32_t>(value)) return false;
      Write(look, row.block_offset, static_cast<std::int32_t>(value));
      return true;
    case SetRule::BlockHalf:
      Write(look, row.block_offset, static_cast<std::int16_t>(value));
      return true;
    case SetRule::FontFace: {
      const auto* face = static_cast<const char*>(pointer);
      // A null or unchanged face counts as handled: nothing is written and the caller still gets
      // S_OK.
      if (face == nullptr || std::strcmp(face, look.font_face) == 0) return false;
      CopyLookText(look.font_face, kLookFontFaceMax, face);
      GiveFont(control);
      control.Repaint();
      return false;
    }
    case SetRule::FontNumber:
      if (value == Read<std::int16_t>(look, row.block_offset)) return false;
      // The mask clears bit 15, so this rule never stores a negative number: 0x800E becomes 14 and
      // -1 becomes 0x7FFF. The comparison above uses the value before masking.
      Write(look, row.block_offset, static_cast<std::int16_t>(value & 0x7FFF));
      GiveFont(control);
      control.Repaint();
      return false;
    case SetRule::Text: {
      const auto* text = static_cast<const char*>(pointer);
      if (text == nullptr) {
        look.text[0] = '\0';
        return false;
      }
      if (std::strcmp(text, look.text) == 0) return false;
      CopyLookText(look.text, kLookTextMax, text);
      // GiveText reads the text from the block, so the copy has to come first. The layout is then
      // worked out again before the window repaints.
      GiveText(control);
      control.RecalcLayout();
      RepaintWithWindow(control);
      return false;
    }
    case SetRule::Panel:
      // StringId and DropPictures use the panel set here, so it has to be given before them if
      // they are to find its strings and pictures.
      state.panel = static_cast<IUnknown*>(const_cast<void*>(pointer));
      GiveText(control);
      return false;
    case SetRule::StateWord:
      state.*row.state_field = static_cast<std::int32_t>(value);
      return row.repaints;
    case SetRule::StateWordChanged:
      if (state.*row.state_field == static_cast<std::int32_t>(value)) return false;
      state.*row.state_field = static_cast<std::int32_t>(value);
      return true;
    case SetRule::StateTruth:
      // Any nonzero value becomes 1: setting 8 reads back as 1.
      state.*row.state_field = value != 0;
      return false;
    case SetRule::StringId: {
      // The id is kept even when no string is found; the old text then stays as it was.
      look.string_id = static_cast<std::int32_t>(value);
      INorvStringTable* strings = state.panel != nullptr ? control.panel_strings() : nullptr;
      char text[sizeof look.text];
      // Only S_OK counts, so any other success code also leaves the text alone. The buffer is as
      // large as the block's text field.
      if (strings != nullptr && strings->GetString(DWORD(look.string_id), text, sizeof text) == S_OK) {
        CopyLookText(look.text, kLookTextMax, text);
        GiveText(control);
      }
      RepaintWithWindow(control);
      return false;
    }
    case SetRule::DropPictures:
      // Loading from no stream makes the list let go of its pictures. A zero value does nothing
      // and still succeeds.
      if (value != 0) control.named_pictures().Load(nullptr, state.panel);
      return false;
    case SetRule::WindowShape:
      // Checked by the caller before anything changes.
      if (pointer == nullptr) {
        state.region_data.clear();
      } else {
        const auto* bytes = static_cast<const BYTE*>(pointer);
        // RefuseValue has already turned away headers whose size comes out as 0. The whole block
        // is copied, so the caller may free its own afterwards.
        state.region_data.assign(bytes, bytes + RegionDataSize(static_cast<const RGNDATA*>(pointer)->rdh));
      }
      // This also runs after clearing, so that a shape applied earlier does not stay on the
      // window.
      control.ApplyWindowShape();
      return false;
    case SetRule::RegionOffset:
      Write(look, row.block_offset, static_cast<std::int32_t>(value));
      // The offset is already in the block here, so the shape is applied with the new position.
      control.ApplyWindowShape();
      return false;
    case SetRule::ContentOffset:
      // Checked by the caller: the pointer is not null.
      std::memcpy(FieldOf(look, row.block_offset), pointer, sizeof(LookOffset));
      return true;
  }
  return false;
}

// Refusals of values the base cannot take without reading outside the caller's memory.
std::optional<HRESULT> RefuseValue(const AttributeRow& row, LONG_PTR value) {
  const auto* pointer = reinterpret_cast<const void*>(value);
  if (row.set == SetRule::ContentOffset && pointer == nullptr) return E_INVALIDARG;
  // Null is let through for a window shape because it means "no shape", whereas a content offset
  // has to be read from the pointer.
  if (row.set == SetRule::WindowShape && pointer != nullptr &&
      RegionDataSize(static_cast<const RGNDATA*>(pointer)->rdh) == 0) {
    return E_INVALIDARG;
  }
  return std::nullopt;
}

// The field with its terminator; fields read from a file are terminated at load.
void CopyOut(const char* field, std::size_t size, void* out) {
  // strnlen stops at size - 1 and the added 1 takes in the terminator, so "Arial" copies 6 bytes.
  // A full field copies size bytes, which the caller's buffer must be able to hold.
  std::memcpy(out, field, strnlen(field, size - 1) + 1);
}

}  // namespace

// Zero means refused, which cannot be mistaken for a size because the header alone is larger. The
// limit on nCount comes before the multiplication and bounds the result: with a 32-byte header and
// 16-byte rectangles, three rectangles give 80. Stored shapes are measured with it too.
std::size_t RegionDataSize(const RGNDATAHEADER& header) {
  if (header.dwSize != sizeof(RGNDATAHEADER) || header.nCount > kMaxRegionRectangles) return 0;
  return sizeof(RGNDATAHEADER) + std::size_t(header.nCount) * sizeof(RECT);
}

// Every refusal comes before ApplySet, so a failed call leaves the control unchanged. S_OK does
// not mean that something changed, since equal values are accepted quietly.
HRESULT SetControlAttribute(ControlAttributeHost& control, long id, LONG_PTR value) {
  const AttributeRow* row = FindRow(id);
  if (row == nullptr || row->set == SetRule::Fail) return E_FAIL;
  if (row->set == SetRule::NotImplemented) return E_NOTIMPL;
  if (const auto refusal = RefuseValue(*row, value)) return *refusal;
  if (ApplySet(control, *row, value)) control.Repaint();
  return S_OK;
}

HRESULT GetControlAttribute(const LookBlock& look, const ControlAttributeState& state, long id, void* out) {
  // The pointer is checked before the id, so null gives E_INVALIDARG even for an id the table
  // lacks.
  if (out == nullptr) return E_INVALIDARG;
  const AttributeRow* row = FindRow(id);
  if (row == nullptr || row->get == GetRule::Fail) return E_FAIL;
  switch (row->get) {
    case GetRule::Fail:
      return E_FAIL;
    case GetRule::NotImplemented:
      return E_NOTIMPL;
    case GetRule::BlockWord:
      std::memcpy(out, FieldOf(look, row->block_offset), 4);
      break;
    case GetRule::BlockHalfWidened: {
      // Reading as unsigned stops a set top bit from spreading into the upper half.
      const std::uint32_t widened = Read<std::uint16_t>(look, row->block_offset);
      std::memcpy(out, &widened, 4);
      break;
    }
    case GetRule::BlockHalf:
      // Just two bytes are written; the upper half of a 32-bit variable keeps what it held before.
      std::memcpy(out, FieldOf(look, row->block_offset), 2);
      break;
    case GetRule::FontFace:
      CopyOut(look.font_face, sizeof look.font_face, out);
      break;
    case GetRule::Text:
      CopyOut(look.text, sizeof look.text, out);
      break;
    case GetRule::Panel:
      // The pointer's bytes are copied without AddRef, so the caller gets no reference of its own
      // to release.
      std::memcpy(out, &state.panel, sizeof state.panel);
      break;
    case GetRule::StateWord:
      std::memcpy(out, &(state.*row->state_field), 4);
      break;
    case GetRule::ContentOffset:
      std::memcpy(out, FieldOf(look, row->block_offset), sizeof(LookOffset));
      break;
  }
  return S_OK;
}

}  // namespace ctlkit
