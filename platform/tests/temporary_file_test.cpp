// Saving through a temporary file: the target changes only when the whole file is written and
// put in its place; every other ending keeps the old file and leaves no temporary behind.
#include "norv/temporary_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "kernel/files/path_map.h"
#include "norv/host_temporary_file.h"
#include "norv/test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs TemporaryFile, which works with Windows names, and HostTemporaryFile, which works with host
// paths, through the same endings of a save. Each test starts in a fresh folder, writes "new" or a
// part of it into the temporary file, and lets the object end in an inner block, because its
// destructor does the cleaning up. Only then does it read the target and list the folder. The
// contents "old" and "new" tell which file ended up under the target's name.
std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The unnamed stream closes at the end of the statement, so the text is in the file before the
// next step replaces or reads it.
void WriteHost(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Comparing the whole set with {"Show.txt"} proves two things at once: the target is still there,
// and nothing lies beside it.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A name that cannot be mapped gives an empty path, and the error code is dropped; callers notice
// it when the file is not found or does not hold the expected text.
fs::path Host(const std::string& windows) {
  DWORD error = 0;
  return norv::platform::to_host_path(windows, &error).value_or(fs::path());
}

struct SaveCase {
  const char* name;
  // Writes into the temporary file (named in Windows terms) and ends the save its own way;
  // true when it put the file in place.
  std::function<bool(norv::TemporaryFile&, const std::string& target)> save;
  // Checked twice: against what save returns, and against the target, which must hold "new" when
  // this is true and "old" otherwise.
  bool replaced;
};

TEST(TemporaryFile, OnlyAFinishedSaveReplacesTheFileAndNoTemporaryStays) {
  const std::vector<SaveCase> cases = {
      {"finished",
       [](norv::TemporaryFile& temporary, const std::string& target) {
         WriteHost(Host(temporary.name()), "new");
         return SUCCEEDED(temporary.replace(target));
       },
       true},
      {"finished, written through", [](norv::TemporaryFile& temporary,
                                       const std::string& target) {
         WriteHost(Host(temporary.name()), "new");
         return SUCCEEDED(temporary.replace(target, MOVEFILE_WRITE_THROUGH));
       },
       true},
      {"given up half-written",
       [](norv::TemporaryFile& temporary, const std::string&) {
         // Stops after two of the three characters and never calls replace, so the removal is left
         // to the destructor.
         WriteHost(Host(temporary.name()), "ne");
         return false;
       },
       false},
      {"discarded", [](norv::TemporaryFile& temporary, const std::string& target) {
         WriteHost(Host(temporary.name()), "new");
         // After discard there is nothing to put in place, so the replace that follows has to fail
         // and leave the target alone.
         temporary.discard();
         return SUCCEEDED(temporary.replace(target));
       },
       false},
      {"moved to another holder and given up",
       [](norv::TemporaryFile& temporary, const std::string&) {
         WriteHost(Host(temporary.name()), "new");
         // The holder takes over the file and dies when the lambda returns, before the temporary
         // it was moved from. The result is true only if the name got lost in the move, which
         // would fail the case.
         std::optional<norv::TemporaryFile> holder(std::move(temporary));
         return holder->name().empty();
       },
       false},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case keeps a leftover of one from being counted in the next.
    const fs::path folder = norv::test::fresh_dir("temporary-save");
    WriteHost(folder / "Show.txt", "old");
    const std::string target = norv::platform::to_windows_path(folder / "Show.txt");
    {
      // The inner block ends the object's life before the folder is checked; inside it the
      // temporary file may still exist.
      norv::TemporaryFile temporary(target, "sav");
      ASSERT_FALSE(temporary.name().empty());
      EXPECT_TRUE(fs::exists(Host(temporary.name())));
      EXPECT_EQ(c.save(temporary, target), c.replaced);
    }
    EXPECT_EQ(ReadHost(folder / "Show.txt"), c.replaced ? "new" : "old");
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"Show.txt"});
  }
}

