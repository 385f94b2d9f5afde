// The snapshot pad: a strip of earlier snaps. While it is open, every picture the control
// finishes is kept in the pad folder as a snap file (a thumbnail and the settings that made it)
// beside the raw frame it came from. The strip shows the thumbnails through the bin browser's
// control, fed by the pad's namespace folder; from it the user reopens a snap (its raw frame is
// processed again with its settings), saves or deletes the selected snaps, and scrolls.
//
// Everything runs on the control's window thread but the folder's picon requests, which the
// browser's loader thread makes and which only read the shared entry list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "norv/owned_handle.h"
#include "binsrv/bin_browser.h"
#include "binsrv/display_list.h"
#include "binsrv/display_window.h"
#include "binsrv/draw_surface.h"
#include "common/com_ref.h"
#include "ctlkit/control.h"
#include "pad/snap_entries.h"
#include "pad/snap_pad_site.h"
#include "pad/snap_record.h"

namespace fotrix {

class VirtualSpaceFolder;
class SnapPadSink;

class SnapPad : public IBinControlEvents {
 public:
  // The panel's commands, by control id.
  enum Command : int { kClose = 0, kQuickSave = 1, kSaveAs = 2, kDelete = 3, kDeleteAll = 4, kScroll = 5 };
  static constexpr int kControlCount = 6;

  static constexpr const char* kPadClass = "SnapPad";
  static constexpr const char* kBackgroundClass = "BkgSPWndClass";
  static constexpr const char* kPanelFile = "panels\\other\\SPFotrix.pnl";
  static constexpr int kBackgroundX = 324, kBackgroundY = 90, kBackgroundWidth = 630, kBackgroundHeight = 200;
  static constexpr int kStripX = 40, kStripY = 35, kStripWidth = 546, kStripHeight = 116;
  // The control module's resources the pad shows.
  static constexpr int kIconId = 247;
  static constexpr int kBackgroundBitmapId = 280;
  // The pad window's timer that ticks the browser.
  static constexpr UINT_PTR kTickTimer = 1;
  static constexpr UINT kTickPeriodMs = 50;

  static constexpr const char* kDeleteQuestion = "Are you sure you want to delete the selected Snaps?";
  static constexpr const char* kDeleteAllQuestion = "Are you sure you want to delete ALL Snaps?";
  static constexpr const char* kContinueQuestion = "Continue saving remaining selected snaps?";
  static constexpr const char* kSaveErrorQuestion =
      "An error occurred while saving.\nContinue saving remaining selected snaps?";
  static constexpr UINT kQuestionStyle = 0x1023;
  static constexpr int kAnswerCancel = 2;

  // Reads the pad folder (`install_path` + "snappad\", made when missing) and lists its snaps.
  SnapPad(HWND control_window, SnapPadSite& site, const std::string& install_path);
  SnapPad(const SnapPad&) = delete;
  SnapPad& operator=(const SnapPad&) = delete;
  virtual ~SnapPad();

  // Makes and shows the windows, the browser over the pad's folder and the panel; `module` holds
  // the pad's icon and background tile. False when a window or the browser cannot be made: the
  // pad then shows nothing until it is closed.
  bool Create(HINSTANCE module);

  // The pad that is open in this process, or null.
  static SnapPad* Open();

  // The control's picture handler: a finished picture (a 40-byte header and 24-bit rows) is
  // filed as a new snap while the pad accepts new snaps; `PictureHandled` ends the handler's
  // turn (the pad accepts again and a save run goes on).
  void FilePicture(std::span<const std::uint8_t> dib);
  void PictureHandled();

  // The path of a new raw file on the first free four-digit number; nothing when all are taken.
  std::optional<std::string> NewRawFileName();
  // The next snap file of the current raw frame, after the highest variant found.
  std::string NewSnapFileName() const;
  void ScanVariants();
  // Writes a snap file of `dib` with `record` and lists it (only while the pad accepts new snaps).
  bool WriteSnapFile(std::span<const std::uint8_t> dib, const std::string& path, const SnapSettingsRecord& record);
  // The next step of a save run: the control's Save As result, or 0.
  int ContinueSaving();

