// The questions the control asks before it throws away a picture or a recorded movie: whether to
// ask at all, with which texts and buttons, and what each answer makes the control do. The
// control shows the question in its message box and carries out the steps in order.
#pragma once

#include <functional>
#include <vector>

#include "win/types.h"

namespace fotrix {

// Kinds of change that ConfirmDiscard is asked about besides a new automatic snap mode.
inline constexpr int kDiscardForSaveTypeOrMode = -1;
inline constexpr int kDiscardForPictureFormat = -2;

// The buttons a question offers (the message box's kinds) and the answer of a box that could
// not be shown.
inline constexpr long kAnswerFirst = 1;
inline constexpr long kAnswerSecond = 2;
inline constexpr long kAnswerCancel = 4;
inline constexpr long kAnswerNoBox = 0;
inline constexpr DWORD kQuestionButtons = 7;

struct Question {
  UINT text;        // resource string of the question
  UINT buttons[3];  // resource strings of buttons 1, 2 and 4
};

enum class DiscardStep { ApplyViewerPicture, Save, MarkViewerSaved, CloseViewer, Abort, ClosePad };

struct DiscardSituation {
  int kind = 0;                 // the new automatic snap mode, or one of the kinds above
  int automatic_snap_mode = 0;  // the mode now
  bool raw_data_present = false;
  int movie_state = 2;          // 2: no preview movie recorded
  bool has_viewer = false;      // the UI frame shows a picture viewer
  bool viewer_saved = true;     // its picture is marked saved
};

struct Decision {
  bool go_on = true;
  std::vector<DiscardStep> steps;  // in the order the control carries them out
};

using Ask = std::function<long(const Question&)>;

// Before a change that would throw away the picture or the movie. `ask` is called at most once.
Decision DecideDiscard(const DiscardSituation& situation, const Ask& ask);
// Before the picture viewer closes with a picture that may not be saved.
Decision DecideUnsavedPicture(bool raw_data_present, int movie_state, const Ask& ask);

}  // namespace fotrix