TEST(TemporaryFile, AReplaceThatFailsKeepsTheOldFileAndLeavesNoTemporary) {
  const fs::path folder = norv::test::fresh_dir("temporary-refused");
  // A folder in the target's place cannot be replaced by a file.
  fs::create_directory(folder / "Show.txt");
  // This file shows afterwards that the folder was neither removed nor emptied by the failed
  // replace.
  WriteHost(folder / "Show.txt" / "inside", "old");
  const std::string target = norv::platform::to_windows_path(folder / "Show.txt");
  DWORD refusal = ERROR_SUCCESS;
  {
    norv::TemporaryFile temporary(target, "sav");
    ASSERT_FALSE(temporary.name().empty());
    WriteHost(Host(temporary.name()), "new");
    EXPECT_EQ(temporary.replace(target), STG_E_WRITEFAULT);
    // Taken while the temporary file still exists, so that the comparison after the block shows
    // whether its removal changed the last error.
    refusal = GetLastError();
  }
  EXPECT_NE(refusal, DWORD(ERROR_SUCCESS));
  EXPECT_EQ(GetLastError(), refusal) << "the removal of the temporary file keeps the reason";
  EXPECT_EQ(ReadHost(folder / "Show.txt" / "inside"), "old");
  EXPECT_EQ(NamesIn(folder), std::set<std::string>{"Show.txt"});
}

TEST(TemporaryFile, AKeptFileStaysForALaterRename) {
  const fs::path folder = norv::test::fresh_dir("temporary-kept");
  WriteHost(folder / "Show.txt", "old");
  std::string kept;
  {
    norv::TemporaryFile temporary(norv::platform::to_windows_path(folder / "Show.txt"), "sav");
    WriteHost(Host(temporary.name()), "new");
    // From here the destructor leaves the file alone. The name can still be read after keep, and
    // the caller needs it for the rename.
    temporary.keep();
    kept = temporary.name();
  }
  EXPECT_EQ(ReadHost(Host(kept)), "new");
  EXPECT_EQ(ReadHost(folder / "Show.txt"), "old");
}

TEST(TemporaryFile, NoNameInAMissingFolder) {
  const fs::path folder = norv::test::fresh_dir("temporary-missing");
  norv::TemporaryFile temporary(norv::platform::to_windows_path(folder / "gone" / "Show.txt"), "sav");
  // The constructor has no result to return, so an empty name is the sign that no file could be
  // made.
  EXPECT_TRUE(temporary.name().empty());
  // The target's folder does exist here; the replace fails because there is no temporary file to
  // move.
  EXPECT_EQ(temporary.replace(norv::platform::to_windows_path(folder / "Show.txt")), STG_E_WRITEFAULT);
  EXPECT_TRUE(NamesIn(folder).empty());
}

// The same save for a file named by its host path.
struct HostSaveCase {
  const char* name;
  std::function<bool(norv::HostTemporaryFile&, const fs::path& target)> save;
  bool replaced;
};

TEST(HostTemporaryFile, OnlyAFinishedSaveReplacesTheFileAndNoTemporaryStays) {
  const std::vector<HostSaveCase> cases = {
      {"finished",
       [](norv::HostTemporaryFile& temporary, const fs::path& target) {
         WriteHost(temporary.path(), "new");
         return temporary.replace(target);
       },
       true},
      {"finished through its descriptor",
       [](norv::HostTemporaryFile& temporary, const fs::path& target) {
         // The descriptor passes to the caller, who has to close it.
         const int fd = temporary.take_descriptor();
         const bool written = fd >= 0 && ::write(fd, "new", 3) == 3;
         // close stands first so that it runs even after a failed write; the file is put in place
         // only when both succeeded. A descriptor of -1 makes close fail, which gives false too.
         return ::close(fd) == 0 && written && temporary.replace(target);
       },
       true},
      {"given up half-written",
       [](norv::HostTemporaryFile& temporary, const fs::path&) {
         WriteHost(temporary.path(), "ne");
         return false;
       },
       false},
      {"discarded",
       [](norv::HostTemporaryFile& temporary, const fs::path& target) {
         WriteHost(temporary.path(), "new");
         temporary.discard();
         return temporary.replace(target);
       },
       false},
      {"moved to another holder and given up",
       [](norv::HostTemporaryFile& temporary, const fs::path&) {
         WriteHost(temporary.path(), "new");
         std::optional<norv::HostTemporaryFile> holder(std::move(temporary));
         return holder->path().empty();
       },
       false},
  };
  for (const HostSaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = norv::test::fresh_dir("host-temporary-save");
    WriteHost(folder / "Show.txt", "old");
    {
      norv::HostTemporaryFile temporary(folder / "Show.txt");
      ASSERT_FALSE(temporary.path().empty());
      // Beside its target the file is on the same file system, which a rename needs.
      EXPECT_EQ(temporary.path().parent_path(), folder);
      EXPECT_TRUE(fs::exists(temporary.path()));
      EXPECT_EQ(c.save(temporary, folder / "Show.txt"), c.replaced);
    }
    EXPECT_EQ(ReadHost(folder / "Show.txt"), c.replaced ? "new" : "old");
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"Show.txt"});
  }
}

