// The panel dump: reading the file's plan of children, loading it over a panel made to that
// plan, and printing the panel, its looks, strings and children as a description.
#include "dump.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "ctlkit/classes.h"
#include "ctlkit/com_ref.h"
#include "ctlkit/control_attributes.h"
#include "ctlkit/control_base.h"
#include "ctlkit/panel_file.h"
#include "ctlkit/string_table.h"
#include "names.h"
#include "pictures.h"
#include "sha1.h"
#include "properties_table.h"
#include "win/com.h"

namespace panelkit {
namespace {

namespace fs = std::filesystem;

// Denying writers but not readers lets the same file be opened again for reading while one storage
// on it is still open.
constexpr DWORD kReadMode = STGM_READ | STGM_SHARE_DENY_WRITE;

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// The lowest byte is red, so 0x00332211 becomes "#112233". The text and its terminator fill the
// eight bytes exactly; the top byte is lost here, which is why ColourValue tests it first.
std::string ColourText(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(colour), GetGValue(colour), GetBValue(colour));
  return text;
}

// A colour as the compiler reads it back: "#rrggbb", or the stored number when its top byte is
// set.
Json ColourValue(std::uint32_t colour) { return (colour >> 24) != 0 ? Json(colour) : Json(ColourText(colour)); }

std::string Narrow(const OLECHAR* wide) {
  std::string text;
  for (; *wide != 0; ++wide) text += *wide < 0x80 ? char(*wide) : '?';
  return text;
}

// What a child's storage says it is, and for a child panel with its content inside, its own
// children.
struct Plan {
  // Once ReadPlan returns, this is a name FindDesignClass knows; AddChildren and Dumper::Child use
  // the class it finds without testing for null.
  std::string class_name;
  // This and the look below are empty for a child without a readable attribute stream; MakeAsSaved
  // then leaves the new control as it was made.
  std::optional<std::int32_t> stored_type;
  std::optional<ctlkit::LookBlock> stored_look;
  // True when a child panel's content can be read, from its storage or from its own file. When
  // false, the dump prints its place and size and warns.
  bool content = false;
  // A child panel's own file, and its name as a description gives it (beside the parent's file).
  std::optional<fs::path> own_file;
  std::string own_file_name;
  // In storage order: entry i is the child in storage i, and after AddChildren also child i of the
  // panel. The dump counts on the three agreeing.
  std::vector<Plan> children;
};

using ChildFiles = std::map<std::string, fs::path>;

// Declared ahead because ReadPlan opens the files of child panels.
ctlkit::ComRef<IStorage> OpenFile(const fs::path& file);

// What a panel file records of how the program made a control, and a load leaves to that
// program: a button's type (its toggle attribute), a value control's orientation and a slider's
// reversal (the saved bits of its style flags, attribute 88).
constexpr long kButtonToggle = 13;
constexpr long kValueHorizontal = 44;
constexpr long kSliderReversed = 55;
// Bits of the look block's `reserved1`. They may be set together: 0x6 makes a slider both vertical
// and reversed.
constexpr std::uint32_t kSavedVertical = 0x2;
constexpr std::uint32_t kSavedReversed = 0x4;

// Must run on a new control, before the panel is loaded and dumped. For a slider saved with 0x6 it
// sets attribute 44 to 0 and 55 to 1; without this the dump would compare a control in its default
// state and miss both.
void MakeAsSaved(INorvControl* control, const std::string& class_name, const std::optional<std::int32_t>& type,
                 const std::optional<ctlkit::LookBlock>& look) {
  if (type == ctlkit::kTypeToggleButton) control->SetAttribute(kButtonToggle, 1);
  const bool value_control =
      class_name == "NorvSlider" || class_name == "NorvDataScrollBar" || class_name == "NorvScroomBar";
  if (!value_control || !look) return;
  if (look->reserved1 & kSavedVertical) control->SetAttribute(kValueHorizontal, 0);
  if (class_name == "NorvSlider" && (look->reserved1 & kSavedReversed)) control->SetAttribute(kSliderReversed, 1);
}

// A failure is not reported but gives a null reference. ReadPlan takes that as the end of the
// children, and ControlKeys does without the storage.
ctlkit::ComRef<IStorage> OpenChild(IStorage* storage, std::size_t index) {
  ctlkit::ComRef<IStorage> child;
  ctlkit::OpenStorageIn(storage, ctlkit::ChildStorageName(index).c_str(), &child);
  return child;
}

// Tests presence alone: the stream is closed again on return, and a stream that cannot be opened
// counts as missing.
bool HasStream(IStorage* storage, const OLECHAR* name) {
  ctlkit::ComRef<IStream> stream;
  return SUCCEEDED(ctlkit::OpenStreamIn(storage, name, &stream));
}

// Walks the child storages from 0 until one does not open, so their numbers must run without a
// gap. `where` is the path down from the top file, ending in "/" below the top level; it names
// children in messages and in `child_files`.
std::vector<Plan> ReadPlan(IStorage* storage, const std::string& where, const std::vector<std::string>& classes,
                           const fs::path& folder, const ChildFiles& child_files) {
  std::vector<Plan> plan;
  for (std::size_t i = 0;; ++i) {
    ctlkit::ComRef<IStorage> child = OpenChild(storage, i);
    if (!child) break;
    Plan entry;
    // A name given by the user wins over what the storage says. The list covers the top level
    // alone, as the nested calls pass an empty one; names beyond the last child are ignored.
    entry.class_name = i < classes.size() ? classes[i] : StoredClassOf(child.get());
    entry.stored_type = StoredControlType(child.get());
    entry.stored_look = StoredLook(child.get());
    const std::string at = where + Narrow(ctlkit::ChildStorageName(i).c_str());
    if (entry.class_name.empty())
      throw std::runtime_error(at + ": its class cannot be told from the file; name it with --classes");
    if (FindDesignClass(entry.class_name) == nullptr)
      throw std::runtime_error(at + ": unknown class \"" + entry.class_name + "\"");
    if (entry.class_name == kPanelClass) {
      // Content inside the parent's storage comes first; `child_files` is asked just when there is
      // none.
      entry.content = HasStream(child.get(), ctlkit::kPanelPropertiesStream);
      if (entry.content) {
        entry.children = ReadPlan(child.get(), at + "/", {}, folder, child_files);
      } else if (const auto named = child_files.find(at); named != child_files.end()) {
        // The content is in the child's own file, which a load reads in the parent's place.
        ctlkit::ComRef<IStorage> own = OpenFile(named->second);
        // Checked while the plan is read, so that a wrong file is refused by name before any panel
        // is made.
        if (!HasStream(own.get(), ctlkit::kPanelPropertiesStream))
          throw std::runtime_error(named->second.string() + ": not the file of a child panel");
        entry.own_file = named->second;
        // Both paths are made absolute first, since lexically_relative gives an empty path between
        // an absolute and a relative one. With the folder /out and the file /out/parts/dial.pnl
        // the name is "parts/dial.pnl".
        entry.own_file_name = fs::absolute(named->second).lexically_relative(fs::absolute(folder)).generic_string();
        entry.content = true;
        // Files further down are named relative to this file's folder, while the storage path goes
        // on from the top, so keys of `child_files` keep their full form.
        entry.children = ReadPlan(own.get(), at + "/", {}, named->second.parent_path(), child_files);
      }
    }
    plan.push_back(std::move(entry));
  }
  return plan;
}

ctlkit::ComRef<INorvPanel> MakePanel() {
  ctlkit::ComRef<INorvPanel> panel;
  if (FAILED(ctlkit::CreateObjectByClass(CLSID_NorvPanel, IID_INorvPanel, panel.put_void())) || !panel)
    throw std::runtime_error("the library's panel cannot be made");
  return panel;
}

// Works depth first: a child panel has its own children before it joins its parent. Adding in plan
// order is what makes child i of the panel match plan entry i.
void AddChildren(INorvPanel* panel, const std::vector<Plan>& plan) {
  for (const Plan& entry : plan) {
    ctlkit::ComRef<INorvControl> control;
    if (entry.class_name == kPanelClass) {
      ctlkit::ComRef<INorvPanel> child = MakePanel();
      AddChildren(child.get(), entry.children);
      // Set before the parent is loaded, because the load reads this child's content from the file
      // named here.
      if (entry.own_file) ctlkit::PanelDesign::Of(child.get())->SetPanelFile(entry.own_file->string().c_str());
      child->QueryInterface(IID_INorvControl, control.put_void());
    } else {
      // The lookup cannot fail here, as ReadPlan has refused unknown classes. reset() takes over
      // the one reference `create` returns.
      control.reset(FindDesignClass(entry.class_name)->create());
      // Made as the program made it, so that the dump tells what the file records of it.
      if (control) MakeAsSaved(control.get(), entry.class_name, entry.stored_type, entry.stored_look);
    }
    // A null control means that it could not be made or, for a child panel, does not answer as a
    // control; a refusal by the panel ends in the same message.
    if (!control || FAILED(panel->AddControl(control.get(), 0)))
      throw std::runtime_error("a control of the class \"" + entry.class_name + "\" cannot be made");
  }
}

// How a value lies in the attribute buffer: 4 bytes, 2 bytes, a terminated text or two 4-byte
// numbers. Attributes uses it both for the number of bytes to compare and for the form to print.
enum class AttributeKind { Word, Half, Text, Pair };

// The text boxes keep a font and text colours of their own under ids the base gives other meanings;
// the time-code box keeps its size and style in 32 bits.
bool IsTextBox(long type) {
  return type == ctlkit::kTypeStringBox || type == ctlkit::kTypeNumberBox || type == ctlkit::kTypeTimeCodeBox ||
         type == ctlkit::kTypeDigitBox;
}
constexpr long kBoxFontName = 48, kBoxFontSize = 49, kBoxFontStyle = 50;

// The text boxes' own ids are tested before the base's, whose meaning for the same numbers is
// different. For the time-code box ids 49 and 50 go on to the switch, where an unlisted id is a
// 32-bit word.
AttributeKind KindOf(long id, long type) {
  if (IsTextBox(type)) {
    if (id == kBoxFontName) return AttributeKind::Text;
    if ((id == kBoxFontSize || id == kBoxFontStyle) && type != ctlkit::kTypeTimeCodeBox) return AttributeKind::Half;
  }
  switch (id) {
    case ctlkit::kAttrFontName: return AttributeKind::Text;
    case ctlkit::kAttrFontSize:
    case ctlkit::kAttrFontStyle: return AttributeKind::Half;
    case ctlkit::kAttrUpOffset:
    case ctlkit::kAttrDownOffset: return AttributeKind::Pair;
    default: return AttributeKind::Word;
  }
}

// Changes the printed form alone: a colour goes through ColourValue, while other words are printed
// as signed numbers.
bool IsColour(long id, long type) {
  // The text boxes' text colours: normal, high and excited.
  if (IsTextBox(type) && (id == 17 || id == 20 || id == 26)) return true;
  for (long colour : {ctlkit::kAttrTextColor, ctlkit::kAttrTextColorHigh, ctlkit::kAttrColor, ctlkit::kAttrColorHigh,
                      ctlkit::kAttrColorExcited, ctlkit::kAttrGlowColor, ctlkit::kAttrGlowColorExcited,
                      ctlkit::kAttrTextColorExcited, ctlkit::kAttrTextColorGhosted, ctlkit::kAttrColorGhosted})
    if (id == colour) return true;
  return false;
}

// Ids that have keys of their own, hold pointers, or cannot be read.
bool Skipped(long id) {
  for (long skipped : {ctlkit::kAttrText, ctlkit::kAttrPanel, ctlkit::kAttrControlId, ctlkit::kAttrPaintByParent,
                       ctlkit::kAttrStringId, ctlkit::kAttrCommandId, ctlkit::kAttrDropPictures, ctlkit::kAttrRegion})
    if (id == skipped) return true;
  return false;
}

// Null for a kind without a word of its own; ControlKeys then writes the number as the key, such
// as "0x1F", a form descriptions accept.
const char* PictureKindName(std::int32_t kind) {
  switch (kind) {
    case ctlkit::kPictureUp: return "up";
    case ctlkit::kPictureExcited: return "excited";
    case ctlkit::kPictureDown: return "down";
    case ctlkit::kPictureGhosted: return "ghosted";
    case ctlkit::kPictureContent: return "content";
    default: return nullptr;
  }
}

// A file name made of a stored picture name: its last part without the extension, letters,
// digits, '-' and '_' only.
std::string StemOf(const std::string& name) {
  // Both slash directions separate folders. "art\Knob Up.png" gives the last part "Knob Up.png"
  // and in the end "Knob_Up".
  std::string last = name.substr(name.find_last_of("\\/") == std::string::npos ? 0 : name.find_last_of("\\/") + 1);
  // A dot in first place is not taken for an extension, so ".png" becomes "_png" and not an empty
  // stem.
  if (const std::size_t dot = last.rfind('.'); dot != std::string::npos && dot > 0) last.resize(dot);
  std::string stem;
  // The cast matters: isalnum is undefined for negative values, which a plain char beyond ASCII
  // may have.
  for (char c : last) stem += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  return stem.empty() ? "picture" : stem;
}

// A folder name made of a stored sequence name: what comes before its number field.
std::string SequenceStemOf(const std::string& name) {
  // "knobs/knob%02d.png" gives "knob%02d.png", then "knob". A name without '%' is used whole, and
  // "%d.png" leaves nothing, which StemOf turns into "picture" and the last line into "frame".
  const std::string last = name.substr(name.find_last_of("\\/") == std::string::npos ? 0 : name.find_last_of("\\/") + 1);
  const std::string stem = StemOf(last.substr(0, last.find('%')));
  return stem == "picture" ? "frame" : stem;
}

// One Dumper serves a whole dump, nested panels included, so that file names stay distinct across
// all of them and a picture shared by name is written once. Panel and Child call each other to go
// down into child panels.
class Dumper {
 public:
  Dumper(const DumpOptions& options, std::vector<std::string>* warnings) : options_(options), warnings_(warnings) {}

