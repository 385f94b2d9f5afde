// A drag's text/uri-list read back as the local files it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/file_uri.h"

namespace {

using norv::platform::file_uri;
using norv::platform::host_paths_of_uri_list;
using Paths = std::vector<std::filesystem::path>;

// Parses uri-list text into host paths and compares the whole vector, so order counts as well as
// which lines are dropped. The second test feeds file_uri's own output through the same parser.
TEST(UriList, NamesTheLocalFilesItLists) {
  struct Case {
    const char* what;
    std::string list;
    Paths paths;
  };
  const Case cases[] = {
      {"two lines, CR LF", "file:///a/b.bmp\r\nfile:///c%20d/e.png\r\n", {"/a/b.bmp", "/c d/e.png"}},
      {"a host before the path", "file://localhost/tmp/x.jpg", {"/tmp/x.jpg"}},
      {"comments and other schemes skipped", "# from a file manager\nhttp://example.org/x\nfile:///y", {"/y"}},
      {"bad escapes, an encoded NUL and no path skipped", "file:///a%2\nfile:///b%zz\nfile:///c%00d\nfile://host", {}},
      {"escapes in either case", "file:///%C3%A9t%c3%a9", {"/\xC3\xA9t\xC3\xA9"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(host_paths_of_uri_list(c.list), c.paths) << c.what;
}

// The path holds characters with a meaning in URIs: a raw % would start an escape and a raw # a
// fragment, so writer and reader must agree on escaping.
TEST(UriList, ReadsBackWhatFileUriWrites) {
  const std::filesystem::path odd = "/tmp/100% sure/#1 [a]&b.wav";
  EXPECT_EQ(host_paths_of_uri_list(file_uri(odd) + "\r\n"), Paths{odd});
}

}  // namespace
