// The questions before a picture or a movie is thrown away: when the control asks, what it asks,
// and what each answer of the user makes it do, answered by a script in place of the user.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "capture/discard_question.h"

namespace fotrix {
namespace {

using Step = DiscardStep;
constexpr int kNoAnswer = -1;  // the question must not be asked

struct Script {
  long answer = kNoAnswer;
  std::vector<UINT> asked;  // the texts of the questions asked
  Ask ask() {
    return [this](const Question& question) {
      asked.push_back(question.text);
      return answer;
    };
  }
};

TEST(DiscardQuestion, WhoIsAskedWhatAndWhatEachAnswerDoes) {
  struct Case {
    const char* name;
    int kind, mode;
    bool raw;
    int movie_state;
    bool viewer, saved;
    long answer;
    std::optional<UINT> question;
    bool go_on;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      // Nothing to lose: nothing is asked, whatever the change.
      {"new size, nothing snapped", kDiscardForPictureFormat, 0, false, 2, true, false, kNoAnswer, {}, true, {}},
      {"new type, nothing snapped", kDiscardForSaveTypeOrMode, 1, false, 2, true, false, kNoAnswer, {}, true, {}},
      // A recorded movie counts as something to lose.
      {"new type over a movie, cancelled", kDiscardForSaveTypeOrMode, 3, false, 1, true, false, kAnswerCancel, 375u, false,
       {Step::ApplyViewerPicture}},
      // The three answers to a picture not saved.
      {"new size, saved first", kDiscardForPictureFormat, 0, true, 2, true, false, kAnswerFirst, 376u, true,
       {Step::ApplyViewerPicture, Step::Save, Step::MarkViewerSaved, Step::CloseViewer, Step::ClosePad}},
      {"new size, thrown away", kDiscardForPictureFormat, 0, true, 2, true, false, kAnswerSecond, 376u, true,
       {Step::ApplyViewerPicture, Step::CloseViewer, Step::Abort, Step::ClosePad}},
      {"new size, cancelled", kDiscardForPictureFormat, 0, true, 2, true, false, kAnswerCancel, 376u, false,
       {Step::ApplyViewerPicture}},
      {"new size, no box", kDiscardForPictureFormat, 0, true, 2, true, false, kAnswerNoBox, 376u, false,
       {Step::ApplyViewerPicture}},
      // A saved picture: the viewer closes without a question.
      {"new size, picture saved", kDiscardForPictureFormat, 0, true, 2, true, true, kNoAnswer, {}, true,
       {Step::CloseViewer, Step::ClosePad}},
      // No viewer: nothing to ask about.
      {"new size, no viewer", kDiscardForPictureFormat, 0, true, 2, false, false, kNoAnswer, {}, true, {Step::ClosePad}},
      // Among the still modes nothing is lost; into or out of the movie mode it is.
      {"auto to delay", 2, 1, true, 2, true, false, kNoAnswer, {}, true, {}},
      {"normal to time-lapse", 4, 0, true, 2, true, false, kNoAnswer, {}, true, {}},
      {"normal to movie", 3, 0, true, 2, true, false, kAnswerSecond, 97u, true,
       {Step::ApplyViewerPicture, Step::CloseViewer, Step::Abort, Step::ClosePad}},
      {"movie to normal", 0, 3, true, 1, true, false, kAnswerFirst, 97u, true,
       {Step::ApplyViewerPicture, Step::Save, Step::MarkViewerSaved, Step::CloseViewer}},
      {"movie to movie", 3, 3, true, 1, true, false, kNoAnswer, {}, true, {Step::ClosePad}},
  };
  for (const Case& c : cases) {
    Script script;
    script.answer = c.answer;
    DiscardSituation situation{c.kind, c.mode, c.raw, c.movie_state, c.viewer, c.saved};
    const Decision decision = DecideDiscard(situation, script.ask());
    EXPECT_EQ(decision.go_on, c.go_on) << c.name;
    EXPECT_EQ(decision.steps, c.steps) << c.name;
    if (c.question) {
      EXPECT_EQ(script.asked, std::vector<UINT>{*c.question}) << c.name;
    } else {
      EXPECT_TRUE(script.asked.empty()) << c.name;
    }
  }
}

TEST(DiscardQuestion, AQuestionOffersSaveDiscardAndCancel) {
  Question seen{};
  DecideDiscard({kDiscardForSaveTypeOrMode, 0, true, 2, true, false}, [&](const Question& q) {
    seen = q;
    return kAnswerCancel;
  });
  EXPECT_EQ(seen.text, 375u);
  EXPECT_EQ(std::vector<UINT>(seen.buttons, seen.buttons + 3), (std::vector<UINT>{118, 119, 120}));
  DecideUnsavedPicture(true, 2, [&](const Question& q) {
    seen = q;
    return kAnswerCancel;
  });
  EXPECT_EQ(seen.text, 96u);
  EXPECT_EQ(std::vector<UINT>(seen.buttons, seen.buttons + 3), (std::vector<UINT>{122, 121, 120}));
}

TEST(DiscardQuestion, AnUnsavedPictureIsSavedThrownAwayOrKept) {
  struct Case {
    bool raw;
    int movie_state;
    long answer;
    bool asked, go_on;
    std::vector<Step> steps;
  };
  for (const Case& c : std::vector<Case>{{false, 2, kNoAnswer, false, true, {}},
                                         {true, 2, kAnswerFirst, true, true, {Step::Save}},
                                         {false, 1, kAnswerSecond, true, true, {Step::Abort}},
                                         {true, 2, kAnswerCancel, true, false, {}},
                                         // A box that cannot be shown keeps no one from closing.
                                         {true, 2, kAnswerNoBox, true, true, {}}}) {
    Script script;
    script.answer = c.answer;
    const Decision decision = DecideUnsavedPicture(c.raw, c.movie_state, script.ask());
    EXPECT_EQ(script.asked.size(), c.asked ? 1u : 0u) << c.answer;
    EXPECT_EQ(decision.go_on, c.go_on) << c.answer;
    EXPECT_EQ(decision.steps, c.steps) << c.answer;
  }
}

}  // namespace
}  // namespace fotrix
