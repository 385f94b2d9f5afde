// The demo show and the sample shows of the content build, read back through the show document:
// no report, every named file present, and between them every item kind the content has files
// for and every flag of the show file.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "norv/test_support.h"
#include "test_host.h"
#include "test_paths.h"

namespace tellarion {
namespace {

namespace fs = std::filesystem;

class CountingHost : public test::TestHostProgram {
 public:
  using TestHostProgram::TestHostProgram;
  bool QueueReport(HRESULT, const char*, const char*, int, const char*) override {
    ++reports;
    return true;
  }
  bool ReportError(HRESULT, const char*, const char*, int, const char*, bool, bool, bool) override {
    ++reports;
    return true;
  }
  int reports = 0;
};

const fs::path kShows = norv::test::bin_dir() / "content" / "Shows";

TEST(ContentShows, ReadBackWithoutAReportAndWithEveryFilePresent) {
  CountingHost host(norv::test::fresh_dir("content-shows"));
  TellarionShow* show = host.show();
  std::set<int> kinds;
  bool delay = false, noDuration = false, wait = false, backwards = false, loop = false, noLoopAudio = false,
       aux = false, indexedColour = false, background = false, sound = false;
  int shows = 0;
  for (const char* name : {"Demo.tlv", "Flags.tlv", "Formats.tlv"}) {
    SCOPED_TRACE(name);
    ++shows;
    ASSERT_TRUE(show->SetShowFileName(test::WinPath(kShows / name).c_str()));
    ASSERT_TRUE(show->ReadShowFile());
    EXPECT_EQ(host.reports, 0);
    const ShowObject* header = show->GetShowObject();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->sound_file_status, kStatusPresent) << header->sound_file;
    loop |= header->Loop;
    noLoopAudio |= !header->LoopBackgroundAudio;
    background |= header->BackgroundColor != 0;
    if (std::string(name) == "Demo.tlv") {
      EXPECT_GE(show->GetObjectCount(), 10);
    }
    for (int i = 0; i < show->GetObjectCount(); ++i) {
      const ShowObject* item = show->GetObject(i);
      SCOPED_TRACE(item->main_file());
      kinds.insert(item->type);
      EXPECT_EQ(item->file_status, item->type == kContentNoFile ? kStatusNoFile : kStatusPresent);
      if (!item->sound_file.empty()) {
        EXPECT_EQ(item->sound_file_status, kStatusPresent) << item->sound_file;
        sound = true;
      }
      delay |= item->DelayEnable;
      noDuration |= !item->DurationEnable;
      wait |= item->WaitForInput;
      backwards |= item->Direction == 1;
      for (const std::string& source : item->AuxSource) aux |= !source.empty();
      for (std::int32_t colour : item->indexed_background) indexedColour |= colour != 0;
    }
  }
  EXPECT_EQ(shows, 3);
  // Kind 6 has no content file of its own; every other kind appears.
  EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 7, 8, 9}));
  EXPECT_TRUE(delay && noDuration && wait && backwards && loop && noLoopAudio && aux && indexedColour && background &&
              sound);
}

}  // namespace
}  // namespace tellarion
