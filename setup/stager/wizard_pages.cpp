/*
 * Fills the installer's screen for five wizard pages and turns their buttons into page changes,
 * selections or the start of the work. Show writes into the shared screen_; OnButton changes the
 * shared application state and usually calls ShowPage, even for the page already shown, so that
 * the screen is built again from that state. Boxes are known only by their position, so the order
 * in which Show adds them must match how OnButton reads control. Begin hands the selections over
 * by calling StartActions.
 */
#include "stager/wizard_pages.h"

#include <algorithm>
#include <memory>

#include "setup/install_paths.h"
#include "setup/installer_steps.h"
#include "setup/system_setup.h"
#include "win/file.h"

namespace setup {

using wizard_text::DriveText;
using wizard_text::Format;
using wizard_text::kRowsPerPage;
using wizard_text::Megabytes;

template <>
void InstallerApp::WelcomePage::Show() {
  InstallerScreen& screen = app_.screen_;
  screen.status.lines[0] = "Welcome to Fotrix Video Snapshot Setup";
  screen.texts = {"Please read the licence agreement that comes with Fotrix.", "Pressing Next accepts it."};
  screen.next = "Next";
  screen.cancel = "Cancel";
}

template <>
void InstallerApp::WelcomePage::OnButton(PageCode code, std::size_t) {
  if (code == PageCode::next) {
    // With the suite installed the drive page is skipped, so Measure, which that page's Next would
    // call, has to run here.
    if (app_.start_.suite_installed) {
      app_.Measure();
      app_.ShowPage(InstallerStage::what_to_do);
    } else {
      app_.ShowPage(InstallerStage::drive);
    }
  } else if (code == PageCode::cancel) {
    app_.StopInstall(false);
  }
}

template <>
void InstallerApp::DrivePage::Show() {
  InstallerScreen& screen = app_.screen_;
  screen.status.lines[0] = "Select the hard drive on which";
  screen.status.lines[1] = "you wish to install Fotrix:";
  screen.texts = {"install drive:"};
  screen.drive_field = app_.drive_ != 0 ? DriveText(app_.drive_) : std::string();
  for (const DriveEntry& entry : app_.start_.drives)
    if (entry.type == DRIVE_FIXED && !entry.root.empty()) screen.drives.push_back(entry.root[0]);
  screen.previous = "Previous";
  screen.previous_enabled = false;
  screen.next = "Next";
  screen.cancel = "Cancel";
}

template <>
void InstallerApp::DrivePage::OnButton(PageCode code, std::size_t) {
  if (code == PageCode::next) {
    app_.Measure();
    // Too little room only preselects the parts choice; the next page still offers the full
    // install, with a warning in its text.
    app_.choice_ = HasEnoughSpace(app_.drive_, app_.Drives(), app_.context_.disk()) ? Choice::full_install : Choice::parts;
    app_.ShowPage(InstallerStage::what_to_do);
  } else if (code == PageCode::cancel) {
    app_.StopInstall(false);
  }
}

template <>
void InstallerApp::WhatToDoPage::Show() {
  InstallerScreen& screen = app_.screen_;
  screen.status.lines[0] = "What would you like to do?";
  screen.box_layout = BoxLayout::lines;
  const std::string drive = DriveText(app_.drive_);
  const bool room = HasEnoughSpace(app_.drive_, app_.Drives(), app_.context_.disk());
  // Box order is fixed: 0 is the full install, 1 the parts, 2 the full uninstall. The third comes
  // last because it may be absent, which leaves the other two numbers unchanged.
  screen.boxes.push_back({room ? Format("Full Install of Fotrix on drive %s", drive.c_str())
                               : Format("Full Install on %s (may have insufficient space)", drive.c_str()),
                          app_.choice_ == Choice::full_install});
  screen.boxes.push_back(
      {Format("Install/Uninstall parts of Fotrix on drive %s", drive.c_str()), app_.choice_ == Choice::parts});
  if (app_.start_.capture_installed)
    screen.boxes.push_back(
        {Format("Full Uninstall of Fotrix from drive %s", drive.c_str()), app_.choice_ == Choice::full_uninstall});
  app_.AddSpaceLines();
  screen.previous = "Previous";
  // An installed suite brings the user straight here from the welcome page, so there is no drive
  // page to go back to; OnButton tests the same flag.
  screen.previous_enabled = !app_.start_.suite_installed;
  screen.next = "Next";
  screen.begin = "Begin";
  screen.cancel = "Cancel";
}

template <>
void InstallerApp::WhatToDoPage::OnButton(PageCode code, std::size_t control) {
  const Choice choice = app_.choice_;
  if (code == PageCode::box) {
    app_.choice_ = control == 0 ? Choice::full_install : control == 1 ? Choice::parts : Choice::full_uninstall;
    app_.ShowPage(InstallerStage::what_to_do);
  } else if (code == PageCode::previous && !app_.start_.suite_installed) {
    app_.ShowPage(InstallerStage::drive);
  } else if (code == PageCode::next || (code == PageCode::begin && choice == Choice::parts)) {
    // Next opens the portions whichever choice is ticked. Begin does so only for the parts choice
    // and starts the work at once for the other two.
    app_.ShowPage(InstallerStage::portions);
  } else if (code == PageCode::begin && choice == Choice::full_install) {
    app_.Measure();
    // Groups 1 to 3 are the software, basic content and additional content boxes of the portions
    // page.
    for (int group = 1; group <= 3; ++group) app_.decisions_.SelectGroup(group, true);
    app_.decisions_.remove_everything = false;
    app_.StartActions();
  } else if (code == PageCode::begin && choice == Choice::full_uninstall) {
    app_.decisions_.remove_everything = true;
    for (auto& component : app_.table_) {
      // Install marks left from earlier pages are dropped, and only components that are installed
      // are marked for removal.
      component->install_selected = false;
      component->remove_selected = component->installed();
    }
    app_.StartActions();
  } else if (code == PageCode::cancel) {
    app_.StopInstall(false);
  }
}

template <>
void InstallerApp::PortionsPage::Show() {
  InstallerScreen& screen = app_.screen_;
  InstallDecisions& decisions = app_.decisions_;
  screen.status.lines[0] = "Which portions of Fotrix do you want to install?";
  screen.box_layout = BoxLayout::lines;
  const auto& sections = app_.context_.disk().sections();
  // Sections 0, 1 and 2 supply the sizes of the three portions; a section the disk does not list
  // counts as 0 MB. Sizes are cut to whole megabytes, so 5,767,168 bytes shows as 5.
  const auto mb = [&](std::size_t i) { return int(i < sections.size() ? Megabytes(sections[i].size) : 0); };
  const auto status = [&](const Portion& portion, const char* missing, int size) {
    return portion.already_installed ? std::string("(Already installed)") : Format(missing, size);
  };
  screen.boxes.push_back(
      {"Fotrix software " + status(decisions.software, "(Not installed but mandatory, requires %d MB)", mb(0)),
       decisions.software.checked});
  if (app_.start_.suite_installed) {
    screen.texts = {"               Existing Wexlo detected: Install", "Tellarion and ImageRoamer through Wexlo."};
  } else {
    screen.boxes.push_back(
        {"Fotrix Basic Content " + status(decisions.basic_content, "(Not installed, requires %d MB)", mb(1)),
         decisions.basic_content.checked});
    screen.boxes.push_back(
        {"Fotrix Additional Content " + status(decisions.additional_content, "(Not installed, requires %d MB)", mb(2)),
         decisions.additional_content.checked});
  }
  app_.AddSpaceLines();
  screen.previous = "Previous";
  screen.next = "Next";
  screen.begin = "Begin";
  screen.cancel = "Cancel";
}

template <>
void InstallerApp::PortionsPage::OnButton(PageCode code, std::size_t control) {
  InstallDecisions& decisions = app_.decisions_;
  if (code == PageCode::box) {
    // Same order as the boxes in Show, so control must be 0 to 2. Group numbers start at 1: box 1,
    // the basic content, is passed on as group 2.
    Portion* portions[] = {&decisions.software, &decisions.basic_content, &decisions.additional_content};
    Portion& portion = *portions[control];
    portion.checked = !portion.checked;
    decisions.SelectGroup(int(control) + 1, portion.checked);
    app_.ShowPage(InstallerStage::portions);
  } else if (code == PageCode::previous) {
    app_.ShowPage(InstallerStage::what_to_do);
  } else if (code == PageCode::next) {
    // The page number outlives the components page, so a fresh visit from here has to set it back
    // to the first page.
    app_.component_page_ = 0;
    app_.ShowPage(InstallerStage::components);
  } else if (code == PageCode::begin) {
    decisions.remove_everything = false;
    app_.StartActions();
  } else if (code == PageCode::cancel) {
    app_.StopInstall(false);
  }
}

template <>
void InstallerApp::ComponentsPage::Show() {
  InstallerScreen& screen = app_.screen_;
  const std::vector<InstallComponent*> rows = app_.Rows();
  // Rounds up, with one page even for an empty list: 11 rows give (11 + 4) / 5 = 3 pages, 0 rows
  // give 1.
  const std::size_t pages = std::max<std::size_t>(1, (rows.size() + kRowsPerPage - 1) / kRowsPerPage);
  std::size_t& page = app_.component_page_;
  // The stored page is pulled back in case the list has become shorter; pages is at least 1, so
  // the subtraction cannot wrap.
  page = std::min(page, pages - 1);
  screen.status.lines[0] = "Choose which components to Install/Uninstall";
  screen.texts = {Format("Page %d of %d", int(page + 1), int(pages)), "Install    Uninstall"};
  for (std::size_t i = page * kRowsPerPage; i < rows.size() && i < (page + 1) * kRowsPerPage; ++i) {
    screen.texts.push_back(ComponentRowText(*rows[i]));
    // Two boxes per row, install before uninstall; OnButton relies on this pairing to find the row
    // and the side.
    screen.boxes.push_back({"Install " + rows[i]->display_name(), rows[i]->install_selected});
    screen.boxes.push_back({"Uninstall " + rows[i]->display_name(), rows[i]->remove_selected});
  }
  screen.previous = "Previous";
  screen.next = "Next";
  screen.begin = "Begin";
  screen.cancel = "Cancel";
}

template <>
void InstallerApp::ComponentsPage::OnButton(PageCode code, std::size_t control) {
  std::size_t& page = app_.component_page_;
  const std::vector<InstallComponent*> rows = app_.Rows();
  switch (code) {
    case PageCode::box: {
      // Undoes the layout of Show: on page 1, control 3 is row 1 * 5 + 3 / 2 = 6, and being odd it
      // is that row's uninstall box. A number past the end of the list is ignored.
      const std::size_t row = page * kRowsPerPage + control / 2;
      if (row >= rows.size()) return;
      InstallComponent& component = *rows[row];
      // Checking one box of a row clears the other.
      if (control % 2 == 0) {
        component.install_selected = !component.install_selected;
        if (component.install_selected) component.remove_selected = false;
      } else {
        component.remove_selected = !component.remove_selected;
        if (component.remove_selected) component.install_selected = false;
      }
      app_.ShowPage(InstallerStage::components);
      return;
    }
    case PageCode::previous:
      if (page > 0) {
        --page;
        app_.ShowPage(InstallerStage::components);
      } else {
        app_.ShowPage(InstallerStage::portions);
      }
      return;
    case PageCode::next:
      // On the last page the number stays and the same rows are shown again.
      if ((page + 1) * kRowsPerPage < rows.size()) ++page;
      app_.ShowPage(InstallerStage::components);
      return;
    case PageCode::begin:
      app_.decisions_.remove_everything = false;
      app_.StartActions();
      return;
    case PageCode::cancel:
      // Unlike on the other pages, Cancel here does not go through StopInstall: the shared
      // libraries are registered and the stage is set before the host closes, so whatever Close
      // calls already finds the closed stage.
      RegisterMakerSharedDlls();
      app_.stage_ = InstallerStage::closed;
      app_.host_.Close();
      return;
  }
}

// Made here, after every page's operations, so that no other file instantiates a page.
std::array<std::unique_ptr<InstallerApp::WizardPage>, 5> InstallerApp::MakePages(InstallerApp& app) {
  // Each page keeps a reference to app, so app must outlive the array.
  return {std::make_unique<WelcomePage>(app), std::make_unique<DrivePage>(app), std::make_unique<WhatToDoPage>(app),
          std::make_unique<PortionsPage>(app), std::make_unique<ComponentsPage>(app)};
}

}  // namespace setup