  // `prefix` starts the names of the panel's picture files, `where` the paths of its storages
  // in warnings.
  Json Panel(INorvPanel* panel, IStorage* storage, const std::vector<Plan>& plan, const std::string& prefix,
             const std::string& where) {
    std::optional<ctlkit::PanelDesign> design = ctlkit::PanelDesign::Of(panel);
    Json out;
    Json properties;
    // Fields are read at the byte offsets of the property table, so each entry's offset and kind
    // must match the block's layout; a wrong kind would read neighbouring bytes.
    const auto* block = reinterpret_cast<const BYTE*>(&design->properties());
    for (const PropertyField& field : PropertyFields()) {
      const BYTE* place = block + field.offset;
      switch (field.kind) {
        case FieldKind::Unsigned16: properties[field.name] = *reinterpret_cast<const std::uint16_t*>(place); break;
        case FieldKind::Signed32: properties[field.name] = *reinterpret_cast<const std::int32_t*>(place); break;
        case FieldKind::Unsigned32: properties[field.name] = *reinterpret_cast<const std::uint32_t*>(place); break;
        case FieldKind::Colour: properties[field.name] = ColourValue(*reinterpret_cast<const std::uint32_t*>(place)); break;
        case FieldKind::Rectangle: {
          const auto* r = reinterpret_cast<const std::int32_t*>(place);
          properties[field.name] = {r[0], r[1], r[2], r[3]};
          break;
        }
      }
    }
    out["properties"] = std::move(properties);

    PictureRef background;
    // The design lends this pointer, while PictureRef releases what it holds, so a reference is
    // added first. The bitmap branch receives its picture through put() and needs none.
    if (IPixvertImage* picture = design->background_picture()) {
      picture->AddRef();
      background.reset(picture);
    } else if (INorvBitmap* bitmap = design->background_bitmap()) {
      bitmap->GetPicture(background.put());
    }
    if (background) out["background"] = Picture(background.get(), prefix + "background", std::nullopt);
    // The temporary picture lives to the end of the statement, so its bare pointer holds for the
    // length of the call.
    if (const Dib* source = design->colour_source())
      out["colourSource"] = Picture(PictureOfDib(*source).get(), prefix + "colour-source", std::nullopt);
    // Looks are drawn over the background, so this has to come after `background` is filled.
    if (Json looks = Looks(*design, background.get(), prefix); !looks.empty()) out["looks"] = std::move(looks);

    INorvStringTable* table = nullptr;
    panel->GetStringTable(&table);
    // The cast gives null both for a panel without a table and for a table that is not the
    // library's own class, whose entries cannot be listed; "strings" is then left out.
    if (auto* strings = dynamic_cast<ctlkit::NorvStringTable*>(table); strings != nullptr && !strings->entries().empty()) {
      Json texts = Json::object();
      for (const auto& entry : strings->entries()) {
        const std::string id = std::to_string(entry.id);
        // The first entry of a repeated id is kept: 5 "On" followed by 5 "Off" is printed as "On".
        if (!texts.contains(id)) texts[id] = entry.text;
      }
      out["strings"] = std::move(texts);
    }

    Json controls = Json::array();
    // Index i picks the same child four ways: in the panel, in the design's places, in the storage
    // and in the plan.
    for (std::size_t i = 0; i < plan.size(); ++i) {
      INorvControl* child = nullptr;
      panel->GetPanelValue(ctlkit::kPanelValueChildAt, long(i), &child);
      // Takes over the reference GetPanelValue handed out and drops it at the end of the round. It
      // may be null, which Child allows for.
      const ctlkit::ComRef<INorvControl> held(child);
      ctlkit::ComRef<IStorage> child_storage = OpenChild(storage, i);
      char stem[32];
      std::snprintf(stem, sizeof stem, "%scontrol%03zu", prefix.c_str(), i);
      const std::string at = where + Narrow(ctlkit::ChildStorageName(i).c_str());
      controls.push_back(Child(panel, *design, i, child, child_storage.get(), plan[i], stem, at));
    }
    if (!controls.empty()) out["controls"] = std::move(controls);
    return out;
  }

