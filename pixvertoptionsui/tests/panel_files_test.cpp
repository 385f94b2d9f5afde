// The panel files compiled into the program folder, read by an independent reader, and the
// order in which the dialog adds its controls, which pairs them with the files' entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "options_fixture.h"
#include "win/user_constants.h"

namespace {

// The variable is set during static initialisation, before main and so before a test body runs,
// and the third argument overwrites a value inherited from the shell.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// The script prints, for each file it is given, how many different top-level names start with
// Control. It collects them in a set because the listing holds streams as well as storages, so one
// such name can head several entries.
TEST(PanelFiles, EachFileHoldsTheChildrenItsPanelAdds) {
  const std::string script =
      "import olefile, sys\n"
      "for name in sys.argv[1:]:\n"
      "    entries = olefile.OleFileIO(name).listdir(streams=True, storages=True)\n"
      "    print(len({e[0] for e in entries if e[0].startswith('Control')}))\n";
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
  // The order of these names fixes the order of the six counts expected below.
  for (const char* name : {"PixvertOpt", "PixvertOpt_1", "PixvertOpt_2", "PixvertOpt_3", "PixvertOpt_4", "PixvertOpt_5"})
    argv.push_back((norv::test::bin_dir() / (std::string(name) + ".pnl")).string());
  std::string out;
  ASSERT_EQ(norv::test::run_tool(argv, &out), 0) << "python3-olefile (tools/test-packages.txt)";
  // The counts equal the lengths of the six type lists in the next test, so a control added to a
  // panel has to change both.
  EXPECT_EQ(out, "17\n11\n4\n1\n16\n3\n");
}

// The control types of a panel's children, in the order they were added.
std::vector<long> ChildTypes(pixoptions::PixOptionsPanelHolder& holder) {
  std::vector<long> types;
  INorvPanel* panel = holder.panel_interface();
  LONG count = 0;
  // A missing panel or a failed count gives an empty list, which none of the expected lists
  // equals.
  if (panel == nullptr || FAILED(panel->GetPanelValue(ctlkit::kPanelValueChildCount, 0, &count))) return types;
  for (LONG i = 0; i < count; ++i) {
    INorvControl* child = nullptr;
    // A child that cannot be fetched leaves a 0 in its place, so the types after it keep their
    // positions in a mismatch report.
    if (FAILED(panel->GetPanelValue(ctlkit::kPanelValueChildAt, i, &child)) || child == nullptr) {
      types.push_back(0);
      continue;
    }
    types.push_back(child->GetType());
    // The panel hands out a reference with the child, and it is given back once the type is read.
    child->Release();
  }
  return types;
}

TEST(PanelFiles, ControlsAreAddedInThePanelFilesOrder) {
  ASSERT_TRUE(g_virtual);
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  pixoptions::test::RegisterLibraries();
  {
    // The inner block ends the object's life before CoUninitialize runs.
    pixoptions::test::OptionsObject object;
    PixvertOptions record = pixoptions::test::DefaultRecord();
    object.options->SetOptionsRecord(&record);
    object.options->SetShowFlags(0x3F);
    using namespace ctlkit;
    constexpr long kButton = kTypePushButton, kLabel = kTypeLabel, kPanel = kTypePanel, kSlider = kTypeSlider,
                   kDigits = kTypeDigitBox, kToggle = kTypeToggleButton;
    // The check is handed over before Run, because the panels are read while the dialog is open.
    pixoptions::test::ActInDialog([&](HWND dialog) {
      pixoptions::PixOptionsUI& ui = *object.ui;
      EXPECT_EQ(ChildTypes(*ui.dialog().main_panel()),
                (std::vector<long>{kButton, kButton, kLabel, kPanel, kPanel, kPanel, kLabel, kLabel, kLabel, kLabel,
                                   kPanel, kPanel, kLabel, kLabel, kLabel, kLabel, kLabel}));
      EXPECT_EQ(ChildTypes(ui.sub_panel(1)), (std::vector<long>{kLabel, kToggle, kToggle, kToggle, kToggle, kToggle,
                                                                 kLabel, kLabel, kLabel, kLabel, kLabel}));
      EXPECT_EQ(ChildTypes(ui.sub_panel(2)), (std::vector<long>{kSlider, kDigits, kButton, kLabel}));
      EXPECT_EQ(ChildTypes(ui.sub_panel(3)), (std::vector<long>{kButton}));
      EXPECT_EQ(ChildTypes(ui.colour_panel().holder()),
                (std::vector<long>{kSlider, kDigits, kLabel, kSlider, kDigits, kLabel, kSlider, kDigits, kLabel, kButton,
                                   kLabel, kLabel, kLabel, kToggle, kToggle, kButton}));
      EXPECT_EQ(ChildTypes(ui.preview_panel().holder()), (std::vector<long>{kLabel, kButton, kButton}));
      // Posting instead of sending lets this function return before the dialog handles the cancel
      // command and Run comes back.
      PostMessageA(dialog, WM_COMMAND, pixoptions::kCommandCancel, 0);
    });
    EXPECT_EQ(object.options->Run(nullptr, nullptr, nullptr), 1);
  }
  CoUninitialize();
}

}  // namespace
