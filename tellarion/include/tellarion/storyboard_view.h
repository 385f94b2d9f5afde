// What the show core asks of the authoring program's storyboard: to select the item a play
// waits on, and the size of its item pictures, at which an effect step-through makes the folder
// icon of the effect. The player has no storyboard.
#pragma once

namespace tellarion {

class StoryboardView {
 public:
  // An index outside the storyboard's items changes nothing.
  virtual void SelectItem(int index) = 0;
  virtual int PiconWidth() = 0;
  virtual int PiconHeight() = 0;

 protected:
  ~StoryboardView() = default;
};

}  // namespace tellarion
