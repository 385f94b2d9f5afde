#pragma once
// What the log tests share: a fresh current folder per test, Windows paths for host folders,
// and the bytes of a log file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/diagnostics.h"
#include "norv/test_support.h"
#include "win/file.h"

namespace vireo::test {

inline std::string WindowsPath(const std::filesystem::path& host) {
  std::string path = "C:" + host.string();
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

inline std::string FileText(const std::filesystem::path& host) {
  std::ifstream in(host, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The log's text mode: every line break as CR LF.
inline std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Each test starts as a fresh process would, with the logs in a fresh current folder, and
// writes its excerpt to a log of its own.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = norv::test::fresh_dir(std::string(info->test_suite_name()) + "_" + info->name());
    ASSERT_TRUE(SetCurrentDirectoryA(WindowsPath(folder_).c_str()));
    ResetLogsForTesting();
    OpenLogs();
    SetTarget(WindowsPath(folder_ / "excerpt.txt"));
  }
  void TearDown() override { ResetLogsForTesting(); }

  std::string Excerpt() const { return FileText(folder_ / "excerpt.txt"); }

  std::filesystem::path folder_;
};

}  // namespace vireo::test