 private:
  // The count runs to the last look that has a shape or, above look 0, cut-outs. Looks without
  // either keep an empty entry, because a look is known by its position: shapes on looks 0 and 3
  // give four entries, with {} for 1 and 2.
  Json Looks(ctlkit::PanelDesign& design, IPixvertImage* background, const std::string& prefix) {
    long count = 0;
    for (long look = 0; look < ctlkit::kMaxLooks; ++look)
      if (design.look_region(look) != nullptr || (look > 0 && design.look_cutouts(look) != nullptr)) count = look + 1;
    Json looks = Json::array();
    for (long look = 0; look < count; ++look) {
      Json entry = Json::object();
      const std::string stem = prefix + "look" + std::to_string(look);
      // Cut-outs are pieces laid over the background, so without a background the look's picture
      // is left out.
      if (const ctlkit::RectList* cutouts = design.look_cutouts(look); look > 0 && cutouts != nullptr && background) {
        if (PictureRef shown = LookPicture(background, *cutouts)) entry["picture"] = Picture(shown.get(), stem, std::nullopt);
      }
      if (INorvRegion* region = design.look_region(look)) {
        auto* shape = dynamic_cast<ctlkit::NorvRegion*>(region);
        if (shape != nullptr && shape->data()) {
          // If GetSize sets nothing, both stay 0 and Shape takes the size from the region's
          // bounds.
          long width = 0, height = 0;
          region->GetSize(&width, &height);
          entry["region"] = Shape(*shape->data(), LONG(width), LONG(height), stem + "-region", "look " + std::to_string(look));
        }
      }
      looks.push_back(std::move(entry));
    }
    return looks;
  }

