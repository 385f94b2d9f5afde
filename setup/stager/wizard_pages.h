// The installer wizard's pages. Each page fills the screen when it is shown, lets it go when it
// is hidden, and answers the buttons and boxes pressed while it is shown; the decisions they make
// live in the application, which the pages share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "setup/installer_app.h"

namespace setup {

namespace wizard_text {

inline constexpr std::size_t kRowsPerPage = 5;

template <class... Values>
std::string Format(const char* pattern, Values... values) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

inline std::uint32_t Megabytes(std::uint64_t bytes) { return std::uint32_t(bytes >> 20); }

inline std::string DriveText(char drive) { return std::string(1, drive) + ":\\"; }

}  // namespace wizard_text

// What a page's control is: one of the window's four buttons, or one of the page's boxes.
enum class PageCode { begin, cancel, previous, next, box };

class InstallerApp::WizardPage {
 public:
  explicit WizardPage(InstallerApp& app) : app_(app) {}
  virtual ~WizardPage() = default;
  WizardPage(const WizardPage&) = delete;
  WizardPage& operator=(const WizardPage&) = delete;

  // Puts the page's title, texts, boxes and buttons on the screen.
  virtual void Show() = 0;
  // Takes the page's texts, boxes and buttons off the screen; the activity line stays.
  virtual void Hide() { app_.ClearScreen(); }
  // Kept free in every page's table of operations.
  virtual void Reserved() {}
  // A button (`control` unused) or the box numbered `control` of the page.
  virtual void OnButton(PageCode code, std::size_t control) = 0;

 protected:
  InstallerApp& app_;
};

// A page of the wizard: every page has the same operations, each its own Show and OnButton
// (defined, with the pages' making, in one file).
template <InstallerStage kStage>
class InstallerApp::Page final : public InstallerApp::WizardPage {
 public:
  using WizardPage::WizardPage;
  void Show() override;
  void OnButton(PageCode code, std::size_t control) override;
};

}  // namespace setup
