// Panel files: a panel's whole design in a compound file (".pnl"): its property block, the
// looks' window shapes and cut-out lists, its background and colour source, the pictures and
// sequences its controls share, its string table and one storage per child ("Control000", ...)
// with the child's place and the control's own streams. Hosts create the panel and the same
// controls in the same order and load the file over them; design tools build a panel and save.
//
// PanelDesign reaches what the file holds beyond the panel's interfaces (the property block,
// the looks' shapes, the colour source, the children's places, the shared pictures), for the
// tools that compile and read panel files. It works on panels of this library only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ctlkit/control.h"
#include "ctlkit/panel_records.h"
#include "ctlkit/rect_list.h"
#include "ctlkit/region.h"
#include "foundation/dib.h"
#include "win/storage.h"

namespace ctlkit {

// The panel storage's elements.
inline constexpr const OLECHAR* kChildPanelPropertiesStream = u"ChildPanelProperties";
inline constexpr const OLECHAR* kPanelPropertiesStream = u"PanelProperties";
inline constexpr const OLECHAR* kLookRegionsStream = u"VeryShapely";
inline constexpr const OLECHAR* kOldRegionStream = u"Shapely";
inline constexpr const OLECHAR* kColourSourceStream = u"PanelRenderColorSource";
inline constexpr const OLECHAR* kBackgroundStream = u"Sequoia";
inline constexpr const OLECHAR* kCutoutsStream = u"Checkerboard";
inline constexpr const OLECHAR* kPanelStringsStream = u"PanelStrings";
// A child's storage is "Control" and its index in three digits.
inline constexpr char kChildStoragePrefix[] = "Control";

// The size a child panel keeps, stored in its parent's storage for it.
struct ChildPanelProperties {
  std::uint32_t kind;       // 0; other kinds are refused
  std::uint32_t byteCount;  // 8: the bytes that follow
  std::int32_t width;
  std::int32_t height;
};
static_assert(sizeof(ChildPanelProperties) == 16);

// "Control000", "Control001", ...
std::u16string ChildStorageName(std::size_t index);

// The extension rules of panel file names. Paths are at most 255 bytes with the extension
// added (263 for the strings-only read); longer ones are refused (no value).
std::optional<std::string> PanelFilePath(const char* path);
std::optional<std::string> PanelStringsPath(const char* path);

class NorvPanel;

// The picture sequence a value control (slider or sequence scroll bar) shows instead of its own
// face, by name; none for a control without one, or of another class.
std::optional<std::string> ControlSequence(INorvControl* control);
// Gives a value control in a panel the sequence `name` of the panel's shared sequences (loaded
// from the numbered folder of that name when the panel does not hold it): E_NOINTERFACE for a
// control of another class, E_FAIL when the sequence cannot be had.
HRESULT SetControlSequence(INorvControl* control, const char* name);

class PanelDesign {
 public:
  // The design of a panel of this library; empty for any other panel.
  static std::optional<PanelDesign> Of(INorvPanel* panel);

  // Saves through a temporary file beside the target that takes its place only when the
  // whole panel was written.
  HRESULT SaveToFile(const char* path);
  HRESULT LoadFromFile(const char* path);
  HRESULT LoadStringsFromFile(const char* path);
  // Remembers the panel's own file without loading it: a child panel with a file is saved to
  // and loaded from it.
  void SetPanelFile(const char* path);

  PanelProperties& properties();
  // Look k's window shape (a reference is taken; null removes it) and cut-out list.
  void SetLookRegion(long look, INorvRegion* region);
  INorvRegion* look_region(long look) const;
  const RectList* look_cutouts(long look) const;
  void SetColourSource(std::unique_ptr<Dib> source);
  const Dib* colour_source() const;
  IPixvertImage* background_picture() const;
  INorvBitmap* background_bitmap() const;

  // The children's places, in child order.
  std::size_t child_count() const;
  PanelPositionInfo& child_position(std::size_t index);

  // Loads `file` into the shared pictures under `name` (with no user yet).
  HRESULT AddPicture(const char* name, const char* file);
  // Puts a picture into the shared pictures under `name`, kept as a picture loaded from a file
  // would be: the entry of that name takes it in place of its own (keeping its users), else it
  // is added with no user yet. The panel takes its own reference.
  HRESULT PutPicture(const char* name, IPixvertImage* picture);
  // Loads the numbered folder `folder` into the shared sequences under `name` (no user yet).
  HRESULT AddSequence(const char* name, const char* folder);
  struct SharedEntry {
    std::string name;
    long uses;
    bool compact;  // a compact picture (sequences: always)
  };
  std::vector<SharedEntry> pictures() const;
  std::vector<SharedEntry> sequences() const;

 private:
  explicit PanelDesign(NorvPanel* panel) : panel_(panel) {}
  NorvPanel* panel_;
};

}  // namespace ctlkit