  // The background with a look's cut-outs in place.
  static PictureRef LookPicture(IPixvertImage* background, const ctlkit::RectList& cutouts) {
    // Brought to 24 bits because both maps below are declared as 24-bit RGB; pixels of another
    // depth would be misread.
    const std::unique_ptr<Dib> base = Copy24(background, "background");
    Dib shown(base->GetWidth(), base->Rows());
    const SNorvBitMap base_map{&base->GetInfo()->bmiHeader, ctlkit::kBitmapRgb24, base->GetBits()};
    const SNorvBitMap shown_map{&shown.GetInfo()->bmiHeader, ctlkit::kBitmapRgb24, shown.GetBits()};
    // `shown` starts as a new picture of the background's size and gets its pixels from this call.
    // A negative result yields a null picture, and the look then has no "picture" key.
    if (cutouts.FromBitmapDiff(base_map, shown_map) < 0) return {};
    return PictureOfDib(shown);
  }

  Json Child(INorvPanel* panel, ctlkit::PanelDesign& design, std::size_t index, INorvControl* control,
             IStorage* storage, const Plan& plan, const std::string& stem, const std::string& where) {
    Json out;
    out["class"] = plan.class_name;
    const ctlkit::PanelPositionInfo& place = design.child_position(index);
    if (place.layoutFlags != 0) out["layout"] = place.layoutFlags;
    // A position is printed for a fixed child alone; for others the coordinates are not part of
    // the description.
    if (place.entryFlags & ctlkit::kEntryFixed) out["at"] = {place.x, place.y};
    if (place.entryFlags & ctlkit::kEntryHidden) out["hidden"] = true;
    if (control == nullptr) return out;
    if (plan.class_name == kPanelClass) {
      SIZE size{};
      control->GetSize(ctlkit::kSizePreferred, &size);
      out["size"] = {size.cx, size.cy};
      // The path in this warning is built just as ReadPlan builds it, so it can be given back as
      // the key of --child-file.
      if (!plan.content) {
        Warn(where + ": a child panel whose content is in a file of its own, which this file does not name; name it with --child-file " + where + "=FILE");
        return out;
      }
      ctlkit::ComRef<INorvPanel> child;
      control->QueryInterface(IID_INorvPanel, child.put_void());
      // Stays open until the nested Panel call returns, since that call opens the children's
      // storages from it.
      ctlkit::ComRef<IStorage> own;
      if (plan.own_file) {
        own = OpenFile(*plan.own_file);
        out["file"] = plan.own_file_name;
      }
      // The child's children are read from its own file when it has one, else from the parent's
      // storage. The stem becomes their prefix: "control002" leads to names such as
      // "control002-control004".
      Json content = Panel(child.get(), own ? own.get() : storage, plan.children, stem + "-", where + "/");
      // The nested description is merged into the child's entry. Its keys (properties, background,
      // colourSource, looks, strings, controls) do not meet those set above.
      for (auto& [key, value] : content.items()) out[key] = std::move(value);
      return out;
    }
    // The name may fill its field without a terminator, so the length is bounded by the field's
    // size.
    const std::string placed_name(place.name, strnlen(place.name, sizeof place.name));
    ControlKeys(panel, control, storage, *FindDesignClass(plan.class_name), placed_name, stem, where, out);
    return out;
  }

