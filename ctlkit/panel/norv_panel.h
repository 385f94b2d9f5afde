// NorvPanel: the container every program shows its controls in. It keeps the children in the
// order they were added (also their paint order), its property block, its background with up to
// 32 looks (a window region and a cut-out list each), its string table and popup, and the
// pictures its controls share; it takes over a host window, places the children in it and
// composes its face under them, and keeps all of it in a panel file. As a control itself it can
// sit in another panel.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/face_cache.h"
#include "ctlkit/control.h"
#include "ctlkit/look_config.h"
#include "ctlkit/panel_control_defaults.h"
#include "ctlkit/panel_records.h"
#include "ctlkit/popup.h"
#include "ctlkit/rect_list.h"
#include "ctlkit/region.h"
#include "foundation/comutils.h"
#include "foundation/dib.h"
#include "norv/window_picture.h"
#include "panel/kept_dib.h"
#include "panel/panel_pictures.h"
#include "win/user.h"

namespace ctlkit {

class NorvControl;

// The window class of a panel's own window (a panel inside another panel).
inline constexpr char kPanelWindowClass[] = "NorvPanelWndClass";
// The host window's property that holds its panel, with one reference.
inline constexpr char kPanelProperty[] = "INorvPanel*";

// One child: its place and its control (one reference).
struct PanelEntry {
  PanelPositionInfo position{};
  INorvControl* control = nullptr;

  bool hidden() const { return (position.entryFlags & kEntryHidden) != 0; }
  bool fixed() const { return (position.entryFlags & kEntryFixed) != 0; }
};

class NorvPanel : public ComUtilsObject, public INorvPanel, public NorvControlImpl, public INorvPanelSite {
 public:
  NorvPanel(IUnknown* outer, HRESULT* hr);
  ~NorvPanel() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  // Registers (TRUE) and unregisters (FALSE) the window class of panels' own windows.
  static void ClassInit(BOOL init, const CLSID* clsid);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  void DebugDescribe(ComUtilsOutputFunction output) override;
  COMUTILS_FORWARD_IUNKNOWN

  // Flows the children into rows in the host window's client area; 1 when it placed them, 0
  // without children or host, or when a child keeps a stored position.
  virtual long Arrange();

  // ---- INorvPanel -----------------------------------------------------------------------------
  HRESULT AddControl(INorvControl* control, long layout_flags) override;
  HRESULT PutInWindow(HWND host, const char* panel_file) override;
  HRESULT ResetControls() override;
  HRESULT SetPanelValue(long id, long index, void* value) override;
  HRESULT GetPanelValue(long id, long index, void* out) override;
  HRESULT Reserved8(long, long, long) override { return E_NOTIMPL; }
  HRESULT RemoveFromWindow() override;
  // Also the panel's INorvControl Paint.
  HRESULT Paint(BITMAPINFO* info, void* bits, const RECT* area, const POINT* offset) override;
  HRESULT SetControlsHidden(INorvControl** show, long show_count, INorvControl** hide, long hide_count) override;
  HRESULT GetStringTable(INorvStringTable** out) override;
  HRESULT SetPanelPath(const char* path) override;
  HRESULT SetFocusControl(INorvControl* control) override;
  INorvControl* FindControlByCommand(long command) override;
  INorvControl* FindControlById(long id) override;
  HRESULT SetBackground(IPixvertImage* picture) override;

