// Where a snap sequence hands over to the control's movie, sound-note and pad code. Until that
// code fills them in, a sequence records no movie or sound note and no pad files its snaps: a
// movie is never ready, so every sequence takes still pictures.
#include "server/fotrix_ctrl.h"

namespace fotrix {

void FotrixCtrl::DropRecordings() {}
void FotrixCtrl::ArmSound(bool) {}
void FotrixCtrl::PrepareSoundFile() {}
bool FotrixCtrl::CreateMovie() { return false; }
void FotrixCtrl::StartMovieClock() {}
bool FotrixCtrl::AddMovieFrame(IPixvertImage*) { return false; }
void FotrixCtrl::FinishRecordings() {}
bool FotrixCtrl::RecordingSound() { return false; }
void FotrixCtrl::ClosePad() {}
bool FotrixCtrl::PadOpen() { return false; }
void FotrixCtrl::CreateAndOpenPad() {}
bool FotrixCtrl::PadAccepting() { return true; }
void FotrixCtrl::FileSnapInPad(const SnapSettingsRecord&) {}
bool FotrixCtrl::PadSaveRunning() { return false; }
void FotrixCtrl::PadPictureDone() {}

}  // namespace fotrix