  void ControlKeys(INorvPanel* panel, INorvControl* control, IStorage* storage, const DesignClass& type,
                   const std::string& placed_name, const std::string& stem, const std::string& where, Json& out) {
    char text[ctlkit::kLookTextMax + 8] = {};
    if (SUCCEEDED(control->GetAttribute(ctlkit::kAttrText, text)) && text[0] != '\0') out["text"] = std::string(text);
    // The child's name in its place is the text the control had when it joined the panel; a
    // string of the panel's table may have taken the text's place since.
    if (!placed_name.empty() && placed_name != text) out["name"] = placed_name;
    std::int32_t string_id = 0;
    if (SUCCEEDED(control->GetAttribute(ctlkit::kAttrStringId, &string_id)) && string_id != 0) out["stringId"] = string_id;

    // A new control of the class is the yardstick: size and attributes equal to its own are left
    // out. If none can be made, the size and every readable attribute that is not skipped are
    // printed.
    const ctlkit::ComRef<INorvControl> fresh(type.create ? type.create() : nullptr);
    SIZE size{}, fresh_size{};
    if (SUCCEEDED(control->GetSize(ctlkit::kSizeHandle, &size)) &&
        (!fresh || FAILED(fresh->GetSize(ctlkit::kSizeHandle, &fresh_size)) || size.cx != fresh_size.cx ||
         size.cy != fresh_size.cy)) {
      out["size"] = {size.cx, size.cy};
    }
    if (Json attributes = Attributes(control, fresh.get()); !attributes.empty()) out["attributes"] = std::move(attributes);

    if (auto* base = dynamic_cast<ctlkit::NorvControl*>(control); base != nullptr && !base->pictures().entries().empty()) {
      // Controls hold just the names of their pictures; the pictures belong to the panel and are
      // fetched through its site interface.
      ctlkit::ComRef<INorvPanelSite> site;
      panel->QueryInterface(IID_INorvPanelSite, site.put_void());
      Json pictures = Json::object();
      for (const auto& entry : base->pictures().entries()) {
        const char* kind = PictureKindName(entry.kind);
        char number[16];
        std::snprintf(number, sizeof number, "0x%X", unsigned(entry.kind));
        const std::string key = kind != nullptr ? kind : number;
        PictureRef picture;
        ctlkit::ComRef<INorvBitmap> bitmap;
        if (!site || FAILED(site->GetPicture(entry.name.c_str(), picture.put(), bitmap.put()))) {
          Warn(where + ": the picture \"" + entry.name + "\" is not in the file");
          continue;
        }
        // The site may answer with a bitmap in place of a picture; the bitmap is then asked for
        // its picture.
        if (!picture && bitmap) bitmap->GetPicture(picture.put());
        if (picture) pictures[key] = Picture(picture.get(), StemOf(entry.name), entry.name);
      }
      if (!pictures.empty()) out["pictures"] = std::move(pictures);
    }
    if (storage != nullptr) {
      // The shape comes from the child's storage and not from the control. The block is a region
      // header followed by its rectangles.
      const std::vector<BYTE> block = ctlkit::LoadControlWindowShape(storage);
      if (!block.empty()) {
        ctlkit::RegionData shape;
        std::memcpy(&shape.header, block.data(), sizeof shape.header);
        shape.rectangles.resize(shape.header.nCount);
        if (!shape.rectangles.empty())
          std::memcpy(shape.rectangles.data(), block.data() + sizeof shape.header, shape.rectangles.size() * sizeof(RECT));
        // The right and bottom edges serve as the mask's size, so the mask starts at 0, 0 and
        // keeps the margin: bounds of 10, 5, 50, 30 give a mask of 50 by 30.
        out["region"] = Shape(shape, shape.header.rcBound.right, shape.header.rcBound.bottom, stem + "-region", where);
      }
    }
    // Sequence returns null after warning about frames it cannot read, and the key is then left
    // out.
    if (const std::optional<std::string> sequence = ctlkit::ControlSequence(control))
      if (Json shown = Sequence(panel, *sequence, where); !shown.is_null()) out["sequence"] = std::move(shown);
    // Runs last, so a class's own dump sees the keys printed so far and may add to or replace
    // them.
    if (type.dump) type.dump(control, out);
  }

