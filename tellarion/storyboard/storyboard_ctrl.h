// StoryboardCtrl: the strip on which a show is built, drawn as sprites on the program's main
// display. Each slot holds an item with a picture cell and, below it, an 11-pixel audio cell.
// One instance is the storyboard (a slot per show item, scrolling sideways), the other the show
// tile (one slot for the show itself). The control is no window: the window base only keeps its
// rectangle. Items are selected, scrolled by keys, the slider and a right-button fling, and open
// a gap or a half gap under a dragged item; either animator runs on a thread of its own when the
// caller asks for one (the drag does, so that the window goes on taking the mouse's moves).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "norv/owned_handle.h"
#include "program/app_parts.h"
#include "storyboard/storyboard_host.h"
#include "tellarion/window_base.h"
#include "win/types.h"

struct WmxSprite;

namespace tellarion {
class ShowObject;
}

namespace tellarion::app {

// One slot of the strip.
struct StoryboardItem {
  virtual ~StoryboardItem() = default;
  std::string name;
  // Pixels right of the slot's own place the item is heading for and stands at; the slot
  // animator's thread moves them while the window's thread reads them.
  std::atomic<int> target_offset{0};
  std::atomic<int> current_offset{0};
  ContentIconRecord normal{};
  ContentIconRecord shown{};  // what the picture sprite shows: shaded, or with the glow
  WmxSprite* audio_sprite = nullptr;
  WmxSprite* picture_sprite = nullptr;
};

// The geometry of one layout.
struct StoryboardLayout {
  RECT default_rect;  // x, y, width, height
  int picture_width;
  int picture_height;
  int gap;
  int row_gap;
  int audio_height;
  int cell_span;
  int pitch;
  int row_pitch;
  int row_bytes;
};

const StoryboardLayout& LayoutFor(bool show_tile);

// The cell pictures in the order they are loaded.
enum CellPicture : int {
  kAudioEmptyDown = 0,
  kAudioEmptyUp,
  kAudioFullDown,
  kAudioMissingDown,
  kAudioFullUp,
  kAudioMissingUp,
  kImageEmptyDown,
  kImageEmptyUp,
  kImageFullDown,
  kImageFullUp,
  kCellPictureCount,
};

// The file name of a cell picture ("Config\..." below the program folder).
const char* CellPictureFile(CellPicture picture, bool show_tile);

// Gap states.
enum GapState : int { kGapClosed = 0, kGapHalf = 1, kGapWhole = 2 };
// How the scroll offset follows slot motion.
enum FollowKind : int { kFollowHalf = 0, kFollowNone = 1, kFollowFull = 2 };

inline constexpr UINT kStoryboardScrolledCommand = 1045;

// The distance a right-button fling glides for the last move of the grab (positive: towards the
// end).
int FlingDistance(int last_move);
// The step a slot frame moves an item that is `distance` pixels from its target: 67% of it,
// at least a pixel, never past the target.
int SlotStep(int distance);

class StoryboardCtrl : public WindowBase, public StoryboardStrip {
 public:
  // The strips reach the program only through their host (the program's adapter, or a test's).
  explicit StoryboardCtrl(std::unique_ptr<StoryboardHost> host);
  ~StoryboardCtrl() override;

