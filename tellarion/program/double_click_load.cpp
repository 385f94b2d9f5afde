// DoubleClickLoad: a content file double-clicked in the bin goes into the show by its kind.
#include <mutex>
#include <string>

#include "ctlkit/control.h"
#include "program/tellarion_program.h"
#include "storyboard/storyboard_ctrl.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "zxr/izxr.h"

namespace tellarion::app {

namespace {

StoryboardCtrl* Strip(StoryboardStrip* strip) { return dynamic_cast<StoryboardCtrl*>(strip); }

}  // namespace

void TellarionProgram::KeepPendingShow(const std::string& path, const ContentIconRecord& picture) {
  std::lock_guard lock(display_lock());
  ClearPendingAction();
  pending_action = kPendingLoadShow;
  pending_show_path = path;
  if (zxr() != nullptr && picture.bits != nullptr &&
      FAILED(zxr()->CreateBuffer24(picture.bits, &pending_show_picture, picture.stride, picture.width, picture.height,
                                   nullptr, 0)))
    pending_show_picture = nullptr;
}

void TellarionProgram::LoadDoubleClickedShow(const std::string& path, const ZxrSurface& icon) {
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  if (INorvControl* box = folder_path_box(); box != nullptr) {
    std::string status = LoadText(16);
    if (status.empty()) status = "Loading show....";
    box->SetText(status.c_str());
    box->Invalidate(nullptr, TRUE);
  }
  if (StoryboardCtrl* tile = Strip(show_tile()); tile != nullptr) {
    tile->SetShowTile(&icon, path.c_str());
    tile->Redraw();
  }
  SetShowPath(path);
  show()->SetShowFileName(path.c_str());
  show()->ReadShowFile();
  if (StoryboardCtrl* tile = Strip(show_tile()); tile != nullptr) tile->UpdateAudioCell(0);
  if (storyboard() != nullptr) storyboard()->Rebuild();
  if (!show()->CheckAllFiles()) {
    ReportError(static_cast<HRESULT>(0xE8110001u), "TellarionProgram::DoubleClickLoad", "tellarion", 626, nullptr,
                true, false, false);
    PointAtFirstMissingFile();
  }
}

void TellarionProgram::AttachDoubleClickedSound(const std::string& path, bool music) {
  if (music) {
    ShowObject* whole = show()->GetShowObject();
    if (whole != nullptr) {
      set_show_modified(true);
      whole->SetStringProperty(property::kSoundFilename, path.c_str());
      whole->CheckSoundFileStatus();
    }
    if (StoryboardCtrl* tile = Strip(show_tile()); tile != nullptr) {
      tile->UpdateAudioCell(0);
      tile->Redraw();
    }
    return;
  }
  // The search answers 0 both for the first item and for none: the sound goes only to a still
  // that really has none, and marks the show changed.
  const int index = show()->FindPictureWithoutSound();
  ShowObject* item = show()->GetObject(index);
  const bool free_still = item != nullptr && (item->type == kContentPicture || item->type == kContentColour) &&
                          item->sound_file.empty();
  if (!free_still) return;
  item->SetStringProperty(property::kSoundFilename, path.c_str());
  item->CheckSoundFileStatus();
  set_show_modified(true);
  if (StoryboardCtrl* board = Strip(storyboard()); board != nullptr) {
    board->ScrollIntoView(index, false);
    board->UpdateAudioCell(index);
    board->Redraw();
    board->ScrollIntoView(index, false);
  }
}

bool TellarionProgram::DoubleClickLoad(const std::string& path) {
  if (path.empty()) return false;
  const int kind = ClassifyContentFile(path.c_str());
  const bool show_file = kind == kContentShow;
  ZxrSurface icon{nullptr, 1, show_file ? 64 * 3 : 96 * 3, show_file ? 64 : 96, show_file ? 48 : 72};
  GetContentIcon(path, kind, &icon);
  char kept[260] = {};
  if (INorvControl* box = folder_path_box(); box != nullptr) box->GetText(kept, sizeof kept);
  StoryboardCtrl* board = Strip(storyboard());
  auto append = [&] {
    show()->AppendFile(path.c_str());
    if (board != nullptr) {
      board->ScrollForward(-1);
      board->AppendItem(&icon, path.c_str());
      board->ScrollForward(-1);
    }
  };
  switch (kind) {
    case kContentShow:
      KeepPendingShow(path, icon);
      // A false answer opened the save-as panel, whose closing loads the pending show.
      if (QuerySaveChanges()) LoadDoubleClickedShow(path, icon);
      break;
    case kContentPicture:
    case kContentColour:
      append();
      break;
    case kContentFade:
    case kContentEffect: {
      const int pair = show()->FindAdjacentPictures();
      if (pair == 0 || !insert_transitions) {
        append();
        break;
      }
      show()->InsertFile(path.c_str(), pair);
      if (board != nullptr) {
        board->ScrollIntoView(pair, false);
        board->OpenGapFrom(pair, true, false, false);
        board->InsertItem(&icon, path.c_str(), pair);
        board->ScrollIntoView(pair, false);
      }
      break;
    }
    case kContentRecordedSound:
    case kContentSound:
      AttachDoubleClickedSound(path, kind == kContentRecordedSound);
      break;
    default:
      break;
  }
  if (icon.bits != nullptr) {
    std::lock_guard lock(display_lock());
    zxr()->FreeBuffer(icon.bits);
  }
  if (INorvControl* box = folder_path_box(); box != nullptr) {
    box->SetText(kept);
    box->Invalidate(nullptr, TRUE);
  }
  SyncStoryboardSlider();
  UpdateMainPanelButtons();
  return true;
}

}  // namespace tellarion::app
