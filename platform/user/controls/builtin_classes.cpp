// The layer's own window classes: the dialog class, the standard controls and the progress bar.
#include "user/controls/controls.h"
#include "user/window_tree.h"

namespace norv::platform::user {

// Fills a WNDCLASSEXA from each row of a fixed table and passes it to register_builtin_class with
// the row's atom. A row ties a class name to the window procedure that serves it; the plain and
// the combo box's list share one. Only the dialog class brings its own atom, extra window bytes
// and a background.
void register_builtin_classes() {
  struct Builtin {
    const char* name;
    WNDPROC proc;
    UINT style;
    int background;  // a system colour, or -1 for none
    int extra;
    ATOM atom;
  };
  static const Builtin kClasses[] = {
      {kDialogClass, DefDlgProcA, CS_DBLCLKS | CS_SAVEBITS, COLOR_BTNFACE, DLGWINDOWEXTRA, kDialogAtom},
      {kButtonClass, button_proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC, -1, 0, 0},
      {kStaticClass, static_proc, CS_DBLCLKS | CS_PARENTDC, -1, 0, 0},
      {kEditClass, edit_proc, CS_DBLCLKS | CS_PARENTDC, -1, 0, 0},
      {kListBoxClass, list_box_proc, CS_DBLCLKS | CS_PARENTDC, -1, 0, 0},
      {kComboListClass, list_box_proc, CS_DBLCLKS | CS_SAVEBITS, -1, 0, 0},
      {kComboBoxClass, combo_box_proc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, -1, 0, 0},
      {kProgressClass, progress_proc, CS_HREDRAW | CS_VREDRAW, -1, 0, 0},
  };
  for (const Builtin& b : kClasses) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = b.style;
    wc.lpfnWndProc = b.proc;
    wc.cbWndExtra = b.extra;
    wc.hCursor = LoadCursorA(nullptr, b.proc == edit_proc ? IDC_IBEAM : IDC_ARROW);
    // Windows takes a system colour as a class brush in the form index plus one, so colour 0 stays
    // distinct from a null brush.
    wc.hbrBackground = b.background >= 0 ? reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(b.background + 1)) : nullptr;
    wc.lpszClassName = b.name;
    register_builtin_class(wc, b.atom);
  }
}

}  // namespace norv::platform::user
