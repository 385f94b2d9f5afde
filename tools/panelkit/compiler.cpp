// The panel compiler: every key of a description checked and set through the panel's and the
// controls' own calls, children created through the class catalog and added in order.
#include "compiler.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>

#include "ctlkit/classes.h"
#include "ctlkit/panel_file.h"
#include "ctlkit/region.h"
#include "names.h"
#include "pictures.h"
#include "properties_table.h"
#include "win/user.h"

namespace panelkit {
namespace {

namespace fs = std::filesystem;

// The keys a panel's description may hold, at the top level and in a child panel alike. A key that
// BuildPanel is taught to read must be added here too, or CheckKeys refuses the descriptions that
// use it.
constexpr std::string_view kDescriptionKeys[] = {"properties", "background", "colourSource", "looks",
                                                 "strings",    "controls",   "streams"};
// Keys shared by the classes other than the panel; a class's own keys come from its DesignClass.
// "sequence" is listed although not every class takes it, so that SetAfterAdding can refuse it
// with a message that names the class.
constexpr std::string_view kControlKeys[] = {"class",  "text", "name",   "id",         "command",  "stringId", "layout",
                                             "at",     "hidden", "size", "state",      "attributes", "pictures", "sequence",
                                             "region"};
// Accepted in a child panel on top of kDescriptionKeys, because one JSON object both places the
// child in its parent and describes its contents.
constexpr std::string_view kChildPanelKeys[] = {"class", "file", "size", "layout", "at", "hidden"};
constexpr std::string_view kPictureSpecKeys[] = {"file", "name"};
constexpr std::string_view kSequenceSpecKeys[] = {"folder", "name"};

struct PictureKind {
  const char* name;
  std::int32_t kind;
};
constexpr PictureKind kPictureKinds[] = {{"up", ctlkit::kPictureUp},
                                         {"excited", ctlkit::kPictureExcited},
                                         {"down", ctlkit::kPictureDown},
                                         {"ghosted", ctlkit::kPictureGhosted},
                                         {"content", ctlkit::kPictureContent}};

// Nothing in Compiler catches this exception, so the first error ends the whole build. As it does
// not return, callers may use a value right after testing it with Fail.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + ": " + what);
}


std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", unsigned(hr));
  return text;
}

void Check(HRESULT hr, const std::string& where, const std::string& what) {
  if (FAILED(hr)) Fail(where, what + " failed (" + Hex(hr) + ")");
}

// Extends the path that error messages begin with. An empty path is the top level: "controls"
// stays "controls", while "at" under "controls[2]" becomes "controls[2].at".
std::string Key(const std::string& where, std::string_view key) { return where.empty() ? std::string(key) : where + "." + std::string(key); }

template <std::size_t N>
bool Listed(std::string_view key, const std::string_view (&list)[N]) {
  for (std::string_view known : list)
    if (known == key) return true;
  return false;
}

const Json& Object(const Json& value, const std::string& where) {
  if (!value.is_object()) Fail(where, "an object is needed");
  return value;
}

// Returns the number if it lies from low to high, both included. Fractions are refused even when
// whole in value, such as 1.0, since JSON reads them as floating point.
std::int64_t Integer(const Json& value, const std::string& where, std::int64_t low, std::int64_t high) {
  if (!value.is_number_integer()) Fail(where, "a whole number is needed");
  // A large unsigned number would wrap when read as signed: 18446744073709551615 would become -1
  // and pass a range that allows negatives. Replacing it with high + 1 makes the test below refuse
  // it. This needs high to be below the largest 64-bit value.
  const std::int64_t number = value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(high)
                                  ? high + 1
                                  : value.get<std::int64_t>();
  if (number < low || number > high)
    Fail(where, "the number must lie from " + std::to_string(low) + " to " + std::to_string(high));
  return number;
}

