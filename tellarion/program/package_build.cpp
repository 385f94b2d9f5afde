// Saving and mailing a package: the packaging thread builds it while the UI thread pumps only
// paint, accelerators and the thread's progress, so the panel shows how far it is and no input
// starts anything else meanwhile.
#include <mutex>

#include "norv/file_access.h"
#include "program/package_panel.h"
#include "panelbuild/row_builder.h"
#include "program/package_readouts.h"
#include "program/tellarion_program.h"
#include "tellarion/mail.h"
#include "tellarion/packager.h"
#include "tellarion/show_object.h"
#include "win/com.h"
#include "win/commdlg.h"
#include "win/file.h"
#include "win/thread.h"
#include "win/user.h"
#include "win/wait.h"

namespace tellarion::app {

namespace {

constexpr HRESULT kPackageNotBuilt = static_cast<HRESULT>(0xE8110015);
constexpr const char* kSource = "tlrnpckg";
constexpr char kPackageFilter[] = "Self-extracting archive (*.exe)\0*.EXE\0";

// The show's file name without folder and extension.
std::string ShowStem(const std::string& show_path) {
  std::string name = FileNamePart(show_path);
  if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

// A folder only this user can enter, made for one mail package, and the package in it; both go
// when the mail step is over, whatever became of it.
class MailPackageFolder {
 public:
  explicit MailPackageFolder(const std::string& package_name) {
    char temp[MAX_PATH] = {};
    const DWORD length = GetTempPathA(sizeof temp, temp);
    if (length == 0 || length >= sizeof temp) return;
    std::string parent(temp, length);
    while (!parent.empty() && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
    folder_ = norv::create_private_folder(parent, "tlrn-mail-");
    if (!folder_.empty()) package_ = folder_ + "\\" + package_name;
  }
  ~MailPackageFolder() {
    if (folder_.empty()) return;
    DeleteFileA(package_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  MailPackageFolder(const MailPackageFolder&) = delete;
  MailPackageFolder& operator=(const MailPackageFolder&) = delete;
  // Empty when no folder could be made.
  const std::string& package() const { return package_; }

 private:
  std::string folder_;
  std::string package_;
};

}  // namespace

bool PackageShowPanel::SaveShow() {
  if (!packager_) return false;
  char file[MAX_PATH] = {};
  const std::string suggested = ShowStem(owner_->show_path()) + ".exe";
  suggested.copy(file, sizeof file - 1);
  const std::string folder = PackagedShowsFolder();
  OPENFILENAMEA dialog{};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = owner_->main_hwnd();
  dialog.hInstance = owner_->instance();
  dialog.lpstrFilter = kPackageFilter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof file;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = "Save a self-extracting archive";
  dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  if (!GetSaveFileNameA(&dialog)) return false;
  const std::string target = PackageFileName(file);
  if (!BuildPackage(target, "PackageShowPanel::SaveShow", 3922)) return false;
  saved_package_ = target;
  return true;
}

bool PackageShowPanel::EMailShow() {
  if (!packager_) return false;
  const auto report_no_mail = [this] {
    owner_->ReportError(static_cast<HRESULT>(kPackageMailUnavailable), "PackageShowPanel::EMailShow", kSource, 3025,
                        nullptr, true, false, false);
    return false;
  };
  if (!CMail::IsMapiAvailable()) return report_no_mail();
  const auto send = [&](const std::string& path) {
    CMail mail;
    const HRESULT sent = mail.SendWithFile(path.c_str(), FileNamePart(path).c_str(), nullptr, nullptr, nullptr,
                                           nullptr, true);
    // The mail program's own failures were reported by the mail class.
    if (sent == static_cast<HRESULT>(kPackageMailUnavailable)) return report_no_mail();
    return SUCCEEDED(sent);
  };
  if (packager_->package_current() && !saved_package_.empty() && FileExists(saved_package_)) return send(saved_package_);

  // Built apart from every package the user saved, so none of them is replaced or deleted.
  bool sent = false;
  {
    MailPackageFolder temporary(ShowStem(owner_->show_path()) + ".exe");
    if (temporary.package().empty()) {
      owner_->ReportError(kPackageNotBuilt, "PackageShowPanel::EMailShow", kSource, 3054, nullptr, true, false, false);
    } else if (BuildPackage(temporary.package(), "PackageShowPanel::EMailShow", 3054)) {
      sent = send(temporary.package());
    }
  }
  MarkOutOfDate();
  return sent;
}

bool PackageShowPanel::BuildPackage(const std::string& target, const char* function, int line) {
  packager_->PreparePackage(owner_->show_path());
  packager_->set_target_path(target);
  packager_reported_.store(false);
  build_result_.store(false);
  progress_window_.store(hwnd());
  packager_->set_packaging_running(true);
  thread_.reset(CreateThread(nullptr, 0, &PackageShowPanel::PackagingThread, this, 0, nullptr));
  if (!thread_.valid()) {
    build_result_.store(packager_->PackageShow());
    packager_->set_packaging_running(false);
  } else {
    RunPump();
    norv::join_thread(thread_);
    // What the thread reported last, also when its message came after the pump had ended.
    ShowPostedProgress();
  }
  const bool built = build_result_.load();
  if (!built && !packager_->cancelled() && !packager_reported_.load())
    owner_->ReportError(kPackageNotBuilt, function, kSource, line, nullptr, true, false, false);
  return built;
}

DWORD WINAPI PackageShowPanel::PackagingThread(LPVOID self) {
  auto* panel = static_cast<PackageShowPanel*>(self);
  const DWORD ui_thread = panel->ui_thread_;
  const HRESULT com = CoInitialize(nullptr);
  panel->build_result_.store(panel->packager_->PackageShow());
  panel->packager_->set_packaging_running(false);
  if (SUCCEEDED(com)) CoUninitialize();
  // Wakes the pump, which may be waiting for a message.
  PostThreadMessageA(ui_thread, kPackagingDoneMessage, 0, 0);
  return 0;
}

void PackageShowPanel::RunPump() {
  MSG message{};
  bool quit = false;
  while (packager_->packaging_running()) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got != 1) {
      quit = got == 0;
      break;
    }
    HWND main = owner_->main_hwnd();
    if (main != nullptr && owner_->main_window() != nullptr &&
        TranslateAcceleratorA(main, owner_->main_window()->accelerators(), &message) != 0)
      continue;
    TranslateMessage(&message);
    if (message.message == WM_PAINT) {
      if (message.hwnd != nullptr && message.hwnd == main) {
        {
          std::lock_guard lock(owner_->paint_lock());
          DispatchMessageA(&message);
        }
        owner_->RedrawShowArea(0);
      } else {
        DispatchMessageA(&message);
      }
    } else if (message.message == kProgressMessage && message.hwnd != nullptr && message.hwnd == hwnd()) {
      DispatchMessageA(&message);
    }
    // Everything else, mouse and keys among it, is dropped while the package is built.
  }
  if (!quit) return;
  // The program is asked to end: the build stops (leaving no partial package) and the quit is
  // left for the program's own loop.
  packager_->RequestCancel();
  PostQuitMessage(static_cast<int>(message.wParam));
}

}  // namespace tellarion::app
