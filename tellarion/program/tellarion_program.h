// TellarionProgram: the show-authoring program's one object. It reads the command line, the
// window layout and the warning switches, registers the program's window classes, starts OLE,
// the engine and (unless a show is autoplayed) the main display, the picon cache, the main panel
// and the bin browser, runs the message loop and releases everything again in a fixed order.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "norv/owned_handle.h"
#include "foundation/wave_io.h"
#include "mainwindow/show_controls.h"
#include "panelbuild/panel_rows.h"
#include "program/app_parts.h"
#include "program/item_drag.h"
#include "program/main_window_host_adapter.h"
#include "program/property_slots.h"
#include "program/window_host_adapter.h"
#include "program/window_layout.h"
#include "tellarion/program_base.h"
#include "tellarion/show_object.h"
#include "tellarion/window_base.h"
#include "tellarion/show_playback.h"
#include "win/ole.h"
#include "win/types.h"

struct IZXR;
struct IWMX;
struct WmxSprite;
struct IPiconCache;
struct INorvPanel;
struct INorvControl;
struct INorvNotify2;

namespace tellarion {
class ShowObject;
}

namespace tellarion::app {

class TellarionWindow;

// What the program does once the save-as panel closes.
enum PendingAction : std::int32_t {
  kPendingNone = 0,
  kPendingLoadShow = 1,
  kPendingNewShow = 2,
  kPendingPackagePanel = 3,
  kPendingExit = 4,
};

// A started outside program (the help host, the volume control).
struct ProcessRecord {
  HANDLE process = nullptr;
  HANDLE thread = nullptr;
  DWORD process_id = 0;
  DWORD thread_id = 0;
};

class TellarionProgram : public ProgramBase {
 public:
  explicit TellarionProgram(const StartValues& start);
  ~TellarionProgram() override;

  static TellarionProgram* Current();

  // ---- Start-up (the calling order: Initialize, SetupOle, Run) ----
  bool Initialize() override;
  // Starts OLE and makes the panel sink and the drop target; a second call only answers.
  bool SetupOle();
  bool Setup() override { return SetupOle(); }
  bool Run() override;
  bool ReadWindowLayout();
  // The main window object and its hidden window (the start sequence's third step).
  bool CreateMainWindow();
  bool CreatePiconCache();
  void ReleasePiconCache();
  bool InitDraggedWindow();
  // The main panel with its controls and the two picture strips, put into the main window;
  // false only when the panel itself cannot be made.
  bool BuildMainPanel();
  // A fresh property panel of `kind` for the current record, put into `window` (whose control
  // slots it fills) and shown; false when no panel was made or there is no current record.
  bool BuildPropertyPanel(WindowBase& window, PropertyPanelSlots& slots, int kind);

  // ---- Display (the main display's sprites and buffers change only under displayLock) ----
  void RedrawShowArea(int ignored = 0);
  // Marks the backdrop under the show tile or under the storyboard for the next composition.
  void InvalidateBackdrop(bool show_tile);
  void SyncStoryboardSlider();
  std::recursive_mutex& display_lock() { return display_lock_; }
  std::recursive_mutex& paint_lock() { return paint_lock_; }

