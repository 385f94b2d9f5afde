// Where a snap sequence hands over to the control's movie and sound-note code.
#include "server/fotrix_ctrl.h"
#include "server/fotrix_viewer_site.h"

namespace fotrix {

// A new sequence lets the earlier movie and note go (the viewer may still hold their files).
void FotrixCtrl::DropRecordings() {
  movie().SetMovieFile(nullptr);
  movie().SetSoundFile(nullptr);
  movie().ReleaseMovieFormat();
  movie_ready_ = FALSE;
}

void FotrixCtrl::ArmSound(bool armed) { movie().SetSoundArmed(armed); }
// A viewer that shows the snap's picture hears of the note's recording.
void FotrixCtrl::PrepareSoundFile() { movie().PrepareSound(ViewerSiteOfControl().recording_listener(), 0); }

bool FotrixCtrl::CreateMovie() {
  movie_ready_ = SUCCEEDED(movie().CreateMovie()) ? TRUE : FALSE;
  return movie_ready_ != FALSE;
}

// Only the first picture or frame after the movie became ready starts the clocks.
void FotrixCtrl::StartMovieClock() {
  if (movie().timing_started()) return;
  movie().SetRealTimeRate(real_time_rate_ != FALSE);
  movie().StartMovieClock();
}

bool FotrixCtrl::AddMovieFrame(IPixvertImage* frame) { return SUCCEEDED(movie().AddMovieFrame(frame)); }
void FotrixCtrl::FinishRecordings() { movie().FinishRecording(); }
bool FotrixCtrl::RecordingSound() { return movie().sound_recording(); }

}  // namespace fotrix