  // A sequence written to the pictures folder as a numbered folder of PNG files (the folder, or
  // {"folder", "name"} when stored under another name), else summed up with its frames.
  Json Sequence(INorvPanel* panel, const std::string& name, const std::string& where) {
    ctlkit::ComRef<INorvPanelSite> site;
    panel->QueryInterface(IID_INorvPanelSite, site.put_void());
    long count = 0;
    if (!site || FAILED(site->GetSequenceLength(name.c_str(), &count)) || count <= 0) {
      Warn(where + ": the sequence \"" + name + "\" is not in the file");
      return {};
    }
    // All frames are fetched before the first is written, so a sequence with an unreadable frame
    // leaves no partial folder behind.
    std::vector<PictureRef> frames;
    for (long i = 0; i < count; ++i) {
      ctlkit::ComRef<INorvBitmap> frame;
      PictureRef picture;
      if (FAILED(site->GetSequence(name.c_str(), i, frame.put())) || !frame || FAILED(frame->GetPicture(picture.put())) ||
          !picture) {
        Warn(where + ": frame " + std::to_string(i) + " of the sequence \"" + name + "\" cannot be read");
        return {};
      }
      frames.push_back(std::move(picture));
    }
    if (!options_.pictures) {
      Json summary;
      summary["name"] = name;
      summary["frames"] = count;
      // The first frame's size and format stand for the whole sequence; the other frames show up
      // in the count and the fingerprint alone.
      const Json first = PictureSummary(frames.front().get());
      summary["width"] = first["width"];
      summary["height"] = first["height"];
      summary["format"] = first["format"];
      std::string fingerprints;
      // The frames' fingerprints are joined in order and hashed again, so a changed, added or
      // moved frame changes the result.
      for (const PictureRef& frame : frames) fingerprints += PictureSummary(frame.get())["sha1"].get<std::string>();
      summary["sha1"] = Sha1Hex(std::vector<std::uint8_t>(fingerprints.begin(), fingerprints.end()));
      return summary;
    }
    // Controls that share a sequence share its folder. The lookup ignores case, as stored names
    // do, while each control keeps its own spelling in "name".
    if (const auto written = named_sequences_.find(name); written != named_sequences_.end())
      return NamedFolder(written->second, name);
    const std::string folder = WriteSequence(frames, SequenceStemOf(name));
    named_sequences_[name] = folder;
    return NamedFolder(folder, name);
  }

  // The short form is enough when the folder is written exactly like the stored name; otherwise
  // the object keeps both, so that compiling stores the sequence under its old name.
  static Json NamedFolder(const std::string& folder, const std::string& name) {
    if (folder == name) return folder;
    Json spec;
    spec["folder"] = folder;
    spec["name"] = name;
    return spec;
  }

  // The frames as "<folder>/<stem>%d.png/<stem>0.png", ... in a folder name no other file or
  // folder of this dump took.
  std::string WriteSequence(const std::vector<PictureRef>& frames, const std::string& stem) {
    std::string base = stem;
    // insert tells whether the name was new. If "knob%d.png" is taken the next try is
    // "knob-2%d.png", then "knob-3%d.png"; `base` also starts the frames' file names.
    for (int n = 2; !used_.insert(Lowered(base + "%d.png")).second; ++n) base = stem + "-" + std::to_string(n);
    const std::string folder_name = base + "%d.png";
    const fs::path folder = fs::path(*options_.pictures) / folder_name;
    std::error_code ignored;
    // Clears the folder of an earlier dump: if that had 12 frames and this one has 8, files 8 to
    // 11 would otherwise remain and count as frames.
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    for (std::size_t i = 0; i < frames.size(); ++i) SavePng(frames[i].get(), folder / (base + std::to_string(i) + ".png"));
    // The name is built from the folder as the user typed it, with one '/' between: "pics" and
    // "pics/" both give "pics/knob%d.png".
    std::string typed = *options_.pictures;
    if (!typed.empty() && typed.back() != '/') typed += '/';
    return typed + folder_name;
  }