std::int32_t Int32(const Json& value, const std::string& where) {
  return std::int32_t(Integer(value, where, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// "#rrggbb", or a number as the colour's stored value.
std::uint32_t Colour(const Json& value, const std::string& where) {
  // A number is taken in the stored byte order, red lowest, so 255 is red whereas "#0000ff" is
  // blue.
  if (value.is_number_integer()) return std::uint32_t(Integer(value, where, 0, 0xFFFFFFFF));
  const std::string text = value.is_string() ? value.get<std::string>() : std::string();
  unsigned rgb = 0;
  // The length is tested first, so that the parse stays within the text. from_chars stops at the
  // first character that is no hexadecimal digit, so "#12g456" ends short of the seventh character
  // and is refused.
  if (text.size() != 7 || text[0] != '#' ||
      std::from_chars(text.data() + 1, text.data() + 7, rgb, 16).ptr != text.data() + 7) {
    Fail(where, "a colour \"#rrggbb\" is needed");
  }
  // The text has red in the highest byte and the stored value has it in the lowest: "#ff8000" is
  // read as 0xFF8000 and stored as 0x000080FF.
  return RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb));
}

// The list must have exactly count entries, so callers can index the result, or copy count numbers
// from it, without testing again.
std::vector<std::int32_t> Numbers(const Json& value, std::size_t count, const std::string& where) {
  if (!value.is_array() || value.size() != count) Fail(where, std::to_string(count) + " numbers are needed");
  std::vector<std::int32_t> numbers;
  for (std::size_t i = 0; i < count; ++i) numbers.push_back(Int32(value[i], where + "[" + std::to_string(i) + "]"));
  return numbers;
}

bool Truth(const Json& value, const std::string& where) {
  if (!value.is_boolean()) Fail(where, "true or false is needed");
  return value.get<bool>();
}

std::string Text(const Json& value, const std::string& where) {
  if (!value.is_string()) Fail(where, "a text is needed");
  return value.get<std::string>();
}

// A key passes if one of the fixed lists or the extra names holds it. Only the names are judged
// here; the values are checked where they are used.
template <class... Lists>
void CheckKeys(const Json& object, const std::string& where, const std::vector<std::string>& extra, const Lists&... lists) {
  for (const auto& [key, value] : object.items()) {
    const bool known = (Listed(key, lists) || ...) || std::find(extra.begin(), extra.end(), key) != extra.end();
    if (!known) Fail(Key(where, key), "unknown key");
  }
}

// Turns a mask picture into a region object through the library's own region class. The picture
// stays in scope until SetMask has read the bitmap obtained from it.
ctlkit::ComRef<INorvRegion> RegionOfMask(const Dib& mask, const std::string& where) {
  const PictureRef picture = PictureOfDib(mask);
  SNorvBitMap* map = nullptr;
  picture->GetSNorvBitMap(&map);
  ctlkit::ComRef<INorvRegion> region;
  Check(ctlkit::CreateObjectByClass(CLSID_NorvRegion, IID_INorvRegion, region.put_void()), where, "making a region");
  Check(region->SetMask(map), where, "reading the mask");
  RECT bounds{};
  // An empty region is refused here, with the key's path, rather than handed on as a look's shape.
  if (FAILED(region->GetBounds(&bounds)) || IsRectEmpty(&bounds)) Fail(where, "the mask gives no window shape");
  return region;
}

// Builds a panel and, by recursion, the panels inside it. The object holds only the two folders:
// source files are found from the description's folder, and the files named for child panels from
// the output's. What belongs to one panel is passed along as arguments, so a nested build cannot
// disturb its parent's.
class Compiler {
 public:
  Compiler(fs::path description_folder, fs::path output_folder)
      : description_folder_(std::move(description_folder)), output_folder_(std::move(output_folder)) {}

  // Fills an existing panel from its description in a fixed order, whatever the order of the keys
  // in the JSON. Strings and background come first because later steps rely on them, and the
  // controls come near the end. AddChild calls this again for a child panel, with the placing keys
  // as extra_keys. An exception midway leaves the panel partly filled, so the caller must drop it.
  void BuildPanel(INorvPanel* panel, const Json& description, const std::string& where,
                  const std::vector<std::string>& extra_keys) {
    Object(description, where.empty() ? "description" : where);
    CheckKeys(description, where, extra_keys, kDescriptionKeys);
    std::optional<ctlkit::PanelDesign> design = ctlkit::PanelDesign::Of(panel);
    if (!design) Fail(where, "not a panel of the library");
    // Fresh for each panel, since each has its own set of pictures and sequences. The same name
    // may therefore stand for different files in a parent and its child.
    Shared names;
    // Set before the controls are added, so that a control given a "stringId" finds its text
    // already in the table.
    if (description.contains("strings")) SetStrings(panel, description["strings"], Key(where, "strings"));
    // Must come before the looks: SetLooks refuses a look's picture when there is no background,
    // and compares their sizes.
    if (description.contains("background")) {
      const std::string at = Key(where, "background");
      const PictureRef picture = TakePicture(FileOf(description["background"], at), PictureUse::colours, at).picture;
      Check(panel->SetBackground(picture.get()), at, "setting the background");
    }
    std::size_t looks = 0;
    if (description.contains("looks")) looks = SetLooks(panel, *design, description["looks"], Key(where, "looks"));
    if (description.contains("colourSource")) {
      const std::string at = Key(where, "colourSource");
      const PictureRef picture = TakePicture(FileOf(description["colourSource"], at), PictureUse::colours, at).picture;
      design->SetColourSource(Copy24(picture.get(), at));
    }
    if (description.contains("properties")) SetProperties(*design, description["properties"], Key(where, "properties"));
    // The number of looks becomes the cutoutCount unless the description states one. With three
    // looks and no such key it is 3; a written cutoutCount of 1 stays 1. SetProperties has run by
    // now, so "properties", if present, is known to be an object.
    if (looks > 0 && !(description.contains("properties") && description["properties"].contains("cutoutCount")))
      design->properties().cutoutCount = std::int32_t(looks);
    if (description.contains("controls")) {
      const Json& controls = description["controls"];
      const std::string at = Key(where, "controls");
      if (!controls.is_array()) Fail(at, "a list of controls is needed");
      for (std::size_t i = 0; i < controls.size(); ++i)
        AddChild(panel, *design, names, controls[i], at + "[" + std::to_string(i) + "]");
    }
    // The children's preferred sizes, as an arrangement would leave them.
    for (std::size_t i = 0; i < design->child_count(); ++i) {
      INorvControl* child = nullptr;
      // A child that cannot be fetched is passed over and its entry keeps the size it had. A
      // fetched one carries a reference, which the Release below gives back.
      if (FAILED(panel->GetPanelValue(ctlkit::kPanelValueChildAt, long(i), &child)) || child == nullptr) continue;
      SIZE size{};
      if (SUCCEEDED(child->GetSize(ctlkit::kSizePreferred, &size))) {
        design->child_position(i).width = size.cx;
        design->child_position(i).height = size.cy;
      }
      child->Release();
    }
  }

 private:
  // A name of the panel's site: the file or folder it came from, what the picture is for, and
  // the picture the site must hold instead of what its loader makes of the file (none: as loaded).
  struct SharedName {
    fs::path source;
    PictureUse use = PictureUse::colours;
    PictureRef replacement;
  };
  // The pictures and the sequences a panel's site holds, by name.
  struct Shared {
    std::map<std::string, SharedName, CaseInsensitiveLess> pictures;
    std::map<std::string, fs::path, CaseInsensitiveLess> sequences;
  };

  // An absolute name replaces the folder altogether. The path is tidied as text without looking at
  // the disk, so "a/../up.bmp" and "up.bmp" become the same path and compare as equal when a
  // stored name is used again.
  fs::path Resolve(const std::string& file) const { return (description_folder_ / file).lexically_normal(); }

  // A picture that is not shared: a file name, or {"file": name}.
  fs::path FileOf(const Json& value, const std::string& where) const {
    if (value.is_string()) return Resolve(value.get<std::string>());
    Object(value, where);
    static constexpr std::string_view kFileKey[] = {"file"};
    CheckKeys(value, where, {}, kFileKey);
    // On a const Json, [] must not be used with an absent key. A null stands in for the missing
    // value, and Text then reports that a text is needed.
    return Resolve(Text(value.contains("file") ? value["file"] : Json(), Key(where, "file")));
  }

  void SetStrings(INorvPanel* panel, const Json& strings, const std::string& where) {
    Object(strings, where);
    INorvStringTable* table = nullptr;
    if (FAILED(panel->GetStringTable(&table)) || table == nullptr) Fail(where, "the panel has no string table");
    for (const auto& [key, value] : strings.items()) {
      const std::string at = Key(where, key);
      std::uint32_t id = 0;
      const auto parsed = std::from_chars(key.data(), key.data() + key.size(), id);
      // The whole key must be a number that fits 32 bits: "12a" stops before its end, "-1" does
      // not parse as unsigned, and "4294967296" is out of range.
      if (key.empty() || parsed.ec != std::errc() || parsed.ptr != key.data() + key.size())
        Fail(at, "a string's id is a whole number from 0 to 4294967295");
      Check(table->SetString(id, Text(value, at).c_str()), at, "setting the string");
    }
  }

  // Writes each value straight into the panel's property block, at the offset the table gives for
  // its key. Keys not mentioned keep the value the panel already had. Each case must copy exactly
  // the width of its field, as a wider copy would overwrite the next one.
  void SetProperties(ctlkit::PanelDesign& design, const Json& properties, const std::string& where) {
    Object(properties, where);
    auto* block = reinterpret_cast<BYTE*>(&design.properties());
    for (const auto& [key, value] : properties.items()) {
      const std::string at = Key(where, key);
      const PropertyField* field = FindPropertyField(key);
      if (field == nullptr) Fail(at, "unknown key");
      BYTE* place = block + field->offset;
      switch (field->kind) {
        case FieldKind::Unsigned16: {
          const auto number = std::uint16_t(Integer(value, at, 0, 0xFFFF));
          std::memcpy(place, &number, 2);
          break;
        }
        case FieldKind::Signed32: {
          std::int32_t number = Int32(value, at);
          if (key == "cutoutCount" && (number < 0 || number > ctlkit::kMaxLooks))
            Fail(at, "the number must lie from 0 to " + std::to_string(ctlkit::kMaxLooks));
          std::memcpy(place, &number, 4);
          break;
        }
        case FieldKind::Unsigned32: {
          const auto number = std::uint32_t(Integer(value, at, 0, 0xFFFFFFFF));
          std::memcpy(place, &number, 4);
          break;
        }
        case FieldKind::Colour: {
          const std::uint32_t colour = Colour(value, at);
          std::memcpy(place, &colour, 4);
          break;
        }
        case FieldKind::Rectangle: {
          // Numbers guarantees four 32-bit values, which are the 16 bytes copied, in the order
          // written.
          const std::vector<std::int32_t> r = Numbers(value, 4, at);
          std::memcpy(place, r.data(), 16);
          break;
        }
      }
    }
  }

  // Declares the number of looks, then fills them one by one. The panel has a current look, which
  // SetBackground acts on, so each picture is preceded by choosing its look. Returns the number of
  // looks for BuildPanel's cutoutCount.
  std::size_t SetLooks(INorvPanel* panel, ctlkit::PanelDesign& design, const Json& looks, const std::string& where) {
    if (!looks.is_array() || looks.empty()) Fail(where, "a list of looks is needed");
    if (looks.size() >= std::size_t(ctlkit::kMaxLooks)) Fail(where, "at most 31 looks");
    // The panel takes these values through a pointer parameter: the number itself is passed as the
    // pointer, not the address of one.
    Check(panel->SetPanelValue(ctlkit::kPanelValueLookCount, 0, reinterpret_cast<void*>(LONG_PTR(looks.size()))), where,
          "setting the number of looks");
    for (std::size_t k = 0; k < looks.size(); ++k) {
      const std::string at = where + "[" + std::to_string(k) + "]";
      const Json& look = Object(looks[k], at);
      static constexpr std::string_view kLookKeys[] = {"picture", "region"};
      CheckKeys(look, at, {}, kLookKeys);
      if (look.contains("picture")) {
        const std::string picture_at = Key(at, "picture");
        // Look 0 already has its picture from "background". The list still needs an entry for it,
        // if only an empty object, because positions in the list are the look numbers.
        if (k == 0) Fail(picture_at, "look 0 is the background itself and takes only a region");
        if (design.background_picture() == nullptr && design.background_bitmap() == nullptr)
          Fail(picture_at, "a look's picture needs a background");
        const PictureRef picture = TakePicture(FileOf(look["picture"], picture_at), PictureUse::colours, picture_at).picture;
        CheckSameSize(design, picture.get(), picture_at);
        // Without this the next call would replace the picture of whichever look was chosen
        // before, at first the background itself.
        Check(panel->SetPanelValue(ctlkit::kPanelValueLook, 0, reinterpret_cast<void*>(LONG_PTR(k))), picture_at,
              "choosing the look");
        Check(panel->SetBackground(picture.get()), picture_at, "setting the look's picture");
      }
      if (look.contains("region")) {
        const std::string region_at = Key(at, "region");
        const std::unique_ptr<Dib> mask = LoadMask(FileOf(look["region"], region_at), region_at);
        // The region is set by look number, so unlike the picture it does not depend on the
        // current look. An entry may have a region and no picture.
        design.SetLookRegion(long(k), RegionOfMask(*mask, region_at).get());
      }
    }
    // Leaves the background as the current look, so that later calls on the panel do not act on
    // the last look filled.
    Check(panel->SetPanelValue(ctlkit::kPanelValueLook, 0, nullptr), where, "choosing look 0");
    return looks.size();
  }

  static void CheckSameSize(ctlkit::PanelDesign& design, IPixvertImage* picture, const std::string& where) {
    auto size_of = [](IPixvertImage* image) {
      SNorvBitMap* map = nullptr;
      if (image == nullptr || FAILED(image->GetSNorvBitMap(&map)) || map == nullptr || map->header == nullptr)
        return SIZE{-1, -1};
      // A bitmap stored from the top down has a negative height, so -200 and 200 both count as 200
      // rows.
      return SIZE{map->header->biWidth, std::abs(map->header->biHeight)};
    };
    SIZE background{};
    // The background may be held as a picture object or as a bare bitmap, and each tells its size
    // in its own way. SetLooks has made sure that one of them is there.
    if (design.background_picture() != nullptr) {
      background = size_of(design.background_picture());
    } else {
      long width = 0, height = 0;
      design.background_bitmap()->GetInfo(&width, &height, nullptr);
      background = SIZE{LONG(width), LONG(height)};
    }
    const SIZE look = size_of(picture);
    if (look.cx != background.cx || look.cy != background.cy)
      Fail(where, "the look's picture is " + std::to_string(look.cx) + "x" + std::to_string(look.cy) +
                      ", the background " + std::to_string(background.cx) + "x" + std::to_string(background.cy));
  }

  // Makes one control and adds it to the panel. Settings the control needs when it joins go before
  // AddControl; those that draw on the panel's strings, pictures or sequences go after it. The
  // position and the hidden flag come last, because they belong to the panel's entry for the
  // control and that exists only once it is added.
  void AddChild(INorvPanel* panel, ctlkit::PanelDesign& design, Shared& names, const Json& value,
                const std::string& where) {
    Object(value, where);
    if (!value.contains("class")) Fail(where, "a control needs its \"class\"");
    const std::string name = Text(value["class"], Key(where, "class"));
    const DesignClass* type = FindDesignClass(name);
    if (type == nullptr) Fail(Key(where, "class"), "unknown class \"" + name + "\"");
    const long layout = value.contains("layout") ? long(Integer(value["layout"], Key(where, "layout"), 0, 0xFFFFFFFF)) : 0;

    ctlkit::ComRef<INorvControl> control;
    if (name == kPanelClass) {
      ctlkit::ComRef<INorvPanel> child;
      Check(ctlkit::CreateObjectByClass(CLSID_NorvPanel, IID_INorvPanel, child.put_void()), where, "making the panel");
      std::vector<std::string> extra(std::begin(kChildPanelKeys), std::end(kChildPanelKeys));
      if (value.contains("file")) {
        const std::string file = Text(value["file"], Key(where, "file"));
        // Resolved against the output's folder, not the description's: with the output going to
        // "out", "sub.pnl" becomes the file of that name in "out".
        ctlkit::PanelDesign::Of(child.get())->SetPanelFile((output_folder_ / file).lexically_normal().string().c_str());
      }
      Check(child->QueryInterface(IID_INorvControl, control.put_void()), where, "asking the panel for its control");
      if (value.contains("size")) {
        const std::vector<std::int32_t> size = Numbers(value["size"], 2, Key(where, "size"));
        const SIZE kept{size[0], size[1]};
        Check(control->SetSize(ctlkit::kSizePreferred, &kept), Key(where, "size"), "setting the size");
      }
      // The child is built completely before it joins its parent. Its own keys are checked in
      // there, against the description keys and these extra ones, which is why this branch calls
      // no CheckKeys.
      BuildPanel(child.get(), value, where, extra);
    } else {
      // A class without a create function is known by name but cannot be made; the empty reference
      // leads to the error below.
      control.reset(type->create ? type->create() : nullptr);
      if (!control) Fail(where, "the class \"" + name + "\" cannot be made");
      CheckKeys(value, where, type->keys, kControlKeys);
      SetBeforeAdding(control.get(), value, where);
    }
    Check(panel->AddControl(control.get(), layout), where, "adding the control");
    if (name != kPanelClass) SetAfterAdding(panel, names, *type, control.get(), value, where);
    // The control just added is the last entry. This must be read after AddControl, and before
    // anything else is added to the same panel.
    const std::size_t index = design.child_count() - 1;
    if (value.contains("at")) {
      const std::vector<std::int32_t> at = Numbers(value["at"], 2, Key(where, "at"));
      ctlkit::PanelPositionInfo& place = design.child_position(index);
      place.x = at[0];
      place.y = at[1];
      // Marks the entry as having a position of its own, along with the coordinates just stored.
      // The other flags of the entry are kept.
      place.entryFlags |= ctlkit::kEntryFixed;
    }
    // "hidden": false is accepted and changes nothing; a value that is not true or false is an
    // error.
    if (value.contains("hidden") && Truth(value["hidden"], Key(where, "hidden"))) {
      INorvControl* hide[] = {control.get()};
      Check(panel->SetControlsHidden(nullptr, 0, hide, 1), Key(where, "hidden"), "hiding the control");
    }
  }

  void SetText(INorvControl* control, const Json& value, const std::string& where) {
    const std::string text = Text(value, where);
    // The limit counts bytes, not characters, so a text with multi-byte characters reaches it
    // sooner.
    if (text.size() > ctlkit::kLookTextMax) Fail(where, "at most 79 bytes");
    Check(control->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text.c_str())), where, "setting the text");
  }

  // With both a name and a text, the name goes in first and SetAfterAdding replaces it once the
  // child is named. With only a text, that text also becomes the child's name.
  void SetBeforeAdding(INorvControl* control, const Json& value, const std::string& where) {
    // The child takes the control's text as its name when it joins the panel.
    if (value.contains("name")) {
      SetText(control, value["name"], Key(where, "name"));
    } else if (value.contains("text")) {
      SetText(control, value["text"], Key(where, "text"));
    }
    if (value.contains("id"))
      Check(control->SetAttribute(ctlkit::kAttrControlId, Int32(value["id"], Key(where, "id"))), Key(where, "id"),
            "setting the id");
    if (value.contains("command"))
      Check(control->SetAttribute(ctlkit::kAttrCommandId, Int32(value["command"], Key(where, "command"))),
            Key(where, "command"), "setting the command");
    if (value.contains("size")) {
      const std::vector<std::int32_t> size = Numbers(value["size"], 2, Key(where, "size"));
      const SIZE requested{size[0], size[1]};
      // The size is set under kSizeHandle, whereas AddChild sets a child panel's under
      // kSizePreferred.
      Check(control->SetSize(ctlkit::kSizeHandle, &requested), Key(where, "size"), "setting the size");
    }
    if (value.contains("attributes")) SetAttributes(control, value["attributes"], Key(where, "attributes"));
    if (value.contains("region")) {
      const std::string at = Key(where, "region");
      const std::unique_ptr<Dib> mask = LoadMask(FileOf(value["region"], at), at);
      // The attribute is passed the address of the block, so the block is kept in a variable that
      // outlives the call.
      const std::vector<BYTE> block = ShapeOfMask(*mask, at).Block();
      Check(control->SetAttribute(ctlkit::kAttrRegion, reinterpret_cast<LONG_PTR>(block.data())), at,
            "setting the window shape");
    }
  }

  // Sets attributes by number, for those without a key of their own. The JSON type decides how the
  // value is passed: a text starting with "#" as a colour, another text as a pointer to its
  // characters, a list as a pointer to two numbers, and otherwise a whole number by value. A text
  // that starts with "#" therefore cannot be given here as plain text.
  void SetAttributes(INorvControl* control, const Json& attributes, const std::string& where) {
    Object(attributes, where);
    for (const auto& [key, value] : attributes.items()) {
      const std::string at = Key(where, key);
      long id = 0;
      const auto parsed = std::from_chars(key.data(), key.data() + key.size(), id);
      // The whole key must be the number, so "7x" is refused, as are 0 and 93.
      if (parsed.ec != std::errc() || parsed.ptr != key.data() + key.size() || id < 1 || id > 92)
        Fail(at, "an attribute is named by its id, 1 to 92");
      HRESULT hr = S_OK;
      if (value.is_string() && value.get<std::string>().starts_with("#")) {
        hr = control->SetAttribute(id, LONG_PTR(Colour(value, at)));
      } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        hr = control->SetAttribute(id, reinterpret_cast<LONG_PTR>(text.c_str()));
      } else if (value.is_array()) {
        const std::vector<std::int32_t> pair = Numbers(value, 2, at);
        hr = control->SetAttribute(id, reinterpret_cast<LONG_PTR>(pair.data()));
      } else {
        hr = control->SetAttribute(id, LONG_PTR(Int32(value, at)));
      }
      Check(hr, at, "setting the attribute");
    }
  }

  // The second half of a control's settings, run once it belongs to the panel. With a name, a text
  // and a "stringId" together, the text is not used, since the string table supplies it.
  void SetAfterAdding(INorvPanel* panel, Shared& names, const DesignClass& type, INorvControl* control,
                      const Json& value, const std::string& where) {
    // A text other than the name: from the string table when the control has a string, which
    // gives it the text as a panel load does; else set here.
    if (value.contains("name") && value.contains("text") && !value.contains("stringId"))
      SetText(control, value["text"], Key(where, "text"));
    if (value.contains("stringId"))
      Check(control->SetAttribute(ctlkit::kAttrStringId, Int32(value["stringId"], Key(where, "stringId"))),
            Key(where, "stringId"), "setting the string id");
    if (value.contains("pictures")) SetPictures(panel, names, control, value["pictures"], Key(where, "pictures"));
    if (value.contains("state")) {
      const auto bits = DWORD(Integer(value["state"], Key(where, "state"), 0, 0xFFFFFFFF));
      Check(control->SetState(bits, bits), Key(where, "state"), "setting the state");
    }
    // CheckKeys let this key through for every class, so a class that does not list it is stopped
    // here instead of having it silently ignored.
    if (value.contains("sequence") && std::find(type.keys.begin(), type.keys.end(), "sequence") == type.keys.end())
      Fail(Key(where, "sequence"), "the class \"" + type.name + "\" shows no picture sequence");
    // Goes through the class's list, not the description's, so the keys are applied in the order
    // the class gives them. A class with an apply function handles all its own keys; SetSequence
    // is reached only for one without.
    for (const std::string& key : type.keys) {
      if (!value.contains(key)) continue;
      if (type.apply) {
        type.apply(control, key, value[key]);
      } else if (key == "sequence") {
        SetSequence(panel, names, control, value[key], Key(where, key));
      }
    }
  }

  // A value control's picture sequence: a numbered folder (stored under its name as written), or
  // {"folder": folder, "name": stored name}.
  void SetSequence(INorvPanel* panel, Shared& names, INorvControl* control, const Json& value, const std::string& where) {
    std::string name;
    fs::path folder;
    if (value.is_string()) {
      name = value.get<std::string>();
      folder = Resolve(name);
    } else {
      Object(value, where);
      CheckKeys(value, where, {}, kSequenceSpecKeys);
      const std::string written = Text(value.contains("folder") ? value["folder"] : Json(), Key(where, "folder"));
      folder = Resolve(written);
      name = value.contains("name") ? Text(value["name"], Key(where, "name")) : written;
    }
    if (name.empty()) Fail(where, "a sequence's name cannot be empty");
    if (name.find('\x80') != std::string::npos) Fail(where, "a sequence's name cannot hold the byte 0x80");
    // A name is loaded once per panel. Later controls that use it with the same folder skip the
    // loading and are only given the sequence; another folder under that name is an error.
    if (const auto known = names.sequences.find(name); known != names.sequences.end()) {
      if (known->second != folder) Fail(where, "the name \"" + name + "\" stands for another folder already");
    } else {
      std::error_code error;
      if (!fs::is_directory(folder, error)) Fail(where, "missing folder " + folder.string());
      if (folder.filename().string().find('%') == std::string::npos)
        Fail(where, folder.string() + " is no numbered folder: its name holds no number field such as %d");
      std::optional<ctlkit::PanelDesign> design = ctlkit::PanelDesign::Of(panel);
      const HRESULT hr = design->AddSequence(name.c_str(), folder.string().c_str());
      if (FAILED(hr))
        Fail(where, "the pictures of " + folder.string() + " are no sequence: numbered from their first without a gap, "
                    "each a picture (" + Hex(hr) + ")");
      // Recorded only after the panel has taken the sequence, so a recorded name is one the panel
      // holds.
      names.sequences.emplace(name, folder);
    }
    Check(ctlkit::SetControlSequence(control, name.c_str()), where, "giving the control its sequence");
  }

  // Each key is a picture kind, either a name from kPictureKinds or a hexadecimal number. The
  // picture is first stored in the panel under its name, and the control is then told that name.
  void SetPictures(INorvPanel* panel, Shared& names, INorvControl* control, const Json& pictures,
                   const std::string& where) {
    Object(pictures, where);
    ctlkit::ComRef<INorvControlPictures> named;
    Check(control->QueryInterface(IID_INorvControlPictures, named.put_void()), where, "asking for the named pictures");
    for (const auto& [key, value] : pictures.items()) {
      const std::string at = Key(where, key);
      std::optional<std::int32_t> kind;
      for (const PictureKind& known : kPictureKinds)
        if (key == known.name) kind = known.kind;
      unsigned number = 0;
      if (!kind && key.starts_with("0x") &&
          std::from_chars(key.data() + 2, key.data() + key.size(), number, 16).ptr == key.data() + key.size()) {
        // The digits after "0x" are read in base 16, so "0x10" is kind 16.
        kind = std::int32_t(number);
      }
      if (!kind) Fail(at, "a picture kind is up, excited, down, ghosted, content or a number \"0x...\"");
      // The content picture is read as a mask and the other kinds as colours, which can give
      // different pictures from one file.
      const PictureUse use = *kind == ctlkit::kPictureContent ? PictureUse::mask : PictureUse::colours;
      const std::string name = StoredName(panel, names, value, use, at);
      Check(named->ReloadPictures(*kind, name.c_str()), at, "giving the control its picture");
      // The control has the site load its picture again from the file of its name; a picture
      // the tool read otherwise takes its place once more.
      if (const SharedName& stored = names.pictures.at(name); stored.replacement)
        Check(ctlkit::PanelDesign::Of(panel)->PutPicture(name.c_str(), stored.replacement.get()), at,
              "giving the panel the picture");
    }
  }

  // Puts the picture into the panel's shared pictures under its name; the name.
  std::string StoredName(INorvPanel* panel, Shared& names, const Json& value, PictureUse use, const std::string& where) {
    std::string name;
    fs::path file;
    if (value.is_string()) {
      name = value.get<std::string>();
      file = Resolve(name);
    } else {
      Object(value, where);
      CheckKeys(value, where, {}, kPictureSpecKeys);
      file = Resolve(Text(value.contains("file") ? value["file"] : Json(), Key(where, "file")));
      // Text has already accepted "file" on the line above, so reading it again here cannot meet a
      // missing key.
      name = value.contains("name") ? Text(value["name"], Key(where, "name")) : Text(value["file"], Key(where, "file"));
    }
    if (name.empty()) Fail(where, "a picture's name cannot be empty");
    if (name.find('\x80') != std::string::npos) Fail(where, "a picture's name cannot hold the byte 0x80");
    const auto known = names.pictures.find(name);
    if (known != names.pictures.end()) {
      if (known->second.source != file) Fail(where, "the name \"" + name + "\" stands for another file already");
      // One picture cannot be both the mask and the colours of a file the controls' loader
      // reads as a mask.
      if (known->second.use != use && TakePicture(file, use, where).as_loaded != !known->second.replacement)
        Fail(where, "the name \"" + name + "\" stands for a mask and for a colour picture of " + file.string() +
                        ": give one of them a name of its own");
      return name;
    }
    // Loaded here, under the name, so that the file need not be found by that name.
    TakenPicture taken = TakePicture(file, use, where);
    std::optional<ctlkit::PanelDesign> design = ctlkit::PanelDesign::Of(panel);
    // When the loader's own result will do, the panel loads the file itself and the picture read
    // here is dropped. The empty reference then recorded tells SetPictures that nothing has to be
    // put back after a reload. Otherwise the picture read here is stored and kept for that
    // purpose.
    if (taken.as_loaded) {
      Check(design->AddPicture(name.c_str(), file.string().c_str()), where, "adding the picture");
      taken.picture.reset();
    } else {
      Check(design->PutPicture(name.c_str(), taken.picture.get()), where, "adding the picture");
    }
    names.pictures.emplace(name, SharedName{file, use, std::move(taken.picture)});
    return name;
  }

  fs::path description_folder_;
  fs::path output_folder_;
};

}  // namespace

