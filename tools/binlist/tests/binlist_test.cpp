// binlist on generated folders: the five orders and the reverse flag, the classes and the
// pictures-only flag as the table gives them, a long name, and the PNG of the view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "norv/desktop_test.h"
#include "norv/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string program(const char* name) { return (norv::test::bin_dir() / name).string(); }

// Gives each test a fresh folder and names it as drive D, so "D:\bin" in the tool's arguments is
// drive_/bin here.
class Binlist : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("binlist");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
  }
  void TearDown() override { unsetenv("NORV_DRIVE_D"); }

  // Makes missing parent folders too. The content is only zero bytes up to the given size, so
  // these tests rest on names and sizes, not on pictures that decode.
  void file(const std::string& name, std::uintmax_t size = 1) {
    fs::create_directories((drive_ / "bin" / name).parent_path());
    norv::test::write_file(drive_ / "bin" / name, "");
    fs::resize_file(drive_ / "bin" / name, size);
  }

  // Checks the exit status without stopping the test, showing the output on a mismatch, and
  // returns that output for the caller to compare.
  std::string run(std::vector<std::string> arguments, int expected = 0) {
    arguments.insert(arguments.begin(), program("binlist"));
    std::string output;
    EXPECT_EQ(norv::test::run_tool(arguments, &output), expected) << output;
    return output;
  }

  fs::path drive_;
};

TEST_F(Binlist, ClassesVisibilityAndNumbersFollowTheTable) {
  fs::create_directories(drive_ / "bin/Photos");
  file("photo.JPG");
  file("README");
  file("song.wav");
  file("tune.mid");
  file("demo.shw");
  file("demo.tlv");
  file("look.rjv");
  file("notes.txt");
  file("x.xyz");
  // The folder leads, then names follow without regard to case: photo.JPG, README, song.wav.
  EXPECT_EQ(run({"D:\\bin"}),
            "0\tPhotos\tfolder\t1\n"
            "1\tdemo.shw\tshow\t1\n"
            "2\tdemo.tlv\tshowfile\t1\n"
            "3\tlook.rjv\tcontainer\t1\n"
            "4\tnotes.txt\tsystem\t1\n"
            "5\tphoto.JPG\timage\t1\n"
            "6\tREADME\tother\t1\n"
            "7\tsong.wav\taudio\t1\n"
            "8\ttune.mid\tmusic\t1\n"
            "9\tx.xyz\tother\t1\n");
  // Items without a tile keep their place in the list but lose their number, and the rest close
  // up: photo.JPG goes from 5 to 1.
  EXPECT_EQ(run({"D:\\bin", "--pictures-only"}),
            "0\tPhotos\tfolder\t1\n"
            "-1\tdemo.shw\tshow\t0\n"
            "-1\tdemo.tlv\tshowfile\t0\n"
            "-1\tlook.rjv\tcontainer\t0\n"
            "-1\tnotes.txt\tsystem\t0\n"
            "1\tphoto.JPG\timage\t1\n"
            "-1\tREADME\tother\t0\n"
            "-1\tsong.wav\taudio\t0\n"
            "-1\ttune.mid\tmusic\t0\n"
            "-1\tx.xyz\tother\t0\n");
}

TEST_F(Binlist, SortModesAndReverse) {
  file("Beta.jpg", 30);
  file("alpha.jpg", 10);
  file("apple.png", 20);
  file("avocado.bmp", 20);
  struct Case {
    std::vector<std::string> arguments;
    std::string names;
  };
  // Reversing mode 1 turns round only the names in "a" and leaves Beta.jpg last, while reversing
  // mode 2 turns the whole list, including the two files of 20 bytes. Mode 3 goes by extension,
  // bmp, jpg, png, and then by name.
  const Case cases[] = {
      {{"--sort", "1"}, "alpha.jpg apple.png avocado.bmp Beta.jpg "},
      {{"--sort", "1", "--reverse"}, "avocado.bmp apple.png alpha.jpg Beta.jpg "},
      {{"--sort", "2"}, "alpha.jpg apple.png avocado.bmp Beta.jpg "},
      {{"--sort", "2", "--reverse"}, "Beta.jpg avocado.bmp apple.png alpha.jpg "},
      {{"--sort", "3"}, "avocado.bmp alpha.jpg Beta.jpg apple.png "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"D:\\bin"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const std::string output = run(arguments);
    std::string names;
    // Takes the text between the first two tabs of each line. In "0\talpha.jpg\timage\t1" the tabs
    // are at 1 and 11, which gives the 9 characters of alpha.jpg. Each line must end in a line
    // feed, or the search would start over from 0.
    for (std::size_t at = 0; at < output.size();) {
      const std::size_t tab = output.find('\t', at);
      const std::size_t next = output.find('\t', tab + 1);
      names += output.substr(tab + 1, next - tab - 1) + " ";
      at = output.find('\n', at) + 1;
    }
    EXPECT_EQ(names, c.names) << c.arguments[0] << " " << c.arguments[1];
  }
  // Mode 9 is refused while the arguments are parsed; the missing folder gets past that and fails
  // later, with the same status.
  run({"D:\\bin", "--sort", "9"}, 1);
  run({"D:\\missing"}, 1);
}

TEST_F(Binlist, TheViewIsWrittenAsAPicture) {
  file("a.jpg");
  fs::create_directories(drive_ / "bin/folder with a rather long name");
  const fs::path png = drive_ / "view.png";
  // The size differs from the default 320x240, so the checks below show that --size reached the
  // picture. The PNG goes to a host path, outside the listed folder.
  run({"D:\\bin", "--png", png.string(), "--size", "200x120"});
  norv::desktop::Image image;
  ASSERT_TRUE(norv::desktop::load_png(png, &image));
  EXPECT_EQ(image.width, 200);
  EXPECT_EQ(image.height, 120);
}

}  // namespace
