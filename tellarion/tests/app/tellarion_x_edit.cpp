// The authoring program for the X check of closing an edited show: the program itself, started as
// the real one is, with one change made to the loaded show once it has been read (the program has
// no editing panels of its own yet to make one). Once the change is made it writes the file
// NORV_X_EDITED names, so that the check closes only a show that is changed. When the save-as
// panel opens it writes the screen rectangle of its "Save" button into the file NORV_X_SAVE_RECT
// names, where the check reads where to click.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ctlkit/control.h"
#include "program/panel_sink.h"
#include "program/tellarion_program.h"
#include "tellarion/tellarion_show.h"
#include "win/user.h"
#include "x_stand_in.h"

namespace {

class EditedShowProgram final : public tellarion::app::TellarionProgram {
 public:
  using TellarionProgram::TellarionProgram;

  bool OpenSaveAsPanel(bool package_notice) override {
    const bool opened = TellarionProgram::OpenSaveAsPanel(package_notice);
    const char* where = std::getenv("NORV_X_SAVE_RECT");
    if (!opened || where == nullptr || save_as_panel() == nullptr) return opened;
    if (INorvControl* save = save_as_panel()->FindControlById(tellarion::app::control_id::kSaveAsSave)) {
      RECT rect{};
      save->GetRect(&rect);
      save->Release();
      if (std::FILE* out = std::fopen(where, "w")) {
        std::fprintf(out, "%ld %ld %ld %ld\n", long(rect.left), long(rect.top), long(rect.right), long(rect.bottom));
        std::fclose(out);
      }
    }
    return opened;
  }
};

EditedShowProgram* g_program = nullptr;

// The change is made once the show has been read (boxes of the start may run their own loops
// before that, and reading a show leaves it unchanged).
void CALLBACK MarkEdited(HWND, UINT, UINT_PTR timer, DWORD) {
  if (g_program == nullptr || g_program->show() == nullptr || g_program->show()->GetObjectCount() == 0) return;
  KillTimer(nullptr, timer);
  g_program->set_show_modified(true);
  if (const char* edited = std::getenv("NORV_X_EDITED"))
    if (std::FILE* out = std::fopen(edited, "w")) std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  return tellarion::app::test::RunStandIn(argc, argv, &g_program, 10, &MarkEdited);
}
