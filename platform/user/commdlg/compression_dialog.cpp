// The compression-options dialog, built from the layer's own controls like the other common
// dialogs. The callers decide whether it is asked at all (their settings answer without it).
#include "user/commdlg/compression_dialog.h"

#include <optional>
#include <string>

#include "user/commdlg/standard_items.h"
#include "user/controls/controls.h"
#include "user/dialog/dialog_modal.h"
#include "win/user.h"

namespace norv::platform::user::commdlg {

namespace {

// Lives on the stack of ask_compression while the dialog runs, and reaches dialog_proc through the
// init parameter. The answer is meaningful only when the dialog ends with IDOK.
struct CompressionDialog {
  const CompressionRequest* request = nullptr;
  CompressionAnswer answer;
};

DialogTemplate compression_template(const CompressionRequest& request) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_3DLOOK;
  t.title = request.title;
  t.has_font = true;
  t.points = 8;
  t.face = "MS Sans Serif";
  // Rectangles are left, top, right, bottom in dialog units. Each label stands directly before its
  // control, because its mnemonic moves the focus to the next control that can take it. The combo
  // box reaches down to 106, past the dialog's 66, since its height includes the opened list. The
  // quality label has an id of its own so that codec_changed can disable it.
  t.items = {
      item(kStaticClass, -1, "&Compressor:", SS_LEFT, {6, 8, 70, 16}),
      item(kComboBoxClass, kCodecList, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, {72, 6, 234, 106}),
      item(kStaticClass, kQualityLabel, "&Quality (0-100):", SS_LEFT, {6, 26, 70, 34}),
      item(kEditClass, kQualityBox, "", ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP, {72, 24, 112, 36}),
      item(kButtonClass, IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, {126, 46, 178, 60}),
      item(kButtonClass, IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, {182, 46, 234, 60}),
  };
  t.units = RECT{0, 0, 240, 66};
  return t;
}

// The list index serves directly as an index into request.choices. This holds because the entries
// are added in that order and the combo box has no sorting style; with CBS_SORT the wrong codec
// could be returned. No selection gives a negative index and so null.
const CodecChoice* selected_choice(HWND dialog, const CompressionRequest& request) {
  auto index = SendDlgItemMessageA(dialog, kCodecList, CB_GETCURSEL, 0, 0);
  if (index < 0 || std::size_t(index) >= request.choices.size()) return nullptr;
  return &request.choices[std::size_t(index)];
}

// The quality box is of use only for codecs that have a quality.
void codec_changed(HWND dialog, const CompressionRequest& request) {
  const CodecChoice* choice = selected_choice(dialog, request);
  bool quality = choice != nullptr && choice->hasQuality;
  EnableWindow(GetDlgItem(dialog, kQualityBox), quality);
  EnableWindow(GetDlgItem(dialog, kQualityLabel), quality);
}

// Checks the input and stores the answer. False means that the user has been told what is wrong
// and the dialog must stay open.
bool finish(HWND dialog, CompressionDialog& d) {
  const CodecChoice* choice = selected_choice(dialog, *d.request);
  if (choice == nullptr) {
    MessageBoxA(dialog, "Choose a compressor.", d.request->title.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // A codec without a quality leaves the caller's as it was.
  int quality = d.request->initialQuality;
  if (choice->hasQuality) {
    // An empty box is accepted and answered as -1, "75" as 75, while text that is no whole number
    // from 0 to 100 is refused.
    quality = -1;
    std::string text = item_text(dialog, kQualityBox);
    if (!text.empty()) {
      std::optional<long> value = whole_number(text, 0, 100);
      if (!value) {
        MessageBoxA(dialog, "The quality must be a whole number from 0 to 100.", d.request->title.c_str(),
                    MB_OK | MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(dialog, kQualityBox));
        return false;
      }
      quality = int(*value);
    }
  }
  d.answer = CompressionAnswer{choice->code, quality};
  return true;
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Still null for messages that arrive before WM_INITDIALOG has stored the pointer.
  auto* d = reinterpret_cast<CompressionDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<CompressionDialog*>(lparam);
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      const CompressionRequest& request = *d->request;
      HWND list = GetDlgItem(dialog, kCodecList);
      // The first codec stays selected when initialCode matches none of the choices.
      WPARAM selected = 0;
      for (std::size_t i = 0; i < request.choices.size(); ++i) {
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(request.choices[i].label.c_str()));
        if (request.choices[i].code == request.initialCode) selected = i;
      }
      SendMessageA(list, CB_SETCURSEL, selected, 0);
      // A value outside the range, such as -1, leaves the box empty, and finish turns an empty box
      // back into -1.
      if (request.initialQuality >= 0 && request.initialQuality <= 100) {
        SetDlgItemTextA(dialog, kQualityBox, std::to_string(request.initialQuality).c_str());
      }
      // CB_SETCURSEL sends no CBN_SELCHANGE, so the quality box has to be set up for the first
      // selection here.
      codec_changed(dialog, request);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kCodecList:
          if (HIWORD(wparam) == CBN_SELCHANGE) codec_changed(dialog, *d->request);
          return TRUE;
        case IDOK:
          // Only input that finish accepts closes the dialog with IDOK; otherwise the user can
          // correct it and try again.
          if (finish(dialog, *d)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

std::optional<CompressionAnswer> ask_compression(const CompressionRequest& request) {
  // With nothing to choose, OK could never succeed, so no dialog is shown.
  if (request.choices.empty()) return std::nullopt;
  CompressionDialog d;
  // Only a pointer is kept, which is enough because the modal call returns before the request goes
  // away.
  d.request = &request;
  INT_PTR result = run_modal_template(nullptr, compression_template(request), request.owner, dialog_proc,
                                      reinterpret_cast<LPARAM>(&d));
  // Cancelling, or any other result than IDOK, counts as no answer.
  if (result != IDOK) return std::nullopt;
  return d.answer;
}

}  // namespace norv::platform::user::commdlg
