// The control's movie and sound note: what a recording shows of itself, and the names and texts
// it takes from the resource library.
#include "server/fotrix_ctrl.h"
#include "server/fotrix_module.h"

namespace fotrix {

// The UI frame's movie display shows nothing of the count; a finished movie offers the panel's
// picture commands.
class ControlMovieHost final : public MovieHost {
 public:
  explicit ControlMovieHost(FotrixCtrl& control) : control_(control) {}
  void RaiseError(HRESULT code, const std::string& text) override { control_.FireError(code, text); }
  void FramesRecorded(int, const std::string&) override {}
  void RecordingFinished() override {
    if (control_.Ui().HasFrame()) control_.Ui().EnablePictureCommands(true);
  }

 private:
  FotrixCtrl& control_;
};

namespace {

void TakeText(int id, std::string& text) {
  ResourceLibrary* resources = ModuleResources();
  const char* found = resources != nullptr ? resources->LoadText(id) : nullptr;
  if (found != nullptr && *found != '\0') text = found;
}

}  // namespace

void FotrixCtrl::CreateMovieRecording() {
  MovieTexts texts;
  TakeText(92, texts.movie_name);
  TakeText(93, texts.sound_name);
  TakeText(94, texts.frames_status);
  movie_host_ = std::make_unique<ControlMovieHost>(*this);
  movie_ = std::make_unique<MovieRecording>(*movie_host_, std::move(texts));
}

}  // namespace fotrix