  // The attributes whose values differ from those of a new control of the class.
  static Json Attributes(INorvControl* control, INorvControl* fresh) {
    Json attributes = Json::object();
    // Tries every id from 1 to 92; those the control does not answer are passed over, so no list
    // per class is needed.
    for (long id = 1; id <= 92; ++id) {
      if (Skipped(id)) continue;
      // Zeroed and aligned for the numbers read from it below. Each round has new buffers, so
      // nothing is left over from the previous id.
      alignas(8) BYTE value[512] = {};
      alignas(8) BYTE initial[512] = {};
      if (FAILED(control->GetAttribute(id, value))) continue;
      const bool compared = fresh != nullptr && SUCCEEDED(fresh->GetAttribute(id, initial));
      const AttributeKind kind = KindOf(id, control->GetType());
      // A text is compared with its terminator: "Arial" takes 6 bytes and so differs from "Arial
      // Black", which 5 bytes would not show.
      const std::size_t size = kind == AttributeKind::Text   ? strnlen(reinterpret_cast<const char*>(value), 256) + 1
                               : kind == AttributeKind::Half ? 2
                               : kind == AttributeKind::Pair ? 8
                                                             : 4;
      if (compared && std::memcmp(value, initial, size) == 0) continue;
      Json entry;
      switch (kind) {
        case AttributeKind::Text: entry = std::string(reinterpret_cast<const char*>(value), size - 1); break;
        case AttributeKind::Half: entry = *reinterpret_cast<const std::int16_t*>(value); break;
        case AttributeKind::Pair: {
          const auto* pair = reinterpret_cast<const std::int32_t*>(value);
          entry = {pair[0], pair[1]};
          break;
        }
        case AttributeKind::Word: {
          const std::uint32_t word = *reinterpret_cast<const std::uint32_t*>(value);
          // Other words are printed signed, so 0xFFFFFFFF reads -1.
          entry = IsColour(id, control->GetType()) ? ColourValue(word) : Json(std::int32_t(word));
          break;
        }
      }
      attributes[std::to_string(id)] = std::move(entry);
    }
    return attributes;
  }

  // A picture written to the pictures folder (as a file name, or {"file", "name"} for a shared
  // picture stored under another name), else summed up.
  Json Picture(IPixvertImage* picture, const std::string& stem, const std::optional<std::string>& name) {
    // Without a pictures folder nothing is written and the entry describes the picture instead.
    // Pictures with a stored name are written once and looked up after that; backgrounds and looks
    // come without a name and get a file each time.
    if (!options_.pictures) {
      Json summary = PictureSummary(picture);
      if (name) summary["name"] = *name;
      return summary;
    }
    if (name) {
      if (const auto written = named_.find(*name); written != named_.end()) return Named(written->second, *name);
    }
    const std::string file = Write(picture, stem);
    if (!name) return file;
    named_[*name] = file;
    return Named(file, *name);
  }

  static Json Named(const std::string& file, const std::string& name) {
    if (file == name) return file;
    Json spec;
    spec["file"] = file;
    spec["name"] = name;
    return spec;
  }

  Json Shape(const ctlkit::RegionData& shape, LONG width, LONG height, const std::string& stem,
             const std::string& where) {
    if (!options_.pictures) return ShapeSummary(shape);
    const RECT& b = shape.header.rcBound;
    // Falls back to the bounds when the region gave no usable size; the comma sets both values
    // together.
    if (width <= 0 || height <= 0) width = b.right, height = b.bottom;
    constexpr LONG kLargest = 1 << 14;
    // A mask starts at 0, 0, so a shape reaching left of or above that cannot be drawn in it. The
    // upper limit is 16384 pixels a side, which keeps damaged bounds from asking for a huge
    // picture.
    if (b.left < 0 || b.top < 0 || width <= 0 || height <= 0 || width > kLargest || height > kLargest) {
      Warn(where + ": a window shape that no mask picture can hold; summed up instead");
      return ShapeSummary(shape);
    }
    return Write(PictureOfShape(shape, width, height).get(), stem);
  }

  // The picture as "<folder>/<stem>.png", a name no other picture of this dump took, even
  // without regard to letter case: the picture library finds a file by such a name too, and
  // would write over the other picture.
  std::string Write(IPixvertImage* picture, const std::string& stem) {
    std::string file = stem + ".png";
    // Compared in lower case: after "Knob.png", the stem "knob" gives "knob-2.png".
    for (int n = 2; !used_.insert(Lowered(file)).second; ++n) file = stem + "-" + std::to_string(n) + ".png";
    const fs::path folder(*options_.pictures);
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    // A file of an earlier dump whose name differs only in case would take the picture under
    // its own name: it goes first, so that the file written has the name the description uses.
    std::vector<fs::path> stale;
    // The paths are gathered first and removed afterwards, because changing a folder while
    // iterating over it gives unspecified results.
    for (const auto& entry : fs::directory_iterator(folder, ignored))
      if (entry.path().filename() != file && Lowered(entry.path().filename().string()) == Lowered(file))
        stale.push_back(entry.path());
    for (const fs::path& path : stale) fs::remove(path, ignored);
    SavePng(picture, folder / file);
    std::string typed = *options_.pictures;
    if (!typed.empty() && typed.back() != '/') typed += '/';
    return typed + file;
  }

