// The window procedures of the layer's own classes, and what the combo box and its list say to
// each other.
#pragma once

#include "win/user.h"

namespace norv::platform::user {

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK list_box_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK combo_box_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK progress_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The class names ("ComboLBox" is the list a combo box drops down).
inline constexpr const char* kButtonClass = "Button";
inline constexpr const char* kStaticClass = "Static";
inline constexpr const char* kEditClass = "Edit";
inline constexpr const char* kListBoxClass = "ListBox";
inline constexpr const char* kComboBoxClass = "ComboBox";
inline constexpr const char* kComboListClass = "ComboLBox";
inline constexpr const char* kProgressClass = "msctls_progress32";
inline constexpr const char* kDialogClass = "#32770";
inline constexpr ATOM kDialogAtom = 32770;

// Private messages between a combo box and its list.
// To the list: it belongs to the combo box in wparam (sorted when lparam is nonzero).
inline constexpr UINT kListAttachCombo = WM_USER + 0x3F0;
// To the combo box: the user chose item wparam in the list (-1: dismissed without a choice).
inline constexpr UINT kComboListChosen = WM_USER + 0x3F1;
// To the combo box: the list's selection moved to wparam while dropped down.
inline constexpr UINT kComboListTracked = WM_USER + 0x3F2;

}  // namespace norv::platform::user
