// The numbered attributes through which hosts and panels read and change a control (ids 1 to
// 92, shared by every control class: a class answers its own ids first and hands the rest to
// these), and the streams a control keeps itself in inside its panel file's storage.
//
// The control owns three things these work on: its look block, the attribute state below and
// its named-picture list; it lends them, with the operations a change sets off (repaint,
// layout, window shape, text renderer), through ControlAttributeHost.
#pragma once

#include <cstdint>
#include <vector>

#include "ctlkit/look_block.h"
#include "ctlkit/panel_records.h"
#include "ctlkit/picture_list.h"
#include "ctlkit/region.h"
#include "ctlkit/string_table.h"
#include "ctlkit/text_renderer.h"
#include "win/gdi.h"
#include "win/storage.h"
#include "win/unknown.h"

namespace ctlkit {

// What a control keeps besides its look block that the attributes reach.
struct ControlAttributeState {
  // The owning panel's INorvPanel (attribute 23), kept without a reference; null outside a
  // panel. The panel passes its INorvPanel pointer, which is also its IUnknown.
  IUnknown* panel = nullptr;
  std::int32_t class_flag = 1;       // attribute 24, for the control classes
  std::int32_t class_value = 0;      // attribute 25, for the control classes
  std::int32_t control_id = 0;       // attribute 32, set by whoever makes the control
  std::int32_t parent_paints = 0;    // attribute 47
  std::int32_t command_id = -1;      // attribute 56
  std::int32_t keep_text_on_load = 0;  // attribute 61
  std::int32_t refuse_drops = 0;     // attribute 82
  std::int32_t register_drop_target = 1;  // attribute 92
  // The window shape (attribute 73): an RGNDATA block (32-byte header, then the rectangles),
  // empty when the window is a plain rectangle.
  std::vector<BYTE> region_data;

  const RGNDATA* region() const {
    return region_data.empty() ? nullptr : reinterpret_cast<const RGNDATA*>(region_data.data());
  }
};

// The size of the RGNDATA block a header introduces: 32 + 16 x count; 0 when the header's size
// field is not 32 or the count exceeds kMaxRegionRectangles.
std::size_t RegionDataSize(const RGNDATAHEADER& header);

// The control as the attributes and the streams see it.
class ControlAttributeHost {
 public:
  virtual LookBlock& look() = 0;
  virtual ControlAttributeState& attribute_state() = 0;
  virtual PictureList& named_pictures() = 0;

  virtual bool HasWindow() = 0;
  // Invalidate(NULL, FALSE): a control without a window ignores it.
  virtual void Repaint() = 0;
  virtual void RecalcLayout() = 0;
  // Makes the window's shape from the region data moved by the region offsets.
  virtual void ApplyWindowShape() = 0;
  // SetSize(1, size): control classes give the handle size their own meaning.
  virtual void ReapplyHandleSize(SIZE size) = 0;
  // The control's own text renderer, or null.
  virtual INorvTextRenderer* text_renderer() = 0;
  // The panel's string table (GetStringTable, no reference), or null without a panel or table.
  virtual INorvStringTable* panel_strings() = 0;

 protected:
  ~ControlAttributeHost() = default;
};

// Attribute ids answered by the base.
inline constexpr long kFirstAttribute = 1;
inline constexpr long kLastAttribute = 92;

// SetAttribute's base behaviour: 0 for every id it knows, whatever the effect; E_NOTIMPL for the
// ids the control classes implement; E_FAIL for the rest and ids outside 1..92. Pointer values
// (face, text, panel, region data, offsets) come in `value`.
HRESULT SetControlAttribute(ControlAttributeHost& control, long id, LONG_PTR value);
// GetAttribute's base behaviour: E_INVALIDARG for a null `out`. Writes 32 bits unless the id
// says otherwise: 16 bits for the font size and style (9, 10), the face (8) and the text (21)
// with their terminators, a pointer for the panel (23), two int32 for the offsets (77, 78).
HRESULT GetControlAttribute(const LookBlock& look, const ControlAttributeState& state, long id, void* out);

// Stream names inside a control's storage.
inline constexpr const OLECHAR* kAttributesStream = u"NorvControlAttributes";
inline constexpr const OLECHAR* kWindowShapeStream = u"LittleDipper";
inline constexpr const OLECHAR* kNamedPicturesStream = u"BigDipper";
// The place the panel keeps for the control beside the control's own streams (the 280-byte
// PanelPositionInfo record).
inline constexpr const OLECHAR* kPositionStream = u"PanelPositionInfo";

// The attribute stream: the control type, then the look block.
inline constexpr ULONG kAttributesStreamSize = 4 + sizeof(LookBlock);

// Save: the attribute stream always; the window shape and the named pictures when there are
// any, else their old streams are removed. Answers E_INVALIDARG for a null storage, else the
// attribute stream's creation or writing result, or, when that succeeded, the first failure of
// the other two streams (every stream is still attempted).
HRESULT SaveControl(IStorage* storage, std::int32_t control_type, const LookBlock& look,
                    const ControlAttributeState& state, const PictureList& pictures);
// Load: what the streams hold replaces the control's look, shape and named pictures (missing
// streams leave the look, and give no shape and no pictures); then the text and font go to the
// text renderer, the handle size, layout and shape are applied again and the control repaints.
// Answers E_INVALIDARG for a null storage, else 0.
HRESULT LoadControl(IStorage* storage, ControlAttributeHost& control);

// The window shape (region data block) the control's storage holds, or nothing when it holds
// no whole block.
std::vector<BYTE> LoadControlWindowShape(IStorage* storage);

// The child's place, which the panel keeps in the control's storage. Loading takes only a whole
// record (its name terminated) and leaves `position` as it was otherwise: STG_E_FILENOTFOUND
// without the stream, E_FAIL for a short one.
HRESULT SavePanelPosition(IStorage* storage, const PanelPositionInfo& position);
HRESULT LoadPanelPosition(IStorage* storage, PanelPositionInfo* position);

}  // namespace ctlkit