  // ---- INorvControl, where the panel differs from the base implementation -----------------------
  HRESULT Save(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT CreateWindow(HWND parent, long x, long y) override;

  // ---- INorvPanelSite -------------------------------------------------------------------------
  HRESULT GetPicture(const char* name, IPixvertImage** picture, INorvBitmap** bitmap) override;
  HRESULT AddRefPicture(const char* name) override;
  HRESULT ReleasePicture(const char* name) override;
  HRESULT ReloadPicture(const char* name) override;
  HRESULT GetSequence(const char* name, long index, INorvBitmap** picture) override;
  HRESULT GetSequenceLength(const char* name, long* count) override;
  HRESULT AddRefSequence(const char* name) override;
  HRESULT ReleaseSequence(const char* name) override;
  HRESULT ReloadSequence(const char* name) override;

  // ---- Panel files ---------------------------------------------------------------------------
  // E_FAIL for a null path; a path too long for the file name rules is refused. Saving writes a
  // temporary file beside the target that takes its place only when the whole panel was saved.
  HRESULT SaveToFile(const char* path);
  HRESULT LoadFromFile(const char* path);
  // Reads only the file's string table, once per panel: later calls do nothing once a read
  // succeeded, and loads then leave the table alone.
  HRESULT LoadStringsFromFile(const char* path);
  // Remembers the panel's own file without loading it.
  void set_panel_file(const char* path);

  // ---- Composition and shape ------------------------------------------------------------------
  // Composes the background (stretched picture, a look's cut-outs, or the rendered face) at the
  // host's client size; nothing changes when the client size cannot be read.
  void Layout();
  // Gives the host window the current look's shape.
  void ApplyPanelRegion();
  // The region that shapes the window: the current look's, else look 0's; null for none.
  INorvRegion* ShapeRegion() const;

  // ---- For the panel file, the window procedure and tests ------------------------------------
  PanelProperties& properties() { return properties_; }
  const std::vector<std::unique_ptr<PanelEntry>>& children() const { return children_; }
  HWND host() const { return window(); }
  const Dib* composite() const { return composite_.get(); }
  long look_index() const { return look_index_; }
  // Look k's window shape (one reference taken) and cut-out list; null removes them.
  void SetLookRegion(long look, INorvRegion* region);
  void SetLookCutouts(long look, std::unique_ptr<RectList> cutouts);
  RectList* look_cutouts(long look) const;
  INorvRegion* look_region(long look) const;
  void SetColourSource(std::unique_ptr<Dib> source);
  const Dib* colour_source() const { return colour_source_.get(); }
  // A background kept as a compact picture (as a panel file stores it); null removes both forms.
  void SetBackgroundBitmap(INorvBitmap* bitmap);
  IPixvertImage* background_picture() const { return background_picture_; }
  INorvBitmap* background_bitmap() const { return background_bitmap_; }
  INorvPopup* popup() const { return popup_; }
  const std::optional<std::string>& panel_file() const { return panel_file_; }
  PanelPictures& shared_pictures() { return pictures_; }

  // How child entries are made: `new (std::nothrow)` unless a test stands in one that fails.
  using EntryAllocator = PanelEntry* (*)();
  static EntryAllocator SetEntryAllocator(EntryAllocator allocator);

 private:
  friend LRESULT CALLBACK PanelWindowProc(HWND, UINT, WPARAM, LPARAM);

  INorvPanel* as_panel() { return static_cast<INorvPanel*>(this); }
  // The panel a window holds (its property), or null.
  static NorvPanel* FromWindow(HWND hwnd);
  PanelEntry* FindEntry(const INorvControl* control) const;
  INorvControl* FindChildByAttribute(long attribute, long value);
  // Loads the panel's stored file as the panel goes into a window, and a text file of strings
  // of the same name when there is one.
  void LoadOwnFile();
  void PlaceChildrenFirst();
  void InvalidateHost(const RECT* area);
  void InvalidateChildArea(INorvControl* child);
  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT DefaultPath(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void PaintHost(HWND hwnd);
  // The picture a paint of the host is drawn into, kept from paint to paint; cleared unless
  // `covered` lies within the composite. Null when memory is short.
  Dib* PaintBuffer(int width, int height, const RECT* covered);
  // The composite in place of the old one (null: none); what was painted from the old one is
  // stale.
  void SetComposite(std::unique_ptr<Dib> composite);
  // Whether the kept paint picture still shows `update` of the host: painted last for that area
  // from the same composite, with every child where it was and its face drawn from the same key.
  // When it does, `shown` holds each child the update reaches and the part it reaches.
  struct ShownChild {
    NorvControl* control;
    RECT area;
  };
  bool PaintBufferStillShows(HWND hwnd, const RECT& update, std::vector<ShownChild>* shown);
  // Puts the kept paint picture into the host at `update`'s corner; `unchanged` says it holds
  // what it held at the last paint.
  void ShowPaintBuffer(HDC dc, const RECT& update, bool unchanged);
  // Where a child lies (screen coordinates; not placed when hidden or its rectangle cannot be
  // read) and the part of it an area reaches, in its own coordinates.
  struct ChildPlace {
    bool placed = false;
    bool reached = false;
    RECT rect{0, 0, 0, 0};
    RECT overlap{0, 0, 0, 0};
  };
  static ChildPlace PlaceOf(const PanelEntry& entry, const RECT& wanted_on_screen);
  // After the host's paint: what the picture was painted from, for the next paint's question.
  struct PaintedChild;
  void KeepPaintedChildren(std::vector<PaintedChild> noted, const RECT& update);
  // Composes the background again when there is none or the client size changed.
  void RecomposeWhenStale();
  // The cursor for a hit-test code: the cursor provider's, else the system's; null for codes the
  // panel leaves to the host.
  HCURSOR CursorFor(LRESULT hit) const;
  LRESULT OnSetCursor(HWND hwnd, WPARAM wparam, LPARAM lparam);
  void FillSizeLimits(MINMAXINFO* limits) const;
  LRESULT OnNonClientHitTest(HWND hwnd, WPARAM wparam, LPARAM lparam);
  // The resize edge under a screen point (HTLEFT ... HTBOTTOMRIGHT), or 0.
  LRESULT EdgeAt(HWND hwnd, POINT screen) const;
  // A client point in the coordinates of the background picture, undoing the stretch.
  POINT IntoPicture(POINT client) const;
  LRESULT OnNonClientButtonDown(HWND hwnd, WPARAM wparam, LPARAM lparam);
  LRESULT OnRightButtonUp(HWND hwnd, WPARAM wparam, LPARAM lparam);
  // The panel's own move and size tracking, with the host's mouse capture throughout.
  void StartMoving(HWND hwnd);
  void StartSizing(HWND hwnd, unsigned edges);
  void KeepTrackingStart(HWND hwnd);
  void MoveStep(HWND hwnd);
  void SizeStep(HWND hwnd, LPARAM client_point);
  void EndTracking(HWND hwnd);
  // The window a caption drag or an edge moves instead of the host: the host's top-level frame
  // when the host is its child, else null.
  HWND FrameOf(HWND hwnd) const;
  // Puts the window that tracking moves at `rect` (screen coordinates of the host's new place).
  void PlaceTracked(HWND hwnd, const RECT& rect, UINT flags);
  // The background in picture form, with a reference (from the compact picture when that is the
  // only form), or null.
  IPixvertImage* BackgroundPicture() const;
  bool ComposeStretched(const SNorvBitMap& background, LONG client_width, LONG client_height);
  bool ComposeLook(const SNorvBitMap& background);
  void RenderFace(LONG client_width, LONG client_height);
  void KeepBackgroundCompact();
  void RebuildLooksAgainst(IPixvertImage* old_background, IPixvertImage* new_background);
  // The named picture, loaded from its file when the table lacks it; null when it cannot be.
  PanelPictures::NamedPicture* PictureOrLoad(const char* name);

  // The panel file's parts, in the order a save writes them; each answers its first failure.
  HRESULT SaveChildPanelSize(IStorage* storage);
  HRESULT SaveLooks(IStorage* storage);
  HRESULT SaveBackground(IStorage* storage);
  HRESULT SaveChildren(IStorage* storage, HRESULT* first_failure);
  HRESULT LoadChildPanelSize(IStorage* storage);
  HRESULT LoadProperties(IStorage* storage);
  void LoadRegions(IStorage* storage);
  void LoadColourSource(IStorage* storage);
  void LoadBackground(IStorage* storage);
  void LoadCutouts(IStorage* storage);
  void LoadStrings(IStorage* storage);
  HRESULT LoadChildren(IStorage* storage, HRESULT result);
  void TextsFromStrings();
  void ClearLooks();

  PanelProperties properties_ = DefaultPanelProperties();
  std::vector<std::unique_ptr<PanelEntry>> children_;
  BOOL arranging_ = FALSE;
  bool destroying_ = false;
  std::optional<std::string> panel_file_;
  INorvPopup* popup_ = nullptr;
  long paint_suspension_ = 0;
  INorvControl* excited_ = nullptr;
  INorvStringTable* strings_ = nullptr;
  INorvRenderEngine* render_engine_ = nullptr;
  INorvCursors* cursors_ = nullptr;
  IPixvertImage* background_picture_ = nullptr;
  INorvBitmap* background_bitmap_ = nullptr;
  // The memory of the stretched composite and of the paint buffer, kept across resizes.
  KeptDib composite_memory_;
  KeptDib paint_memory_;
  std::unique_ptr<Dib> composite_;
  std::uint64_t composite_generation_ = 0;
  std::unique_ptr<Dib> paint_buffer_;
  // What the kept paint picture was painted from, child by child in list order.
  struct PaintedChild {
    INorvControl* control = nullptr;
    bool hidden = false;
    bool placed = false;  // its rectangle could be read
    bool known = false;   // a control of the library, whose face key can be read
    RECT rect{0, 0, 0, 0};  // in the host's client coordinates
    FaceKey key;
  };
  std::vector<PaintedChild> painted_children_;
  // Set by the host's paint while Paint notes each child.
  std::vector<PaintedChild>* noting_children_ = nullptr;
  RECT painted_area_{0, 0, 0, 0};
  std::uint64_t painted_composite_ = 0;
  bool paint_buffer_current_ = false;
  // The kept picture as the host window shows it: a paint copies only what something else has
  // drawn over since the last.
  norv::WindowPicture shown_picture_;
  SIZE composed_for_{-1, -1};
  std::unique_ptr<Dib> colour_source_;
  std::array<INorvRegion*, kMaxLooks> regions_{};
  std::array<std::unique_ptr<RectList>, kMaxLooks> cutouts_{};
  long look_index_ = 0;
  WNDPROC previous_procedure_ = nullptr;
  // Set while a panel inside another panel has its owner paint it, so that painting never nests.
  bool painting_through_owner_ = false;
  // How the composite stretched the background (zero gaps: not stretched), so that hit tests
  // find the window-button areas where the picture shows them.
  struct Stretch {
    LONG sx = 0, sy = 0, dx = 0, dy = 0;
  };
  Stretch stretch_;
  // The caption drag or edge drag under way. Edges: 1 left, 2 top, 4 right, 8 bottom.
  struct Tracking {
    bool moving = false;
    bool sizing = false;
    unsigned edges = 0;
    MINMAXINFO limits{};
    RECT start{};        // the host's window rectangle when the drag began
    RECT frame_start{};  // the frame's, when the drag moves the host's frame
    POINT cursor{};      // the screen point where the drag began
  };
  Tracking tracking_;
  PanelPictures pictures_;
  // Set around the nested save and load of SaveToFile and LoadFromFile, so that a child panel
  // with a file of its own does not start the same file again from inside it.
  bool saving_own_file_ = false;
  bool loading_own_file_ = false;
  // Set for good once LoadStringsFromFile read the table.
  bool strings_loaded_ = false;
};

LRESULT CALLBACK PanelWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Library-wide display flags. The colour-depth flag goes off for good once a panel went into a
// window on a display of fewer than 8 bits per pixel (panels then render with style 0); the
// palette-display flag follows the display-change message (a depth of 8 bits or less).
bool PanelColourDepthOn();
bool PaletteDisplay();

}  // namespace ctlkit