  // The panel's commands and the strip's scroll bar.
  void OnCommand(int id);
  void OnScroll();
  // Greys out the pad's controls and stops pointer input while it works.
  void Busy(bool busy);
  // Deletes the selected snaps' files and entries (and the raw file of a number left without
  // snaps); 1 when a snap file could not be deleted, else 0.
  int DeleteSelected();
  // Reprocesses a listed snap's raw frame with its settings.
  void Reopen(LONG id);

  // What the control's picture handler and the power preview read and set.
  bool accepts_new_snaps() const { return accept_new_snaps_; }
  void set_accepts_new_snaps(bool accept) { accept_new_snaps_ = accept; }
  bool raw_file_saved() const { return raw_file_saved_; }
  void set_raw_file_saved(bool saved) { raw_file_saved_ = saved; }
  int current_variant() const { return current_variant_; }
  void set_current_variant(int variant) { current_variant_ = variant; }
  bool saving() const { return save_entry_.has_value(); }

  const std::string& folder() const { return folder_; }
  const std::shared_ptr<SnapEntries>& entries() const { return entries_; }
  // The listed snaps' file names and selection, in list order.
  struct Listed {
    LONG id;
    std::string file_name;
    bool selected;
  };
  std::vector<Listed> Snaps() const;
  void Select(LONG id, bool selected);

  HWND pad_window() const { return pad_window_; }
  HWND background_window() const { return background_window_; }
  IBinBrowserControl* browser() const { return browser_.get(); }
  INorvControl* control(int id) const { return controls_[std::size_t(id)].get(); }

  // IBinControlEvents: the browser's selections and openings.
  LONG ItemsAdded(IBinItem** items, LONG count) override;
  LONG Reserved1(LONG a, LONG b) override;
  LONG ItemsSelected(IBinItem** items, LONG count) override;
  LONG ItemsDeselected(IBinItem** items, LONG count) override;
  LONG DragOver(IBinItem** items, LONG count) override;
  LONG ItemsOpened(IBinItem** items, LONG count) override;
  LONG DragOutside(IBinItem** items, LONG count) override;
  LONG FolderOpened(IBinPiconLoader* folder) override;
  LONG Scrolled() override;
  LONG Changed() override;
  LONG Ask(BinQuestion* question) override;

  // The windows' procedures.
  LRESULT PadMessage(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  struct Entry {
    LONG id;
    std::string file_name;
    bool selected = false;
    IBinItem* item = nullptr;  // the browser's, not counted
  };

  void ListFolder();
  LONG List(const std::string& file_name);
  Entry* FindEntry(LONG id);
  void StartSave(bool quick);
  void MarkSelected(IBinItem** items, LONG count, bool selected);
  bool QuickSaveCurrentPicture();
  bool MakeBrowser();
  void CloseWindows();
  void BuildPanel();
  void SetBackground(HINSTANCE module);
  void Present();

  HWND control_window_;
  SnapPadSite& site_;
  std::string folder_;
  ComRef<IDrawSurface> draw_;
  std::shared_ptr<SnapEntries> entries_;
  std::vector<Entry> list_;

  HINSTANCE module_ = nullptr;
  HWND background_window_ = nullptr;
  HWND pad_window_ = nullptr;
  norv::OwnedHandle window_record_;
  ComRef<IDisplayView> display_;
  ComRef<IDisplayWindow> display_window_;
  ComRef<IBinBrowserControl> browser_;
  ComRef<IBinPiconLoader> current_folder_;
  VirtualSpaceFolder* folder_node_ = nullptr;
  ComRef<INorvPanel> panel_;
  std::array<ComRef<INorvControl>, kControlCount> controls_;
  SnapPadSink* sink_ = nullptr;
  std::vector<std::uint8_t> tile_pixels_;
  BinTileRecord tile_{};

  int current_raw_ = 0;
  int current_variant_ = -1;
  std::string raw_file_name_;
  bool pointer_input_ = true;
  bool accept_new_snaps_ = true;
  bool raw_file_saved_ = false;
  std::optional<LONG> save_entry_;
  bool quick_ = false;
};

}  // namespace fotrix