  void Warn(const std::string& text) {
    // A caller that passes no list gets no warnings; the dump itself goes on the same way.
    if (warnings_ != nullptr) warnings_->push_back(text);
  }

  // Held by reference: the options must outlive the Dumper.
  const DumpOptions& options_;
  std::vector<std::string>* warnings_;
  std::set<std::string> used_;  // file names written, lower-cased
  // Stored picture name to the file written for it, as the description spells the file. Filled
  // just when pictures are written; the map below does the same for sequences and their folders.
  std::map<std::string, std::string, CaseInsensitiveLess> named_;
  std::map<std::string, std::string, CaseInsensitiveLess> named_sequences_;
};

void ListStreams(IStorage* storage, const std::string& prefix, Json& out) {
  ctlkit::ComRef<IEnumSTATSTG> elements;
  if (FAILED(storage->EnumElements(0, nullptr, 0, elements.put())) || !elements) return;
  std::vector<std::pair<std::string, STATSTG>> found;
  STATSTG stat{};
  while (elements->Next(1, &stat, nullptr) == S_OK) {
    // The name is copied before its memory is freed. The STATSTG kept beside it still carries the
    // old pointer, so only its type and size may be used from here on.
    found.emplace_back(Narrow(stat.pwcsName), stat);
    CoTaskMemFree(stat.pwcsName);
  }
  // Sorted so that the listing does not depend on the order in which the storage enumerates its
  // elements.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, element] : found) {
    if (element.type == STGTY_STORAGE) {
      ctlkit::ComRef<IStorage> inner;
      const std::u16string wide(name.begin(), name.end());
      if (SUCCEEDED(ctlkit::OpenStorageIn(storage, wide.c_str(), &inner))) ListStreams(inner.get(), prefix + name + "/", out);
    } else {
      // The key is the path from the top of the file and the value the stream's size in bytes;
      // storages appear through the streams inside them, so an empty one is not listed.
      out[prefix + name] = element.cbSize.QuadPart;
    }
  }
}

ctlkit::ComRef<IStorage> OpenFile(const fs::path& file) {
  const std::string name = file.string();
  const std::u16string wide(name.begin(), name.end());
  ctlkit::ComRef<IStorage> root;
  // Failure to open becomes an exception with the file's name and the result code, so callers get
  // a usable storage or none at all.
  const HRESULT hr = StgOpenStorage(wide.c_str(), nullptr, kReadMode, nullptr, 0, root.put());
  if (FAILED(hr) || !root) throw std::runtime_error(name + ": cannot be opened as a panel file (" + Hex(std::uint32_t(hr)) + ")");
  return root;
}

// The root is closed again on return; the plan holds copies and paths but no open storage.
std::vector<Plan> FilePlan(const fs::path& file, const std::vector<std::string>& classes, const ChildFiles& child_files) {
  ctlkit::ComRef<IStorage> root = OpenFile(file);
  return ReadPlan(root.get(), "", classes, file.parent_path(), child_files);
}

// The panel has its children, made as saved, but no content yet: a load goes over existing
// controls, so they must be in place first.
ctlkit::ComRef<INorvPanel> PanelOfPlan(const std::vector<Plan>& plan) {
  ctlkit::ComRef<INorvPanel> panel = MakePanel();
  AddChildren(panel.get(), plan);
  return panel;
}

}  // namespace

// Returns the panel before any load; filling it from the file is left to the caller.
ctlkit::ComRef<INorvPanel> PanelForFile(const fs::path& file, const std::vector<std::string>& classes,
                                        const ChildFiles& child_files) {
  return PanelOfPlan(FilePlan(file, classes, child_files));
}

// Plan, panel, load, dump, in that order: the load needs children that match the file, and the
// dump needs the loaded panel together with the same plan.
Json DumpPanelFile(const fs::path& file, const DumpOptions& options, std::vector<std::string>* warnings) {
  const std::vector<Plan> plan = FilePlan(file, options.classes, options.child_files);
  ctlkit::ComRef<INorvPanel> panel = PanelOfPlan(plan);
  const HRESULT hr = ctlkit::PanelDesign::Of(panel.get())->LoadFromFile(file.string().c_str());
  if (FAILED(hr)) throw std::runtime_error(file.string() + ": the panel does not load (" + Hex(std::uint32_t(hr)) + ")");

  // Opened again beside the loaded panel because window shapes and the stream list are read from
  // the storage itself.
  ctlkit::ComRef<IStorage> root = OpenFile(file);
  Dumper dumper(options, warnings);
  Json out = dumper.Panel(panel.get(), root.get(), plan, "", "");
  Json streams = Json::object();
  ListStreams(root.get(), "", streams);
  out["streams"] = std::move(streams);
  return out;
}

}  // namespace panelkit
