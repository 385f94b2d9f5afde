// pixoptions: the picture options dialog run from the command line.
//
//   pixoptions dialog PICTURE [--flags N] [--mode N] [--panel FILE]
//                             [--accept-after MS | --cancel-after MS]
//   pixoptions view PICTURE [--options WORD] [--print]
//
// `dialog` runs the options dialog of the picture's format as a translator's options dialog
// does (the translator's record, its panel, its show switches 0x33 unless --flags says other)
// and after MS milliseconds of the clock presses the accept button or Escape. It prints one
// JSON object: result (0 accepted, 1 cancelled), quality, compression, naming (the five naming
// flags), colour1 and colour2 (the colours at record offsets 28 and 22), size_text (the stored
// size the dialog shows) and first_display_ms, and exits 0 whenever the dialog ran.
// `view` shows the picture in a stand-alone picture view until its window closes (headless:
// until nothing is left to do); --print prints it through the print dialog first.
// Exit status: 0 ran, 1 wrong arguments, 2 the libraries could not start, 3 the picture could
// not be loaded, 4 the dialog or view could not be made.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "com_object.h"
#include "com_session.h"
#include "norv/desktop_test.h"
#include "norv/user_input.h"
#include "object/pix_options_ui.h"
#include "panel/naming.h"
#include "pixvert/manager.h"
#include "view/picture_view.h"
#include "win/com.h"
#include "win/user.h"

namespace {

enum Exit { kRan = 0, kUsage = 1, kNoLibrary = 2, kLoadFailed = 3, kNotMade = 4 };

using toolkit::Held;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "pixoptions: %s\n", message.c_str());
  return status;
}

int usage() {
  std::fprintf(stderr,
               "usage: pixoptions dialog PICTURE [--flags N] [--mode N] [--panel FILE] [--accept-after MS | "
               "--cancel-after MS]\n"
               "       pixoptions view PICTURE [--options WORD] [--print]\n");
  return kUsage;
}

struct Arguments {
  std::string command;
  std::string picture;
  long flags = 0x33;
  long mode = 0;
  std::string panel;
  long press_after = -1;
  bool accept = true;
  long options = -1;
  bool print = false;
};

bool number(const char* text, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 0);
  return end != text && *end == '\0';
}

bool parse(int argc, char** argv, Arguments* arguments) {
  if (argc < 3) return false;
  arguments->command = argv[1];
  std::error_code ignored;
  // Host paths reach the library whole: the platform reads "/" as the root of drive C:.
  arguments->picture = std::filesystem::absolute(argv[2], ignored).string();
  const bool dialog = arguments->command == "dialog";
  if (!dialog && arguments->command != "view") return false;
  bool pressed = false;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    const bool has_value = i + 1 < argc;
    if (dialog && option == "--flags" && has_value) {
      if (!number(argv[++i], &arguments->flags)) return false;
    } else if (dialog && option == "--mode" && has_value) {
      if (!number(argv[++i], &arguments->mode)) return false;
    } else if (dialog && option == "--panel" && has_value) {
      arguments->panel = std::filesystem::absolute(argv[++i], ignored).string();
    } else if (dialog && (option == "--accept-after" || option == "--cancel-after") && has_value && !pressed) {
      if (!number(argv[++i], &arguments->press_after) || arguments->press_after < 0) return false;
      arguments->accept = option == "--accept-after";
      pressed = true;
    } else if (!dialog && option == "--options" && has_value) {
      if (!number(argv[++i], &arguments->options)) return false;
    } else if (!dialog && option == "--print") {
      arguments->print = true;
    } else {
      return false;
    }
  }
  return true;
}

HRESULT load(const std::string& path, IPixvertFormat4** format, IPixvertImage2** picture) {
  Held<IPixvertManager4> manager;
  HRESULT hr = toolkit::CreateRegistering(CLSID_FormatManager, IID_IPixvertManager4, "pixvert2.dll", manager.out());
  if (FAILED(hr)) return hr;
  hr = manager.p->FindFormatForFile(path.c_str(), 0, nullptr, format, 1);
  if (FAILED(hr) || *format == nullptr) return FAILED(hr) ? hr : E_FAIL;
  hr = (*format)->Load4(path.c_str(), 0x400, picture, nullptr);
  return hr == S_OK && *picture != nullptr ? S_OK : E_FAIL;
}

// The libraries the dialog makes its controls, views and pictures from, registered from the
// program folder when they are not yet.
bool register_libraries() {
  const struct {
    const CLSID* clsid;
    const IID* iid;
    const char* library;
  } libraries[] = {
      {&CLSID_NorvPanel, &IID_INorvPanel, "ctlkit2.dll"},
      {&CLSID_ZXR, &IID_IZXR, "zxr_mmx.dll"},
  };
  for (const auto& library : libraries) {
    Held<IUnknown> object;
    if (FAILED(toolkit::CreateRegistering(*library.clsid, *library.iid, library.library, object.out()))) return false;
  }
  return true;
}

// What presses the button when the time comes.
struct Press {
  pixoptions::PixOptionsUI* ui = nullptr;
  bool accept = true;
};
Press g_press;