// Builds the panel in memory without saving it. Controls reload their pictures by name during the
// build, and this function does not change the current folder for that; CompilePanelFile does so
// around the call.
PanelRef CompilePanel(const Json& description, const fs::path& description_folder, const fs::path& output_folder) {
  PanelRef panel;
  Check(ctlkit::CreateObjectByClass(CLSID_NorvPanel, IID_INorvPanel, panel.put_void()), "description",
        "making the panel");
  Compiler(description_folder, output_folder).BuildPanel(panel.get(), description, "", {});
  return panel;
}

// Runs in the description's folder while it lives, so that a name a control reloads its picture
// by finds the file it came from.
class InFolder {
 public:
  // The old folder is remembered before the change. If the change fails, the constructor throws,
  // the destructor does not run and the current folder is as it was.
  explicit InFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() {
    std::error_code ignored;
    // The error is swallowed because the destructor may run while another exception is passing,
    // and a second one would end the program.
    fs::current_path(before_, ignored);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path before_;
};

// Reads the description, builds the panel and saves it. Failures come out as exceptions, and those
// raised here begin with the path concerned. Nothing is written to the output until the whole
// panel has been built.
void CompilePanelFile(const fs::path& description, const fs::path& output) {
  std::ifstream in(description, std::ios::binary);
  if (!in) throw std::runtime_error(description.string() + ": cannot be read");
  Json parsed;
  try {
    parsed = Json::parse(in);
  } catch (const Json::exception& e) {
    throw std::runtime_error(description.string() + ": not a JSON description (" + e.what() + ")");
  }
  if (!parsed.is_object()) throw std::runtime_error(description.string() + ": a description is a JSON object");
  // Both paths are made absolute before InFolder changes the current folder; a relative output
  // would otherwise be looked for beside the description.
  const fs::path target = fs::absolute(output).lexically_normal();
  const fs::path folder = fs::absolute(description).parent_path();
  const InFolder running_there(folder);
  // Declared after running_there, so the panel is released before the old folder is restored.
  PanelRef panel = CompilePanel(parsed, folder, target.parent_path());
  const HRESULT hr = ctlkit::PanelDesign::Of(panel.get())->SaveToFile(target.string().c_str());
  if (FAILED(hr)) throw std::runtime_error(target.string() + ": cannot be saved (" + Hex(hr) + ")");
}

}  // namespace panelkit
