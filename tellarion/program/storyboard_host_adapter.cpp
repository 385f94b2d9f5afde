// The program object as the host of its two strips: the strips reach the program only through
// the StoryboardHost that this adapter implements.
#include "program/tellarion_program.h"
#include "storyboard/storyboard_ctrl.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "zxr/izxr.h"

namespace tellarion::app {

namespace {

// One adapter serves one strip and is owned by it. It keeps only a reference to the program and
// asks it afresh on each call, so a display, raster or strip made or released later is seen at the
// next call. The program must outlive the strips; its destructor resets them while its other
// members still exist.
class ProgramStoryboardHost final : public StoryboardHost {
 public:
  explicit ProgramStoryboardHost(TellarionProgram& program) : program_(program) {}

  IZXR* raster() override { return program_.zxr(); }
  IWMX* display() override { return program_.wmx(); }
  std::recursive_mutex& display_lock() override { return program_.display_lock(); }
  int Layer(int role) override { return program_.layer_of[std::size_t(role)]; }
  void InvalidateBackdrop(bool show_tile) override { program_.InvalidateBackdrop(show_tile); }
  void RedrawShowArea() override { program_.RedrawShowArea(0); }
  HWND main_window() override { return program_.main_hwnd(); }
  std::string program_folder() override { return program_.program_folder(); }
  // The program holds its strips under the wider StoryboardStrip type. The cast gives null both
  // for a strip not made yet and for one of another class.
  StoryboardCtrl* show_tile() override { return dynamic_cast<StoryboardCtrl*>(program_.show_tile()); }
  StoryboardCtrl* storyboard() override { return dynamic_cast<StoryboardCtrl*>(program_.storyboard()); }
  void MediaBinStep() override { program_.ResetBinButtons(); }
  void StopAllSounds() override { program_.StopAllSounds(); }
  bool PropertyPanelOpen() override { return program_.property_panel_open; }
  // Reading and clearing the flag is one step, so of two threads asking at once only one is told
  // true.
  bool TakePendingNarration() override { return program_.narration_pending.exchange(false); }
  void KeepNarration() override { program_.KeepNarration(); }
  void CloseFloatingPanels() override { program_.CloseFloatingPanels(); }
  void OpenPropertyPanel(int index, bool audio_cell, bool show_wide) override {
    program_.OpenPropertyPanel(index, audio_cell, show_wide);
  }
  void UpdateMainPanelButtons() override { program_.UpdateMainPanelButtons(); }
  bool SetShowPath(const std::string& path) override { return program_.SetShowPath(path); }
  void MarkShowModified() override { program_.set_show_modified(true); }
  // A file without any icon leaves the strip's own plain picture rather than a blank one.
  bool GetContentIcon(const char* name, int kind, ContentIconRecord* icon) override {
    // A 3 means that only a blank buffer was made. It is given back to the raster and the pointer
    // cleared, so after false the strip has nothing to free; after true the buffer is the caller's
    // to free.
    if (program_.GetContentIcon(name, kind, icon) != 3) return true;
    if (icon->bits != nullptr && program_.zxr() != nullptr) program_.zxr()->FreeBuffer(icon->bits);
    icon->bits = nullptr;
    return false;
  }
  bool DragFromStoryboard() override { return program_.item_drag().from_storyboard; }
  RECT ShowArea() override {
    // The layout keeps position and size while this RECT needs edges: x 10 with width 100 gives
    // left 10 and right 110.
    const LayoutRect& tile = program_.layout()[kLayoutShowTile];
    return RECT{tile.x, tile.y, tile.x + tile.width, tile.y + tile.height};
  }
  void InitializePackagePanel() override { program_.PackagePanelChanged(); }
  void SetWaitCursor() override { SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }
  void ReportError(HRESULT code, const char* function, const char* file, int line) override {
    program_.ReportError(code, function, file, line, nullptr, true, false, false);
  }

 private:
  TellarionProgram& program_;
};

}  // namespace

bool TellarionProgram::CreateStoryboards() {
  auto rect_of = [this](LayoutEntry entry) {
    const LayoutRect& r = layout_[std::size_t(entry)];
    // Here right and bottom carry the width and height, unlike the edges that ShowArea returns.
    return RECT{r.x, r.y, r.width, r.height};
  };
  auto tile = std::make_unique<StoryboardCtrl>(std::make_unique<ProgramStoryboardHost>(*this));
  tile->Prepare();
  tile->SetMaxItems(1);
  tile->SetLayout(true);
  tile->SetShow(show());
  RECT tile_rect = rect_of(kLayoutShowTile);
  tile->SetWindowRect(&tile_rect);
  auto board = std::make_unique<StoryboardCtrl>(std::make_unique<ProgramStoryboardHost>(*this));
  board->Prepare();
  board->SetShow(show());
  RECT board_rect = rect_of(kLayoutStoryboard);
  board->SetWindowRect(&board_rect);
  // The plain pointers are taken first because the moves below empty both unique_ptrs. From then
  // on the program owns the strips, and they stay in place even when Create fails.
  StoryboardCtrl* made[2] = {tile.get(), board.get()};
  // Both are in place before either is made, so that each finds the other.
  set_storyboards(std::move(tile), std::move(board));
  return made[0]->Create() && made[1]->Create();
}

}  // namespace tellarion::app
