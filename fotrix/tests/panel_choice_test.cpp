// The skins offered by the panel chooser: compound files in the install folder's "Panels" folder,
// help panels and other versions left out.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ctlkit/com_ref.h"
#include "norv/test_support.h"
#include "norv/utf16.h"
#include "setupfiles/panel_choice.h"
#include "win/storage.h"

namespace {

namespace fs = std::filesystem;

// A compound file, with an "SPVersion" stream holding `version` when it is not 0.
void MakeCompoundFile(const fs::path& path, std::uint32_t version) {
  // The file is created for exclusive use, so it must be closed before a reader can open it. Both
  // references are local to this helper, and the stream, declared later, is destroyed before its
  // storage.
  ctlkit::ComRef<IStorage> storage;
  ASSERT_EQ(StgCreateDocfile(norv::platform::utf16_from_utf8(path.string()).c_str(),
                             STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
            S_OK);
  // Version 0 therefore means a file with no version stream at all, not a stream holding zero.
  if (version == 0) return;
  ctlkit::ComRef<IStream> stream;
  ASSERT_EQ(storage->CreateStream(u"SPVersion", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                  stream.put()),
            S_OK);
  // Four bytes, lowest first. Only the low byte of the version is kept, so this helper can write
  // versions up to 255.
  const std::uint8_t bytes[4] = {std::uint8_t(version), 0, 0, 0};
  ULONG written = 0;
  ASSERT_EQ(stream->Write(bytes, sizeof bytes, &written), S_OK);
}

// Each file left out differs from an accepted one in a single respect, such as version 2 in
// Future.pnl, the extension of Other.txt or the plain text in Plain.pnl. HELPdesk.pnl has no
// version stream, just like the accepted Fotrix.pnl, so only its name can exclude it, and that in
// capitals.
TEST(PanelChoice, OffersPanelFilesButHelpPanels) {
  const fs::path install = norv::test::fresh_dir("install");
  const fs::path panels = install / "Panels";
  fs::create_directories(panels);
  MakeCompoundFile(panels / "Fotrix.pnl", 0);
  MakeCompoundFile(panels / "Marble.PNL", 1);
  MakeCompoundFile(panels / "Future.pnl", 2);
  MakeCompoundFile(panels / "Help.pnl", 1);
  MakeCompoundFile(panels / "HELPdesk.pnl", 0);
  MakeCompoundFile(panels / "Other.txt", 0);
  norv::test::write_file(panels / "Plain.pnl", "not a compound file");

  // The version asked for has to suit the one stored: Marble holds 1, so it passes for 1 and fails
  // for 2. Fotrix, with no version stream, passes for 1.
  EXPECT_TRUE(fotrix::IsPanelFile((panels / "Marble.PNL").string(), 1));
  EXPECT_FALSE(fotrix::IsPanelFile((panels / "Marble.PNL").string(), 2));
  EXPECT_TRUE(fotrix::IsPanelFile((panels / "Fotrix.pnl").string(), 1));
  EXPECT_FALSE(fotrix::IsPanelFile((panels / "Plain.pnl").string(), 1));
  EXPECT_FALSE(fotrix::IsPanelFile((panels / "Missing.pnl").string(), 1));

  std::vector<std::string> names = fotrix::ListPanelChoices(install.string() + "/");
  // Directory order is not fixed, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Fotrix", "Marble"}));
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(fotrix::ListPanelChoices((install / "nowhere").string() + "/").empty());
}

// A panel file another program is reading (sharing it for reading) is still offered.
TEST(PanelChoice, APanelFileAnotherReaderHasOpenIsOffered) {
  const fs::path install = norv::test::fresh_dir("install_shared");
  const fs::path panels = install / "Panels";
  fs::create_directories(panels);
  MakeCompoundFile(panels / "Marble.pnl", 1);
  // Stays open through both checks below. While it does, an attempt to open the file for writing
  // or for exclusive use would be refused, so the check and the listing have to open it in a way
  // that tolerates another reader.
  ctlkit::ComRef<IStorage> other;
  ASSERT_EQ(StgOpenStorage(norv::platform::utf16_from_utf8((panels / "Marble.pnl").string()).c_str(), nullptr,
                           STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, other.put()),
            S_OK);
  EXPECT_TRUE(fotrix::IsPanelFile((panels / "Marble.pnl").string(), 1));
  EXPECT_EQ(fotrix::ListPanelChoices(install.string() + "/"), (std::vector<std::string>{"Marble"}));
}

}  // namespace