  // ---- Show and selection ----
  bool PlayShowFrom(std::int32_t start_index, std::int32_t flag) override;
  bool ShowEnded() override;
  StoryboardView* GetStoryboard() override { return storyboard_.get(); }
  int GetSelectionIndex();
  virtual bool DeleteSelection();
  virtual bool ClearSelectedSound();
  virtual bool CloseFloatingPanels();
  // The show tile's and the storyboard's redraw, and the selection cleared on both; each does
  // nothing for a strip that does not exist.
  bool RedrawShowTile();
  bool RedrawStoryboard();
  bool DeselectAll();
  // The operations of the other concerns that the window's commands call; each does what its own
  // concern makes of it and is safe to call before that concern exists.
  virtual bool QuerySaveChanges();
  virtual bool OpenPropertyPanel(int index, bool audio_cell, bool show_wide);
  virtual void ClosePropertyPanel();
  virtual bool SaveAsClose();
  virtual bool UpdatePropertyPanel();
  virtual void SelectNextPanelItem();
  virtual void SelectPreviousPanelItem();
  virtual void StopAllSounds();
  // An interface sound has ended (its player's message): previews and a narration go on.
  virtual void InterfaceSoundEnded();
  virtual bool NewShow();
  virtual void DoubleClickItem(POINT screen_point);
  virtual void BeginItemDrag(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual void MoveItemDrag(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual void EndItemDrag(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual bool SetCurrentStringProperty(int property, const char* text);
  // Starts the help host on the page of a code (0: the program's main page); E_FAIL when the
  // registry names no help folder.
  HRESULT ShowHelp(std::uint32_t code) override;
  // ---- The bin ----
  // Makes the bin window, the bin browser on it (under the bin mutex) and the bin's timer; false
  // (nothing made) when the mutex stays taken 30 s or a step fails.
  bool CreateBinBrowser();
  bool OpenEffectsFolder() { return OpenContentFolder(effects_folder()); }
  bool OpenMusicFolder() { return OpenContentFolder(music_folder()); }
  bool OpenPicturesFolder() { return OpenContentFolder(pictures_folder()); }
  bool OpenShowsFolder() { return OpenContentFolder(shows_folder()); }
  bool OpenSoundsFolder() { return OpenContentFolder(sounds_folder()); }
  // Records and shows the bin's folder, with the folder button of a content folder down.
  bool ShowBinFolder(const char* path);
  // The bin's reports (through its sink).
  bool OnBinFolderOpened(const char* path);
  bool OnBinItemSelected(const std::string& path);
  void OnBinItemDeselected();
  void OnBinItemOpened(const std::string& path);
  // Shows a picture, colour, fade or effect of the bin full screen, or plays a sound of it; one
  // play or preview at a time.
  virtual void ViewObject(const std::string& path);
  std::string current_bin_folder;
  // The main panel's folder buttons (Effects, Music, Pictures, Shows, Sounds) and bin slider, set
  // by the panel's builder; not owned.
  std::array<INorvControl*, 5> folder_buttons{};
  INorvControl* bin_slider = nullptr;

  // Puts a content file double-clicked in the bin into the show by its kind: a show is opened
  // (after the save question), a picture or colour appended, a fade or effect put between the
  // first two adjacent stills, a sound attached to the show or to the first still without one.
  // False for an empty path.
  bool DoubleClickLoad(const std::string& path);
  // Plays the show from an item; a play asked for while one is on its way is not started again.
  virtual bool StartPlaying(int index, bool flag) { return PlayShowFrom(index, flag ? 1 : 0); }
  // The audio cell of the selection is the selected one.
  bool IsSoundSelected();
  // Shows the current object's file name (full: its abbreviated path) in the property panel's
  // file-name or sound label; false while no panel is open or there is no name.
  bool ShowFileNameInLabel(bool full);
  // Records a show path: its folder and file name, ".tlv" added to a name without a show type;
  // false, with nothing changed, for a path longer than a path may be.
  bool SetShowPath(const std::string& path);
  const std::string& show_path() const { return show_path_; }
  const std::string& show_folder() const { return show_folder_; }
  const std::string& show_file_name() const { return show_file_name_; }

  // ---- Show commands, property setters and the panels' refresh ----
  virtual bool SaveShow();
  // The save-as panel's Save: the typed name made the show path and the show saved there; a name
  // that makes no usable path is refused with a message and changes nothing.
  bool SaveShowAs(const std::string& typed);
  // Opens the save-as panel with the name box taking the typing, its name selected.
  virtual bool OpenSaveAsPanel(bool package_notice);
  // The save-as panel's control of that id, with a reference for the caller; null without one.
  INorvControl* FindSaveAsControl(long id) const;
  virtual bool PackageCommand();
  virtual bool RefreshShowTile();
  virtual bool UpdateMainPanelButtons();
  // The unsaved-changes question: IDYES or IDNO.
  virtual int RunSaveChangesDialog();
  virtual bool SetCurrentBoolProperty(int property, bool value);
  virtual bool SetCurrentLongProperty(int property, std::int32_t value);
  virtual bool SetCurrentDoubleProperty(int property, double value);
  void set_show_warning4(bool on);
  virtual INorvPanel* save_as_panel() const { return save_as_panel_; }
  // The picture of the show a pending load brings (a raster buffer, freed with the action).
  BYTE* pending_show_picture = nullptr;
  std::int32_t narration_quality = 0;
  bool slide_mode = false;
  // What the property window shows, filled by the panel builder (no references held).
  PropertyPanelSlots property_slots;

  // ---- What the panel sink asks of the program's other concerns ----
  INorvNotify2* panel_sink() const { return panel_sink_; }
  virtual void PlayInterfaceSound(int sound);
  virtual std::string CurrentBinItemPath();
  // Opens the folder of a typed path (a typed file: its folder); a folder that cannot be opened
  // leaves the bin on the folder it showed.
  virtual void OpenBinFolder(const std::string& folder);
  virtual void BinBack();
  virtual void BinForward();
  virtual void BinDesktop();
  virtual void ScrollBin(int position);
  virtual void SoundPlay();
  // Plays a sound file opened in the media bin at full volume, centred.
  virtual bool SoundPlayFile(const std::string& path);
  virtual void ToggleVideoMode();
  virtual void MinimizeMainWindow();
  virtual void RestoreMainWindow();
  virtual void AudioSettings();
  virtual void AudioTest();
  virtual void UndoPropertyChanges();
  virtual void UpdateFileNameLabel();
  virtual void StartAndInitializeEngine();
  // The engine's grade of play mode 0 (8-bit), 1 (15-bit) or 2 (16-bit): 0 not ranked.
  virtual int ModeRanking(int mode);
  virtual void SetDepthChoice(int mode);
  virtual int DepthChoice();
  // The engine's master volume and balance; false (values untouched) without an engine.
  virtual bool GetMasterAudio(double* volume, double* balance);
  virtual bool SetMasterAudio(double volume, double balance);
  virtual ShowObject* GetCurrentObject();
  // Fills the record (its width, height and stride set by the caller) with a new buffer holding a
  // content file's icon: 0 from the picon cache, 1 from the bin, 2 a default picture, 3 nothing
  // (a blank buffer). The caller frees the buffer through the raster object.
  virtual int GetContentIcon(const std::string& path, int kind, ContentIconRecord* record);
  // Ends any button state the bin browser was tracking.
  virtual bool ResetBinButtons();
  // Tells the package panel (when it exists) that its show changed.
  virtual void PackagePanelChanged();
  // Makes the package panel (once) and shows it; false when it could not be shown.
  virtual bool ShowPackagePanel();
  virtual int GetSoundSeconds();
  // The highest depth in bits among the usable modes; -1 without an engine.
  virtual int GetBestModeDepth();
  bool IsModeUnavailable(int mode);
  // Drops whatever waited for the save-as panel, with the pending show's picture.
  void ClearPendingAction();
  void DebugFunction1(int) {}
  bool debug_flag() const { return debug_level() != 0; }
  void set_debug_flag(bool on) { set_debug_level(on ? 1 : 0); }
  // Play mode entered on the show's behalf (command 1030); the show keeps the engine's answer.
  virtual void InitPlayMode();
  void SetCursorHidden(bool hidden) { HideCursor(hidden); }
  // The window procedure's view of the show; a test puts a recording in its place.
  ShowControls& show_controls() { return *show_controls_; }
  void set_show_controls(std::unique_ptr<ShowControls> controls) { show_controls_ = std::move(controls); }

  // ---- Fields other concerns reach ----
  TellarionWindow* window() const;
  ShowPlayback* playback() const { return playback_.get(); }
  const WindowLayout& layout() const { return layout_; }
  bool auto_load() const { return auto_load_; }
  bool autoplay() const { return autoplay_; }
  bool show_warning4() const { return show_warning4_; }
  const std::array<std::int32_t, 4>& desktop_mode() const { return desktop_mode_; }

  IZXR* zxr() const { return zxr_; }
  IWMX* wmx() const { return wmx_; }
  IWMX* wmx_dragged_item() const { return wmx_dragged_item_; }
  IPiconCache* picon_cache() const { return picon_cache_; }
  BinBrowserPort* bin_browser() const { return bin_browser_.get(); }
  INorvPanel* main_panel() const { return main_panel_; }
  WindowBase* dragged_window() const { return dragged_window_.get(); }

  // Set by the concerns that make them (the main panel, the bin).
  void set_main_panel(INorvPanel* panel);  // takes a reference
  void set_folder_path_box(INorvControl* box);
  INorvControl* folder_path_box() const { return folder_path_box_; }
  void set_storyboards(std::unique_ptr<StoryboardStrip> show_tile, std::unique_ptr<StoryboardStrip> storyboard);
  // The show tile and the storyboard in their places from the window layout (when the main
  // panel's builder has made none).
  bool CreateStoryboards();
  void set_bin_browser(std::unique_ptr<BinBrowserPort> browser) { bin_browser_ = std::move(browser); }
  void set_storyboard_slider(INorvControl* slider);
  void set_options_button(INorvControl* button);
  // What the property panel's undo puts back: the record as the last build found it, and for
  // the show's panel the engine's master volume and balance and the depth choice.
  const ShowObject* saved_item_record() const { return saved_item_record_.get(); }
  double saved_master_volume() const { return saved_master_volume_; }
  double saved_master_balance() const { return saved_master_balance_; }
  std::int32_t saved_colour_depth() const { return saved_colour_depth_; }
  StoryboardStrip* show_tile() const { return show_tile_.get(); }
  StoryboardStrip* storyboard() const { return storyboard_.get(); }
  INorvControl* options_button() const { return options_button_; }

  // Flags shared with the show, sound, recorder and storyboard threads.
  std::atomic<bool> property_panel_open{false};
  std::atomic<bool> bin_caption_edit{false};
  std::atomic<bool> bin_double_click{false};
  std::atomic<bool> viewing_object{false};
  // A play or a preview was started and has not ended yet.
  std::atomic<bool> play_requested{false};
  // The display was asked for 640 x 480 by the video-mode command.
  bool video_mode_640 = false;
  std::atomic<bool> sound_busy{false};
  std::atomic<bool> test_sound_busy{false};
  std::atomic<bool> narration_active{false};
  std::atomic<bool> narration_pending{false};
  std::atomic<bool> bin_sound_preview{false};
  std::atomic<bool> sound_thread_running{false};
  // What the sound thread plays: written before it starts, only read by it.
  std::string sound_path;
  double sound_volume = 1.0;
  double sound_balance = 0.5;
  // The interface sounds' player, made on first use; the narration recorder, made by narration.
  std::unique_ptr<norv::foundation::wave::WavePlayer> interface_player;
  std::unique_ptr<norv::foundation::wave::WaveRecorder> narration_recorder;
  std::unique_ptr<norv::foundation::wave::WaveRecorderListener> narration_listener;
  DWORD recording_start = 0;

  // ---- Narration: recorded onto the current item, kept under a name from its picture ----
  bool StartNarration() override;
  bool FinishNarration() override { return KeepNarration(); }
  virtual bool KeepNarration();
  // The record thread's news, handled on the UI thread (posted to the main window).
  void OnNarrationFinished();
  void OnNarrationTick();
  // True while the show or the current item names the temporary narration file.
  bool NarrationFileInUse();
  bool insert_transitions = true;
  std::int32_t pending_action = kPendingNone;
  std::string pending_show_path;
  int current_bin_item = -1;
  std::string current_bin_item_path;
  UINT_PTR bin_tick_timer = 0;
  UINT_PTR click_guard_timer = 0;
  ProcessRecord help_process;
  ProcessRecord volume_process;
  std::array<std::int32_t, 10> layer_of{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const char* narration_temp_name = "\\tmp.wav";
  // Records a file dragged in from outside: its kind and (unless unknown) its path. False for
  // an empty path.
  bool SetDraggedFile(const char* path) { return drag_.SetFile(path); }
  // What the main window reaches of the program.
  ProgramMainWindowHost& main_window_host() { return main_window_host_; }
  // What the floating windows reach of the program.
  ProgramWindowHost& window_host() { return window_host_; }
  // The drag under way (or the press that may start one).
  ItemDrag& item_drag() { return drag_; }
  const ItemDrag& item_drag() const { return drag_; }
  // The dragged-item window and the floating windows (each made by its own concern).
  std::unique_ptr<WindowBase> bin_window;
  std::unique_ptr<WindowBase> property_window;
  std::unique_ptr<WindowBase> retired_property_window;
  std::unique_ptr<WindowBase> save_as_window;
  std::unique_ptr<WindowBase> package_panel;

 private:
  void InterpretCommandLine(const char* command_line);
  void ReadWarnings();
  bool StartEditing();
  bool CreateMainDisplay();
  void BuildBackdrops();
  void BuildBackdrop(LayoutEntry entry, int layer, BYTE** buffer, WmxSprite** sprite);
  void LoadStartupShow();
  void PointAtFirstMissingFile();
  int MessageLoop();
  // The main window's procedure around the main panel's: the strips and the bin come back after
  // every paint of the window, also after one a control asks for at once, outside the loop.
  void KeepShowAreaOverPaints();
  static LRESULT CALLBACK PaintedMainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool StartEngine();
  std::string ProgramFolderFile(const char* name) const;
  class BoxStatus;
  void LoadPendingShow();
  template <typename ItemSetter, typename ShowSetter>
  bool StoreProperty(int property, ItemSetter set_item, ShowSetter set_show);
  // Makes the program folder (a leading quote skipped) the current drive and folder.
  void EnterProgramFolder();
  HRESULT BinItemPicture(const std::string& path, ZxrSurface* record);
  HRESULT DefaultContentIcon(const std::string& file, ZxrSurface* record);
  void LoadDoubleClickedShow(const std::string& path, const ZxrSurface& icon);
  // Keeps a show (and a copy of its 64 x 48 picture) to load once the save-as panel closes.
  void KeepPendingShow(const std::string& path, const ContentIconRecord& picture);
  void AttachDoubleClickedSound(const std::string& path, bool music);
  void StartItemDrag(POINT client);
  bool PlaceDraggedWindow(bool show_sized, POINT client, bool repaint);
  bool MakeDraggedSprite();
  void DropDraggedItem(POINT client);
  bool OpenContentFolder(const std::string& folder);
  // Previews through the engine's overlay sound.
  static void SoundPlayingThread(void*);
  // Aborts a preview and waits for its thread, which reaches the program until it ends.
  void EndSoundThread();
  bool StartPreview(const std::string& path, double volume, double balance, std::atomic<bool>& busy, int line,
                    const char* function);
  // The sound file of the current object, when it names one; else empty.
  std::string CurrentSoundFile(bool must_open);
  // The next (step 1) or previous (-1) item's panel, on the sound cell when that is selected.
  bool MovePanelItem(int step);
  // After a play that stopped on an error: its item (or the show's own settings) selected and
  // its panel open.
  void PointAtFailedItem();
  bool ReadDesktopMode();

  static std::atomic<TellarionProgram*> current_;

  ItemDrag drag_;
  ProgramWindowHost window_host_{*this};
  ProgramMainWindowHost main_window_host_{*this};

  WindowLayout layout_;
  std::recursive_mutex display_lock_;
  std::recursive_mutex paint_lock_;
  WNDPROC panel_window_procedure_ = nullptr;  // the main panel's procedure of the main window
  bool loop_painting_ = false;  // the message loop dispatches a paint and redraws after it
  norv::OwnedHandle bin_mutex_;
  const char* bin_mutex_name_ = "MutexRVX";
  bool auto_load_ = false;
  bool autoplay_ = false;
  bool show_warning4_ = true;
  bool ole_initialized_ = false;
  std::string show_path_;
  std::string show_folder_;
  std::string show_file_name_;
  INorvNotify2* panel_sink_ = nullptr;
  INorvPanel* save_as_panel_ = nullptr;
  std::array<std::int32_t, 4> desktop_mode_{0, 0, 0, 0};

  std::unique_ptr<ShowPlayback> playback_;
  IZXR* zxr_ = nullptr;
  IWMX* wmx_ = nullptr;
  IWMX* wmx_dragged_item_ = nullptr;
  IPiconCache* picon_cache_ = nullptr;
  std::unique_ptr<BinBrowserPort> bin_browser_;
  INorvPanel* main_panel_ = nullptr;
  INorvControl* folder_path_box_ = nullptr;
  INorvControl* storyboard_slider_ = nullptr;
  INorvControl* options_button_ = nullptr;
  std::unique_ptr<StoryboardStrip> show_tile_;
  std::unique_ptr<StoryboardStrip> storyboard_;
  std::unique_ptr<WindowBase> dragged_window_;
  BYTE* show_backdrop_ = nullptr;
  BYTE* storyboard_backdrop_ = nullptr;
  WmxSprite* show_backdrop_sprite_ = nullptr;
  WmxSprite* storyboard_backdrop_sprite_ = nullptr;
  IDropTarget* drop_target_ = nullptr;
  HWND drop_window_ = nullptr;
  std::unique_ptr<ShowControls> show_controls_;
  INorvPanel* property_panel_ = nullptr;
  std::unique_ptr<ShowObject> saved_item_record_;
  double saved_master_volume_ = 0.0;
  double saved_master_balance_ = 0.0;
  std::int32_t saved_colour_depth_ = 0;
};

}  // namespace tellarion::app