void CALLBACK press_now(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  pixoptions::PixOptionsDialog* dialog = pixoptions::PixOptionsDialog::Current();
  if (dialog == nullptr || dialog->window() == nullptr) return;
  if (!g_press.accept) {
    SetForegroundWindow(dialog->window());
    norv::desktop::key_press(VK_ESCAPE);
    return;
  }
  RECT button{};
  if (SUCCEEDED(dialog->accept_button().GetRect(&button)) && button.right > button.left) {
    norv::desktop::click((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  } else {
    // A panel without the button's place: the button's own event.
    dialog->accept_button().OnClick(dialog->accept_button().control());
  }
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

int run_dialog(const Arguments& arguments) {
  Held<IPixvertFormat4> format;
  Held<IPixvertImage2> picture;
  HRESULT hr = load(arguments.picture, &format.p, &picture.p);
  if (FAILED(hr)) return fail(kLoadFailed, "\"" + arguments.picture + "\" could not be loaded");
  if (!register_libraries()) return fail(kNoLibrary, "the controls or graphics library could not start");

  HRESULT made = S_OK;
  pixoptions::PixOptionsUI* ui = static_cast<pixoptions::PixOptionsUI*>(pixoptions::PixOptionsUI::CreateObject(nullptr, &made));
  if (ui == nullptr || FAILED(made)) return fail(kNotMade, "the options object could not be made");
  IPixvertOptionsUI* options = nullptr;
  ui->NonDelegatingQueryInterface(IID_IPixvertOptionsUI, reinterpret_cast<void**>(&options));

  PixvertOptions record{};
  record.size = kOptionsFullSize;
  format.p->GetOptions(&record);
  options->SetOptionsRecord(&record);
  options->SetPanelFile(arguments.panel.empty() ? nullptr : arguments.panel.c_str());
  options->SetMode(arguments.mode);
  options->SetShowFlags(arguments.flags);
  g_press = {ui, arguments.accept};
  if (arguments.press_after >= 0) {
    SetTimer(nullptr, 0, static_cast<UINT>(arguments.press_after), &press_now);
    // Where nobody sits before the display, the dialog waits as a user would until the press:
    // its messages and timers run until it ends.
    norv::desktop::set_modal_dialog_hook([](HWND dialog) {
      MSG message{};
      while (pixoptions::PixOptionsDialog::Current() != nullptr && IsWindow(dialog) &&
             GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageA(dialog, &message)) {
          TranslateMessage(&message);
          DispatchMessageA(&message);
        }
      }
    });
  }
  const HRESULT result = options->Run(format.p, picture.p, nullptr);
  if (result == S_OK && arguments.mode == 0) format.p->SetOptions(&record);

  std::string naming = "[";
  for (int toggle = 1; toggle <= 5; ++toggle)
    naming += std::to_string(pixoptions::NamingFlag(record, toggle)) + (toggle < 5 ? ", " : "]");
  auto colour = [](const std::uint16_t* c) {
    std::string text = "[";
    for (int i = 0; i < 3; ++i) text += std::to_string(c[i]) + (i < 2 ? ", " : "]");
    return text;
  };
  std::printf(
      "{\"result\": %ld, \"quality\": %u, \"compression\": %ld, \"naming\": %s, \"colour1\": %s, \"colour2\": %s, "
      "\"size_text\": %s, \"first_display_ms\": %ld}\n",
      static_cast<long>(result), static_cast<unsigned>(record.compressionValue),
      static_cast<long>(record.compressionChoice), naming.c_str(), colour(record.colour1).c_str(),
      colour(record.colour2).c_str(), quoted(ui->size_text()).c_str(), static_cast<long>(ui->first_display_ms()));
  const bool ran = result == 0 || result == 1;
  options->Release();
  return ran ? kRan : fail(kNotMade, "the dialog could not be made");
}

int run_view(const Arguments& arguments) {
  if (!register_libraries()) return fail(kNoLibrary, "the controls or graphics library could not start");
  Held<IPixvertManager4> manager;
  if (FAILED(toolkit::CreateRegistering(CLSID_FormatManager, IID_IPixvertManager4, "pixvert2.dll", manager.out())))
    return fail(kNoLibrary, "the picture library could not start");
  pixoptions::PictureView view;
  pixoptions::PictureViewCreateInfo info;
  DWORD options = static_cast<DWORD>(arguments.options);
  info.flags = pixoptions::kViewRect | pixoptions::kViewFileName;
  info.x = 40;
  info.y = 40;
  info.width = 640;
  info.height = 480;
  info.file_name = arguments.picture.c_str();
  if (arguments.options >= 0) {
    info.flags |= pixoptions::kViewOptionWord;
    info.option_word = &options;
  }
  if (FAILED(view.Start(&info, false))) return fail(kNotMade, "the view of \"" + arguments.picture + "\" could not be made");
  if (arguments.print) view.Print();
  if (!norv::user_input_possible()) {
    norv::desktop::run_until_idle();
    view.Close();
    return kRan;
  }
  MSG message{};
  while (IsWindow(view.window()) && GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  view.Close();
  return kRan;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!parse(argc, argv, &arguments)) return usage();
  toolkit::ComSession com;
  if (!com.started) return fail(kNoLibrary, "COM could not start");
  return arguments.command == "dialog" ? run_dialog(arguments) : run_view(arguments);
}
