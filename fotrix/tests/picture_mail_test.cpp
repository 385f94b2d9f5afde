// Mail of the control's picture: the message reaches the outbox with the picture (and the sound
// note for a still) as attachments named from the save name, read back by Python's email parser
// byte for byte; the file written for it goes afterwards, and without a mail system a box says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mail/picture_mail.h"
#include "norv/desktop_test.h"
#include "save_test_host.h"
#include "win/registry.h"

namespace fotrix::test {
namespace {

namespace fs = std::filesystem;

void SetMapiValue(const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "MAPI", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(std::strlen(value) + 1));
  RegCloseKey(key);
}

// Each attachment of the one message in the outbox as "name" and its bytes, written beside it.
struct Attachment {
  std::string name, bytes;
};

std::vector<Attachment> OutboxAttachments(const fs::path& outbox, const fs::path& unpacked) {
  std::vector<fs::path> messages;
  for (const auto& entry : fs::directory_iterator(outbox)) messages.push_back(entry.path());
  EXPECT_EQ(messages.size(), 1u);
  if (messages.size() != 1) return {};
  const std::string script =
      "import email,os,sys\n"
      "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
      "for i,p in enumerate(x for x in m.walk() if x.get_filename()):\n"
      "  open(os.path.join(sys.argv[2],str(i)),'wb').write(p.get_payload(decode=True))\n"
      "  print(p.get_filename())\n";
  fs::create_directories(unpacked);
  std::string names;
  EXPECT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c", script, messages[0].string(), unpacked.string()}, &names),
            0)
      << names;
  std::vector<Attachment> found;
  std::size_t start = 0;
  for (std::size_t end = names.find('\n'); end != std::string::npos; start = end + 1, end = names.find('\n', start))
    found.push_back({names.substr(start, end - start),
                     norv::test::file_text(unpacked / std::to_string(found.size()))});
  return found;
}

class PictureMail : public SavingFixture {
 protected:
  void SetUp() override {
    SavingFixture::SetUp();
    outbox_ = folder_ / "outbox";
    fs::create_directories(outbox_);
    setenv("NORV_MAIL_OUTBOX", Win(outbox_).c_str(), 1);
    SetMapiValue("1");
  }
  void TearDown() override { unsetenv("NORV_MAIL_OUTBOX"); }
  // A half-second sine as the host's sound note; its bytes.
  std::string MakeSoundNote() {
    const fs::path note = folder_ / "note.wav";
    EXPECT_EQ(norv::test::run_tool({"sox", "-n", "-r", "44000", "-c", "1", "-b", "16", note.string(), "synth", "0.5",
                                    "sine", "440"}),
              0);
    host_.sound = TempFile::Create();
    EXPECT_TRUE(host_.sound->SetPath(Win(note)));
    return norv::test::file_text(note);
  }

  fs::path outbox_;
  CMail mail_{"No mail system", "Mail"};
};

TEST_F(PictureMail, AStillGoesWithItsSoundNote) {
  UseType("BMP");
  host_.name = "C:\\pictures\\Beach";  // no extension: the format's text is added
  const std::string note = MakeSoundNote();
  ASSERT_TRUE(EmailPicture(host_, catalog_, host_.format.get(), mail_));
  // What a save of the same picture writes.
  ASSERT_TRUE(saver_.SaveFileAs(Win(folder_ / "same.bmp"), host_.format.get()));
  const std::vector<Attachment> attached = OutboxAttachments(outbox_, folder_ / "unpacked");
  ASSERT_EQ(attached.size(), 2u);
  EXPECT_EQ(attached[0].name, "Beach.BMP");
  EXPECT_EQ(attached[0].bytes, norv::test::file_text(folder_ / "same.bmp"));
  EXPECT_EQ(attached[1].name, "Sound.wav");
  EXPECT_EQ(attached[1].bytes, note);
  EXPECT_FALSE(PathExists(TempFolderPath("FtxMail.bmp")));
}

TEST_F(PictureMail, ANameWithAnExtensionIsKept) {
  UseType("JPG");
  host_.name = "C:\\pictures\\Beach.photo.jpeg";
  ASSERT_TRUE(EmailPicture(host_, catalog_, host_.format.get(), mail_));
  const std::vector<Attachment> attached = OutboxAttachments(outbox_, folder_ / "unpacked");
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0].name, "Beach.photo.jpeg");
  EXPECT_EQ(attached[0].bytes.substr(0, 3), "\xFF\xD8\xFF");
}

TEST_F(PictureMail, AMovieGoesWithoutTheSoundNote) {
  UseType("AVI");
  // A recorded movie of one frame.
  host_.movie = TempFile::InTempFolder("FtxMovie.avi");
  ASSERT_TRUE(host_.movie);
  {
    PictureSaver still(host_, catalog_);
    ASSERT_TRUE(still.SaveFileAs(host_.movie->path(), host_.format.get()));
  }
  // The movie takes the note as its sound track.
  MakeSoundNote();
  host_.name = "C:\\movies\\Trip";
  ASSERT_TRUE(EmailPicture(host_, catalog_, host_.format.get(), mail_));
  const std::vector<Attachment> attached = OutboxAttachments(outbox_, folder_ / "unpacked");
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0].name, "Trip.AVI");
  EXPECT_EQ(attached[0].bytes.substr(0, 4), "RIFF");
}

TEST_F(PictureMail, NothingIsSentWithoutAPicture) {
  UseType("BMP");
  host_.picture.clear();
  EXPECT_FALSE(EmailPicture(host_, catalog_, host_.format.get(), mail_));
  EXPECT_TRUE(fs::is_empty(outbox_));
}

TEST_F(PictureMail, WithoutAMailSystemABoxSaysSo) {
  SetMapiValue("0");
  std::vector<std::string> boxes;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string& caption, UINT) {
    boxes.push_back(caption + ": " + text);
    return IDOK;
  });
  UseType("BMP");
  host_.name = "C:\\pictures\\Beach.bmp";
  EXPECT_TRUE(EmailPicture(host_, catalog_, host_.format.get(), mail_));
  norv::desktop::set_message_box_answer({});
  EXPECT_EQ(boxes, std::vector<std::string>{"Mail: No mail system"});
  EXPECT_TRUE(fs::is_empty(outbox_));
  EXPECT_FALSE(PathExists(TempFolderPath("FtxMail.bmp")));
}

TEST(AttachmentName, TakesTheFilePartAndAddsTheTypeWithoutAnExtension) {
  EXPECT_EQ(AttachmentName("C:\\pictures\\Beach", "jpg"), "Beach.jpg");
  EXPECT_EQ(AttachmentName("C:\\pictures\\Beach.bmp", "jpg"), "Beach.bmp");
  EXPECT_EQ(AttachmentName("Beach", "BMP"), "Beach.BMP");
}

}  // namespace
}  // namespace fotrix::test
