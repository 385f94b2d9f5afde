// Names found without case in large folders, whose names the layer keeps between lookups: every
// change, through the layer or behind its back, is seen by the very next lookup.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kernel/files/folder_names.h"
#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/file.h"

namespace {

namespace fs = std::filesystem;
using norv::platform::kept_folder_count;
using norv::platform::to_host_path;
using norv::platform::to_windows_path;

// A folder large enough to be kept, with "filler-N.dat" entries.
fs::path large_folder(const std::string& name) {
  const fs::path folder = norv::test::fresh_dir(name);
  for (int i = 0; i < 100; ++i) norv::test::write_file(folder / ("filler-" + std::to_string(i) + ".dat"), "");
  return folder;
}

// The host name a Windows name in `folder` maps to (only the last component).
std::string host_name(const fs::path& folder, const std::string& windows_name) {
  DWORD error = 0;
  const auto host = to_host_path(to_windows_path(folder) + "\\" + windows_name, &error);
  return host ? host->filename().string() : "<unmapped " + std::to_string(error) + ">";
}

bool make_file(const fs::path& folder, const std::string& name) {
  HANDLE file = CreateFileA((to_windows_path(folder) + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::string win(const fs::path& folder, const std::string& name) { return to_windows_path(folder) + "\\" + name; }

TEST(FolderNames, ChangesThroughTheLayerAreFoundInAnyCaseAtOnce) {
  const fs::path folder = large_folder("folder_names_layer");
  EXPECT_EQ(host_name(folder, "FILLER-7.DAT"), "filler-7.dat");
  ASSERT_GT(kept_folder_count(), 0u) << "a large folder is kept once looked in";

  // Each step, then the names that must map (Windows name -> host name) right after it.
  struct Step {
    const char* what;
    std::function<bool()> change;
    std::vector<std::pair<std::string, std::string>> then;
  };
  const std::vector<Step> steps = {
      {"create", [&] { return make_file(folder, "Report.TXT"); }, {{"report.txt", "Report.TXT"}, {"REPORT.txt", "Report.TXT"}}},
      {"rename", [&] { return MoveFileA(win(folder, "report.txt").c_str(), win(folder, "Final.Txt").c_str()) != 0; },
       {{"FINAL.TXT", "Final.Txt"}, {"report.TXT", "report.TXT"}}},
      {"delete", [&] { return DeleteFileA(win(folder, "final.txt").c_str()) != 0; }, {{"Final.TXT", "Final.TXT"}}},
      {"make folder", [&] { return CreateDirectoryA(win(folder, "Albums").c_str(), nullptr) != 0; },
       {{"ALBUMS", "Albums"}}},
      {"remove folder", [&] { return RemoveDirectoryA(win(folder, "albums").c_str()) != 0; }, {{"albums", "albums"}}},
      {"copy", [&] { return CopyFileA(win(folder, "FILLER-1.DAT").c_str(), win(folder, "Copy.Dat").c_str(), TRUE) != 0; },
       {{"copy.dat", "Copy.Dat"}}},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(step.change()) << step.what << ": error " << GetLastError();
    for (const auto& [windows, host] : step.then) EXPECT_EQ(host_name(folder, windows), host) << "after " << step.what;
  }
}

TEST(FolderNames, ChangesBehindTheLayersBackAreFoundAtOnce) {
  const fs::path folder = large_folder("folder_names_outside");
  EXPECT_EQ(host_name(folder, "made.txt"), "made.txt");  // kept, without it

  const int fd = ::open((folder / "Made.TXT").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(host_name(folder, "made.txt"), "Made.TXT");

  ASSERT_EQ(std::rename((folder / "Made.TXT").c_str(), (folder / "Moved.txt").c_str()), 0);
  EXPECT_EQ(host_name(folder, "MOVED.TXT"), "Moved.txt");
  EXPECT_EQ(host_name(folder, "made.txt"), "made.txt");

  ASSERT_EQ(::unlink((folder / "filler-3.dat").c_str()), 0);
  EXPECT_EQ(host_name(folder, "FILLER-3.DAT"), "FILLER-3.DAT");

  // A second spelling: the smallest wins, and the other answers once it is gone.
  norv::test::write_file(folder / "moved.TXT", "");
  EXPECT_EQ(host_name(folder, "MOVED.TXT"), "Moved.txt");
  ASSERT_EQ(::unlink((folder / "Moved.txt").c_str()), 0);
  EXPECT_EQ(host_name(folder, "MOVED.TXT"), "moved.TXT");
}

TEST(FolderNames, AFolderReplacedUnderItsPathIsReadAgain) {
  const fs::path parent = norv::test::fresh_dir("folder_names_replaced");
  const fs::path folder = parent / "Shots";
  fs::rename(large_folder("folder_names_replaced_first"), folder);
  norv::test::write_file(folder / "Old.jpg", "");
  EXPECT_EQ(host_name(folder, "OLD.JPG"), "Old.jpg");

  fs::rename(folder, parent / "Shots-before");
  fs::rename(large_folder("folder_names_replaced_second"), folder);
  norv::test::write_file(folder / "New.jpg", "");
  EXPECT_EQ(host_name(folder, "OLD.JPG"), "OLD.JPG");
  EXPECT_EQ(host_name(folder, "NEW.JPG"), "New.jpg");
}

// Threads making files in one kept folder while others look names up and the folder changes
// behind the layer's back: each thread finds each name it made, in another case, at once.
TEST(FolderNamesThreads, ManyThreadsMakeAndFindNamesInOneFolder) {
  const fs::path folder = large_folder("folder_names_threads");
  EXPECT_EQ(host_name(folder, "FILLER-0.DAT"), "filler-0.dat");
  constexpr int kThreads = 6, kFiles = 60;
  std::vector<std::thread> threads;
  std::vector<int> misses(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kFiles; ++i) {
        const std::string name = "Made-" + std::to_string(t) + "-" + std::to_string(i) + ".Lnk";
        std::string upper = name;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (t % 2 == 0) {
          if (!make_file(folder, name)) ++misses[t];
        } else {
          norv::test::write_file(folder / name, "");
          ::unlink((folder / ("filler-" + std::to_string((t * kFiles + i) % 100) + ".dat")).c_str());
        }
        if (host_name(folder, upper) != name) ++misses[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(misses[t], 0) << "thread " << t;
  EXPECT_EQ(host_name(folder, "FILLER-61.DAT"), "FILLER-61.DAT");  // removed behind the layer
}

}  // namespace