  // ---- In the order of the control's table (after the window base's) ----
  bool Create() override;
  bool SetWindowRect(const RECT* rect) override;
  virtual void ShadeSunken(BYTE* bits, int stride, int x0, int y0, int x1, int y1);
  virtual void ShadeRaised(BYTE* bits, int stride, int x0, int y0, int x1, int y1);
  void UpdateScrollRange() override;
  virtual void SetShow(TellarionShow* show) { show_ = show; }
  virtual void SetLayout(bool show_tile);
  virtual void SetBusy(bool busy) { busy_ = busy; }
  virtual bool IsBusy() { return busy_; }
  void UpdateAudioCell(int index) override;
  virtual bool UpdatePictureCell(int index);
  virtual bool InsertItemAtPoint(const ContentIconRecord* picture, const char* name, const POINT* point);
  virtual bool InsertItem(const ContentIconRecord* picture, const char* name, int index);
  virtual bool AppendItem(const ContentIconRecord* picture, const char* name);
  bool RemoveItem(int index, bool animate_close, bool notify) override;
  bool RemoveAllItems() override;
  virtual bool ReplaceItemAtPoint(const ContentIconRecord* picture, const char* name, const POINT* point);
  virtual bool ReplaceItem(const ContentIconRecord* picture, const char* name, int index);
  virtual bool CloseGap(bool on_thread);
  virtual bool ClearClipboard();
  virtual bool DragOver(const POINT* screen_point, bool move_gap, bool on_thread);
  bool Rebuild() override;
  bool IsAudioCellSelected() override { return audio_cell_selected_; }
  bool HasSelection() override { return has_selection_; }
  virtual bool LoadCellPictures();
  virtual void SetSlotAnimating(bool on) { slot_animating_ = on; }
  virtual bool IsSlotAnimating() { return slot_animating_; }
  virtual void SetScrollAnimating(bool on);
  virtual bool IsScrollAnimating() { return scroll_animating_ > 0; }
  virtual bool IsGapOpen() { return gap_state_ != kGapClosed; }
  bool Redraw() override;
  virtual bool SetBounds(const RECT* rect);
  bool SetScrollFraction(double fraction, bool unused) override;
  virtual bool StartAutoScroll(double start_speed, double growth, bool on_thread);
  virtual bool ScrollIntoView(int index, bool on_thread);
  virtual bool SelectAtPoint(const POINT* screen_point, bool scroll_into_view, bool keep_buttons);
  bool Select(int index, bool scroll_into_view, bool audio_cell, bool keep_buttons) override;
  virtual bool SetMaxItems(int count);
  virtual bool OpenGapAt(int index);
  bool SetShowTile(const ContentIconRecord* picture, const char* name) override;
  virtual bool InsertFileAtPoint(const char* path, const POINT* point);
  virtual bool InsertFile(const char* path, int index);
  virtual bool PasteAtPoint(const POINT* point);
  virtual bool Paste(int index);
  virtual bool AppendFile(const char* path);
  virtual bool Copy(int index);
  virtual bool Cut(int index);
  virtual bool CopyFile(const char* path);
  virtual bool Delete(int index);
  virtual bool SetFileAtPoint(const char* path, const POINT* point);
  virtual bool SetFile(const char* path, int index);
  virtual bool ReplaceWithClipboardAtPoint(const POINT* point);
  virtual bool ReplaceWithClipboard(int index);
  bool BeginGrabScroll(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool IsGrabScrolling() override { return grabbing_; }
  bool EndGrabScroll(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool GrabScrollMove(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool Deselect() override;
  int ScrollForward(int amount) override;
  int ScrollBack(int amount) override;
  int IndexAtPoint(const POINT* point, bool use_offsets, bool screen) override;
  virtual int GetSelectedIndex() { return selected_index_; }
  virtual int GetCount() { return count_; }
  virtual int GetPictureWidth() { return layout_.picture_width; }
  virtual int GetPictureHeight() { return layout_.picture_height; }
  virtual int GetGap() { return layout_.gap; }
  virtual int GetRowGap() { return layout_.row_gap; }
  virtual int GetReserved1() { return reserved1_; }
  virtual int GetReserved2() { return reserved2_; }
  virtual bool DragMove(const char* name, int kind, int x, int y);
  virtual bool DropItem(const ContentIconRecord* picture, const char* name, int kind, int x, int y);

  // ---- What the program and the show core read of the strip ----
  void SelectItem(int index) override;
  int PiconWidth() override { return layout_.picture_width; }
  int PiconHeight() override { return layout_.picture_height; }
  int RowGap() override { return layout_.row_gap; }
  void InvalidateItemSprites(IWMX* display) override;
  int ItemCount() override { return count_; }
  int ScrollOffset() override { return scroll_; }
  int MaxScrollOffset() override { return max_scroll_; }
  int SelectedIndex() override { return selected_index_; }
  int visible_count() const { return visible_count_; }
  int VisibleSlotCount() override { return visible_count_; }
  int first_visible() const { return first_visible_; }

  // ---- Animation (not in the table) ----
  bool OpenGapFrom(int index, bool animate, bool on_thread, bool half);
  bool AnimateSlots(bool on_thread);
  bool AnimateScroll(bool on_thread);
  // Stops a running slot animation; true (and its thread has ended) when none runs any more.
  bool StopSlotAnimation();
  bool StopScrollAnimation();
  int HitTestDrop(const POINT* client_point);

  // ---- State a test or the program reads ----
  int gap_state() const { return gap_state_; }
  int gap_index() const { return gap_index_; }
  bool replace_mode() const { return replace_mode_; }
  int drag_index() const { return drag_index_; }
  int cut_index() const { return cut_index_; }
  const ShowObject* clipboard() const { return clipboard_.get(); }
  HRESULT last_result() const { return last_result_; }
  bool show_tile_layout() const { return show_tile_layout_; }
  const StoryboardLayout& layout() const { return layout_; }
  RECT rect() const { return RECT{x_, y_, width_, height_}; }
  int max_items() const { return max_items_; }
  const ContentIconRecord& cell_picture(CellPicture picture) const { return cells_[picture]; }
  // Offsets of the items in slot order (target, current).
  std::vector<std::pair<int, int>> ItemOffsets() const;
  const StoryboardItem* ItemAt(int index) const;
  StoryboardHost& host() { return *host_; }
  void set_animation_kind(int kind) { animation_kind_ = kind; }
  int animation_kind() const { return animation_kind_; }
  // Each slot frame's moves, for tests: called with the step of every item moved.
  void set_frame_observer(std::function<void(int item, int step)> observer) { frame_observer_ = std::move(observer); }
  // The scroll parameters (growth, start speed, cap) and the distance the next glide covers.
  void SetScrollParameters(double growth, double start_speed, double cap);
  void set_scroll_distance(int distance) { scroll_distance_ = distance; }
  // Wait (on the layer's clock) until an animation on its thread has ended.
  void WaitForScroll();
  void WaitForSlots();

 private:
  using ItemList = std::list<StoryboardItem>;

  ItemList::iterator ItemIterator(int index);
  StoryboardItem* Item(int index);
  StoryboardCtrl* Other();
  void PostScrolled();
  bool InRedrawRange(int index) const;
  void RecomputeVisibleCount();
  void NoteLastOffset();
  void DestroyItemResources(StoryboardItem& item, bool under_lock);
  void MakeItemPictures(StoryboardItem& item, const ContentIconRecord* picture);
  void MoveItemSprites(StoryboardItem& item, int step);
  POINT ToClient(const POINT& screen);
  void MissingContentCheck();
  bool DropShowOnStoryboard(const char* name, const POINT& point);
  bool LoadShowIntoProgram(const ContentIconRecord* picture, const char* name);
  void ResetGap();
  void BeginSlotAnimation();
  void SlotAnimation();
  // The slot animation's frames, run on its own thread or on the calling one.
  void SlotAnimationThread();
  static DWORD WINAPI SlotThreadStart(LPVOID self);
  void ScrollAnimation();
  static DWORD WINAPI ScrollThreadStart(LPVOID self);
  void RunScrollAnimation(bool on_thread);

  std::unique_ptr<StoryboardHost> host_;
  TellarionShow* show_ = nullptr;
  StoryboardLayout layout_;
  bool show_tile_layout_ = false;
  ItemList items_;
  std::atomic<int> count_{0};
  std::atomic<int> last_offset_{0};  // the last item's current offset, read by the scroll thread
  int max_items_ = 0x7FFFFFFF;
  int visible_count_ = 0;
  std::array<ContentIconRecord, kCellPictureCount> cells_{};
  std::vector<WmxSprite*> background_sprites_;
  std::atomic<int> scroll_{0};
  std::atomic<int> max_scroll_{0};
  std::atomic<int> first_visible_{0};
  // Selection.
  int selected_index_ = 0;
  bool has_selection_ = false;
  bool audio_cell_selected_ = false;
  // Dragging.
  int drag_index_ = 0;
  int previous_drag_index_ = 0;
  bool replace_mode_ = false;
  std::atomic<int> gap_state_{kGapClosed};
  int gap_index_ = 0;
  bool drop_feedback_ = true;
  bool insert_only_ = false;
  int cut_index_ = -1;
  std::unique_ptr<ShowObject> clipboard_;
  // Animation.
  std::atomic<bool> busy_{false};
  std::atomic<bool> slot_animating_{false};
  std::atomic<int> scroll_animating_{0};
  std::atomic<bool> stop_slots_{false};
  std::atomic<bool> stop_scroll_{false};
  std::atomic<int> animation_kind_{kFollowHalf};
  std::atomic<int> animation_first_{0};  // the items the slot animator walks: [first, end)
  std::atomic<int> animation_end_{0};
  std::atomic<bool> gap_opening_{false};
  std::atomic<bool> gap_closing_{false};
  std::atomic<int> scroll_distance_{0};
  std::atomic<double> growth_{0.5};
  std::atomic<double> start_speed_{0.1};
  std::atomic<double> cap_{1e100};
  double saved_growth_ = 0.5;
  double saved_start_speed_ = 0.1;
  double default_cap_ = 1e100;
  static constexpr DWORD kSlotFrameMs = 20;
  static constexpr DWORD kScrollFrameMs = 50;
  bool slot_synchronous_ = false;
  bool scroll_synchronous_ = false;
  norv::OwnedHandle slot_thread_;
  norv::OwnedHandle scroll_thread_;
  std::function<void(int, int)> frame_observer_;
  // Grab scrolling.
  bool grabbing_ = false;
  POINT grab_current_{0, 0};
  POINT grab_previous_{0, 0};
  DWORD ui_thread_ = 0;
  int reserved1_ = 0;
  int reserved2_ = 0;
  HRESULT last_result_ = S_OK;
};

}  // namespace tellarion::app
