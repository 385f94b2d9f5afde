#include "capture/discard_question.h"

namespace fotrix {
namespace {

bool NothingToLose(bool raw_data_present, int movie_state) { return !raw_data_present && movie_state == 2; }

}  // namespace

Decision DecideDiscard(const DiscardSituation& s, const Ask& ask) {
  Decision decision;
  // Changes among the still modes keep the picture; a change into or out of the movie mode,
  // of the save type or of the picture's format does not.
  const bool asking = s.kind != s.automatic_snap_mode &&
                      !(s.kind >= 0 && s.kind != 3 && s.automatic_snap_mode != 3);
  if (NothingToLose(s.raw_data_present, s.movie_state)) return decision;
  if (asking && s.has_viewer) {
    if (s.viewer_saved) {
      decision.steps.push_back(DiscardStep::CloseViewer);
    } else {
      decision.steps.push_back(DiscardStep::ApplyViewerPicture);
      const UINT text = s.kind == kDiscardForSaveTypeOrMode   ? 375
                        : s.kind == kDiscardForPictureFormat ? 376
                                                             : 97;
      switch (ask(Question{text, {118, 119, 120}})) {
        case kAnswerFirst:
          decision.steps.insert(decision.steps.end(),
                                {DiscardStep::Save, DiscardStep::MarkViewerSaved, DiscardStep::CloseViewer});
          break;
        case kAnswerSecond:
          decision.steps.insert(decision.steps.end(), {DiscardStep::CloseViewer, DiscardStep::Abort});
          break;
        default:
          // Cancel, and a box that could not be shown, keep everything as it is.
          decision.go_on = false;
          return decision;
      }
    }
  }
  if (s.kind < 0 || s.kind == 3) decision.steps.push_back(DiscardStep::ClosePad);
  return decision;
}

Decision DecideUnsavedPicture(bool raw_data_present, int movie_state, const Ask& ask) {
  Decision decision;
  if (NothingToLose(raw_data_present, movie_state)) return decision;
  switch (ask(Question{96, {122, 121, 120}})) {
    case kAnswerFirst: decision.steps.push_back(DiscardStep::Save); break;
    case kAnswerSecond: decision.steps.push_back(DiscardStep::Abort); break;
    case kAnswerNoBox: break;
    default: decision.go_on = false; break;
  }
  return decision;
}

}  // namespace fotrix