TEST(HostTemporaryFile, AReplaceThatFailsKeepsTheOldFileAndLeavesNoTemporary) {
  const fs::path folder = norv::test::fresh_dir("host-temporary-refused");
  fs::create_directory(folder / "Show.txt");
  WriteHost(folder / "Show.txt" / "inside", "old");
  int refusal = 0;
  {
    norv::HostTemporaryFile temporary(folder / "Show.txt");
    ASSERT_FALSE(temporary.path().empty());
    WriteHost(temporary.path(), "new");
    EXPECT_FALSE(temporary.replace(folder / "Show.txt"));
    // errno is saved before the block ends, because the destructor's own calls could change it.
    refusal = errno;
  }
  EXPECT_NE(refusal, 0);
  EXPECT_EQ(errno, refusal) << "the removal of the temporary file keeps the reason";
  EXPECT_EQ(ReadHost(folder / "Show.txt" / "inside"), "old");
  EXPECT_EQ(NamesIn(folder), std::set<std::string>{"Show.txt"});
}

// A copy that must not replace a file takes the name only while no file has it.
TEST(HostTemporaryFile, APlaceForANewFileNeverReplacesOne) {
  // The same steps with and without a file at the target: the free name ends as "new", the taken
  // one stays "old", and no temporary remains in either.
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "name taken" : "name free");
    const fs::path folder = norv::test::fresh_dir("host-temporary-new");
    if (taken) WriteHost(folder / "Show.txt", "old");
    {
      norv::HostTemporaryFile temporary(folder / "Show.txt");
      WriteHost(temporary.path(), "new");
      EXPECT_EQ(temporary.place_new(folder / "Show.txt"), !taken);
      if (taken) {
        // Looked at only after a failure, since errno means nothing after a call that succeeded.
        EXPECT_EQ(errno, EEXIST);
      }
    }
    EXPECT_EQ(ReadHost(folder / "Show.txt"), taken ? "old" : "new");
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"Show.txt"});
  }
}

TEST(HostTemporaryFile, EverySaveHasItsOwnNameAndANewFilesPermissions) {
  const fs::path folder = norv::test::fresh_dir("host-temporary-names");
  // Both live at once for the same target, so the target's name alone cannot decide the temporary
  // one.
  norv::HostTemporaryFile first(folder / "Show.txt"), second(folder / "Show.txt");
  ASSERT_FALSE(first.path().empty());
  ASSERT_FALSE(second.path().empty());
  EXPECT_NE(first.path(), second.path());
  // umask can be read only by setting it, so it is set to any value and put straight back; it
  // holds for the whole process.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(first.path().c_str(), &info), 0);
  // With a mask of 022 this is 0666 & ~022 = 0644, what an ordinary new file gets, rather than the
  // 0600 of mkstemp.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST(HostTemporaryFile, AKeptFileStaysAndAMissingFolderGivesNone) {
  const fs::path folder = norv::test::fresh_dir("host-temporary-kept");
  fs::path kept;
  {
    norv::HostTemporaryFile temporary(folder / "Show.txt");
    WriteHost(temporary.path(), "new");
    temporary.keep();
    kept = temporary.path();
  }
  EXPECT_EQ(ReadHost(kept), "new");
  norv::HostTemporaryFile missing(folder / "gone" / "Show.txt");
  EXPECT_TRUE(missing.path().empty());
  // Read before any other file call, while errno still holds the constructor's reason.
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(missing.replace(folder / "Show.txt"));
  EXPECT_FALSE(fs::exists(folder / "Show.txt"));
}

}  // namespace
