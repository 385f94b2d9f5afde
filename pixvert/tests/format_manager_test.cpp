// Finding translators by extension and by probing, with the test translators registered.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "pixvert/core/manager/format_manager.h"
#include "norv/test_support.h"
#include "support/memory_istream.h"
#include "support/server_registration.h"
#include "support/test_translators.h"
#include "win/com.h"
#include "win/storage.h"

namespace {

using pixvert::ComPtr;
namespace t = pixvert::test;

class FormatManagerTest : public testing::Test {
 protected:
  // The manager is created last, because its class and the rows it searches must be registered by
  // then. The fresh folder keeps pictures of earlier runs out of the way.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(t::register_library("pixvert2.so"), S_OK);
    t::clear_format_list();
    ASSERT_EQ(t::register_library("pixvert_test_formats.so"), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IPixvertManager4, manager_.put_void()),
              S_OK);
    folder_ = norv::test::fresh_dir("pictures").string();
  }
  void TearDown() override {
    // The manager must be released while COM is still initialised. Left to the member's
    // destructor, the release would come after CoUninitialize, since the fixture is destroyed only
    // after TearDown.
    manager_.reset();
    CoUninitialize();
  }

  // The name and the signature are chosen separately, so a test can give a file an extension that
  // contradicts its contents. Returns the path of the written file.
  std::string file(const std::string& name, const char* signature, int width = 2, int height = 2) {
    return t::write_file(folder_, name, t::test_format_file(signature, width, height, 'p'));
  }

  // The class of the translator found for `name` with `request`, or GUID_NULL.
  CLSID found(const std::string& name, LONG request) {
    ComPtr<IPixvertFormat4> format;
    if (manager_->FindFormatForFile(name.c_str(), 0, nullptr, format.put(), request) != S_OK) {
      // A failed search must also leave the caller's pointer empty, which is checked here for
      // every test that goes through this helper.
      EXPECT_FALSE(format);
      return GUID_NULL;
    }
    // The id is copied out before `format` releases the translator at the end of the function, so
    // the result does not point into it.
    return *format->GetClassId();
  }

  ComPtr<IPixvertManager4> manager_;
  std::string folder_;
};

// Request 1 asks for a translator that loads, 2 for one that saves and 3 for one that does both.
// In the first "shared.shr" row Alpha is asked first and refuses the contents, then Beta accepts;
// with request 3 Beta no longer qualifies, and without probing nothing is left.
TEST_F(FormatManagerTest, FindsByExtensionThenByProbing) {
  const CLSID alpha = t::alpha_format().clsid, beta = t::beta_format().clsid,
              gamma = t::gamma_format().clsid;
  struct Case {
    const char* name;
    const char* signature;
    LONG request;
    bool bruteForce;
    CLSID expected;
  } cases[] = {
      {"photo.alp", "ALPH", 3, true, alpha},
      {"photo.AlP", "ALPH", 3, true, alpha},     // extensions are compared upper-cased
      {"photo.al2", "ALPH", 3, true, alpha},     // any extension of the entry
      {"shared.shr", "BETA", 1, false, beta},    // Alpha refuses, the next with SHR takes it
      {"shared.shr", "BETA", 3, false, GUID_NULL},  // Beta only loads
      {"wrong.bet", "ALPH", 1, true, alpha},     // Beta refuses, probing finds Alpha
      {"wrong.bet", "ALPH", 1, false, GUID_NULL},   // no probing
      {"noext", "BETA", 1, true, beta},
      {"movie.gam", "GAMM", 3, true, gamma},
      {"movie.dat", "GAMM", 3, true, GUID_NULL},    // Gamma takes no part in probing
      {"photo.alp", "ALPH", 2, true, alpha},
      {"photo.alp", "ALPH", 4, true, GUID_NULL},    // no such request
      {"plain.alp", "NONE", 3, true, GUID_NULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " holding " << c.signature << ", request "
                                    << c.request << (c.bruteForce ? ", probing" : ""));
    const std::string path = file(c.name, c.signature);
    // The setting stays with the manager from one search to the next, so it is written for each
    // case and not just where it changes.
    manager_->SetBruteForce(c.bruteForce ? 1 : 0);
    EXPECT_EQ(found(path, c.request), c.expected);
  }
}

// Both kinds of slash end the search for a dot, so the dot in "archive.old" is not taken for an
// extension. A name with no dot and a name that ends in one both give empty text.
TEST_F(FormatManagerTest, ExtensionsComeFromTheFileNameOnly) {
  EXPECT_EQ(pixvert::extension_of("C:\\archive.old\\photo"), "");
  EXPECT_EQ(pixvert::extension_of("C:\\archive.old/photo.JpEg"), "JPEG");
  EXPECT_EQ(pixvert::extension_of("a.abcdefghijklmn"), "ABCDEFGHIJK");  // 11 characters at most
  EXPECT_EQ(pixvert::extension_of("trailing."), "");
  // A folder named like a picture does not make its files pictures of that kind.
  const std::string folder = folder_ + "/set.bet";
  std::filesystem::create_directory(folder);
  const std::string path = t::write_file(folder, "photo", t::test_format_file("ALPH", 1, 1, 'a'));
  manager_->SetBruteForce(0);
  EXPECT_EQ(found(path, 1), GUID_NULL);
  manager_->SetBruteForce(1);
  // The file has no extension of its own, so only probing can reach Alpha, and it does so by the
  // contents.
  EXPECT_EQ(found(path, 1), t::alpha_format().clsid);
}

TEST_F(FormatManagerTest, ExtensionTextComesBackInTheCallersBuffer) {
  const std::string path = file("thing.al2", "ALPH");
  char text[10] = "??";
  ComPtr<IPixvertFormat> format;
  ASSERT_EQ(manager_->OpenFile(path.c_str(), sizeof text, text, format.put()), S_OK);
  // The buffer receives the first extension of the entry that matched, not the one in the file
  // name: the file ends in "al2", yet "ALP" comes back.
  EXPECT_STREQ(text, "ALP");
  // Without a name the buffer holds the extension to look for.
  std::strcpy(text, "gam");
  ComPtr<IPixvertFormat4> byText;
  EXPECT_EQ(manager_->FindFormatForFile(nullptr, sizeof text, text, byText.put(), 3), E_FAIL);
}

TEST_F(FormatManagerTest, FormatsForExtensionAndKey) {
  ComPtr<IPixvertFormat> format;
  ASSERT_EQ(manager_->GetFormatForExt("alp", format.put()), S_OK);
  EXPECT_EQ(*format->GetClassId(), t::alpha_format().clsid);
  // AL2 does belong to Alpha, as the search by file name shows, but this lookup does not go past
  // the first extension of an entry. The lower-case "alp" above is found, so case is not the
  // reason for the failure.
  EXPECT_EQ(manager_->GetFormatForExt("AL2", format.put()), E_FAIL);  // first extensions only
  EXPECT_EQ(manager_->GetFormatForExt(nullptr, format.put()), E_INVALIDARG);
  ComPtr<IPixvertFormat3> byKey;
  ASSERT_EQ(manager_->GetFormatForKey(t::beta_format().key, byKey.put()), S_OK);
  EXPECT_EQ(*byKey->GetClassId(), t::beta_format().clsid);
  EXPECT_EQ(manager_->GetFormatForKey(0x12345678, byKey.put()), E_FAIL);
}

// A loaded picture remembers the translator it came from, and SaveFile uses that one. The results
// of saving therefore follow from how each picture was obtained: through Alpha, through Beta, or
// with no translator at all.
TEST_F(FormatManagerTest, LoadsAndSavesThroughTheSourceTranslator) {
  const std::string path = file("in.alp", "ALPH", 3, 2);
  ComPtr<IPixvertImage> image;
  ComPtr<IPixvertFormat> format;
  ASSERT_EQ(manager_->LoadFile(path.c_str(), 0x400, image.put(), nullptr, format.put()), S_OK);
  ASSERT_TRUE(format);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  // The file was made 3 by 2 instead of the default 2 by 2, so the width shows that this file was
  // the one decoded.
  EXPECT_EQ(bitmap->header->biWidth, 3);

  // Saved in the format it came from, whatever the name says.
  const std::string out = folder_ + "/out.bet";
  ASSERT_EQ(manager_->SaveFile(out.c_str(), image.get(), 0), S_OK);
  std::ifstream saved(out, std::ios::binary);
  // The string is given its four characters first, since read() stores into existing room and does
  // not make the string grow.
  std::string signature(4, '\0');
  saved.read(signature.data(), 4);
  EXPECT_EQ(signature, "ALPH");

  // A picture from a translator that cannot save.
  const std::string betaFile = file("in.bet", "BETA");
  ComPtr<IPixvertImage2> fromBeta;
  // Request 1 is needed to get Beta at all, because it cannot save and a request for both would
  // pass it over.
  ASSERT_EQ(manager_->LoadFile4(betaFile.c_str(), 0x400, fromBeta.put(), nullptr, nullptr, 1), S_OK);
  EXPECT_EQ(manager_->SaveFile(out.c_str(), fromBeta.get(), 0), E_NOTIMPL);
  // A picture with no source.
  ComPtr<IPixvertImage> bare;
  ASSERT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage, bare.put_void()), S_OK);
  EXPECT_EQ(manager_->SaveFile(out.c_str(), bare.get(), 0), E_INVALIDARG);
  // A format pointer needs a load request.
  ComPtr<IPixvertFormat4> handed;
  EXPECT_EQ(manager_->LoadFile4(path.c_str(), 0x400, fromBeta.put(), nullptr, handed.put(), 2), E_INVALIDARG);
}

// OpenFile takes no request and behaves as if both loading and saving were asked for, so a file
// that only Beta can read is refused. Counting frames needs no more than loading, and the same
// file succeeds.
TEST_F(FormatManagerTest, RequestsChooseBetweenLoadersAndSavers) {
  const std::string betaFile = file("only.bet", "BETA");
  ComPtr<IPixvertFormat> format;
  EXPECT_EQ(manager_->OpenFile(betaFile.c_str(), 0, nullptr, format.put()), E_FAIL);
  EXPECT_FALSE(format);
  LONG count = 0;
  EXPECT_EQ(manager_->GetFrameCount(betaFile.c_str(), &count), S_OK);
  EXPECT_EQ(count, 1);
}

// The settings are made before the search, because a translator receives the manager's values when
// it is found and handed out.
TEST_F(FormatManagerTest, TranslatorsStartWithTheManagersSettings) {
  ASSERT_EQ(manager_->SetFrame(3), S_OK);
  LONG frame = 0;
  manager_->GetFrame(&frame);
  EXPECT_EQ(frame, 3);
  manager_->SetColour1(10, 20, 30);
  const std::string movie = file("clip.gam", "GAMM");
  ComPtr<IPixvertFormat4> format;
  ASSERT_EQ(manager_->FindFormatForFile(movie.c_str(), 0, nullptr, format.put(), 3), S_OK);
  format->GetFrame(&frame);
  EXPECT_EQ(frame, 3);
  PixvertOptions options;
  // The record has to be initialised before GetOptions is called on it, as it carries its own
  // size.
  pixvert::InitOptionsRecord(&options);
  format->GetOptions(&options);
  // The plus sign passes a promoted copy to the macro, which would otherwise bind a reference to
  // the field inside the record.
  EXPECT_EQ(+options.colour1[1], 20);
}

TEST_F(FormatManagerTest, FormatListsForDialogs) {
  struct Case {
    const char* what;
    // A pointer to member lets one loop run the four list methods, which share a signature.
    HRESULT (IPixvertManager::*list)(IPixvertFormatEnum**, LONG*, LONG*);
    std::vector<std::string> texts;
  } cases[] = {
      {"load", &IPixvertManager::GetLoadFormats, {"Alpha Still", "Beta Still", "Gamma Movie"}},
      {"save", &IPixvertManager::GetSaveFormats, {"Alpha Still", "Gamma Movie"}},
      {"load stills", &IPixvertManager::GetLoadStillFormats, {"Alpha Still", "Beta Still"}},
      {"save movies", &IPixvertManager::GetSaveMovieFormats, {"Gamma Movie"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IPixvertFormatEnum> list;
    LONG largest = 0, longest = 0;
    // The two numbers tell a dialog how much room the largest extension block and the longest text
    // need, so that it can size its buffers before it walks the list.
    ASSERT_EQ((manager_.get()->*c.list)(list.put(), &largest, &longest), S_OK);
    std::vector<std::string> texts;
    char block[32], text[64];
    DWORD key = 0;
    while (list->NextEx(sizeof block, sizeof text, block, text, &key) == S_OK) texts.push_back(text);
    EXPECT_EQ(texts, c.texts);
    // Alpha's block of three extensions takes 13 bytes. A list without Alpha is left with Gamma's
    // single one: three letters, a null and the closing null make 5.
    EXPECT_EQ(largest, c.texts.front() == "Alpha Still" ? 13 : 5);
    // "Alpha Still" and "Gamma Movie" both have 11 letters, and the ending null makes 12. Each of
    // the lists holds at least one of them.
    EXPECT_EQ(longest, 12);
  }
}

TEST_F(FormatManagerTest, EnumeratorCopiesBlocksAndClones) {
  ComPtr<IPixvertFormatEnum> list;
  ASSERT_EQ(manager_->EnumLoadFormats(list.put()), S_OK);
  char block[13], text[64];
  // Four bytes have room for one extension and its null, so a block too large for the buffer is
  // cut and the call still succeeds.
  ASSERT_EQ(list->Next(4, sizeof text, block, text), S_OK);
  EXPECT_STREQ(block, "ALP");
  // Next has moved past Alpha, so the list must go back before the same entry can be read again in
  // full.
  ASSERT_EQ(list->Reset(), S_OK);
  ASSERT_EQ(list->Next(sizeof block, sizeof text, block, text), S_OK);
  EXPECT_EQ(std::string(block, 13), std::string("ALP\0AL2\0SHR\0\0", 13));
  ComPtr<IPixvertFormatEnum> copy;
  ASSERT_EQ(list->Clone(copy.put()), S_OK);
  ASSERT_EQ(copy->Next(sizeof block, sizeof text, block, text), S_OK);  // the clone starts over
  EXPECT_STREQ(text, "Alpha Still");
  // One of the three load formats has been taken, so two remain. Skipping five runs off the end,
  // which gives S_FALSE and leaves the list there, as the next call shows.
  EXPECT_EQ(list->Skip(5), S_FALSE);
  EXPECT_EQ(list->Next(sizeof block, sizeof text, block, text), S_FALSE);
  ComPtr<IPixvertFormatEnum2> second;
  ASSERT_EQ(list->Clone2(IID_IPixvertFormatEnum2, second.put_void()), S_OK);
  EXPECT_EQ(list->Clone(nullptr), E_INVALIDARG);
}

TEST_F(FormatManagerTest, OptionsRecordAndStream) {
  PixvertOptions record;
  pixvert::InitOptionsRecord(&record);
  record.frameRate = 25;
  record.compressionValue = 60;
  record.loadScaleDenominator = 2;
  ASSERT_EQ(manager_->SetOptions(&record), S_OK);
  WORD word = 0;
  manager_->GetOptionWord(&word);
  // The option word and the compression value are one setting seen through two calls, and likewise
  // the frame rate is the first number of the pair below.
  EXPECT_EQ(word, 60);
  LONG rate = 0, scale = 0;
  manager_->GetOptionPair1(&rate, &scale);
  EXPECT_EQ(rate, 25);

  ComPtr<IStream> stream = t::new_memory_istream();
  ASSERT_EQ(manager_->SaveOptions(stream.get()), S_OK);
  // The word is changed after saving, so that the 60 read later can only have come from the
  // stream.
  manager_->SetOptionWord(1);
  LARGE_INTEGER zero{};
  // Saving leaves the stream positioned behind what it wrote, so it has to be wound back before it
  // can be read.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(manager_->LoadOptions(stream.get()), S_OK);
  manager_->GetOptionWord(&word);
  EXPECT_EQ(word, 60);

  PixvertOptions back;
  // Filling the record with a known byte shows which fields GetOptions writes and which it leaves
  // alone. The size is set afterwards, since the fill would overwrite it.
  std::memset(&back, 0x11, sizeof back);
  back.size = kOptionsFullSize;
  ASSERT_EQ(manager_->GetOptions(&back), S_OK);
  EXPECT_EQ(+back.category, 0);
  EXPECT_EQ(+back.formatKey, 0);
  EXPECT_EQ(+back.compressionChoice, 0x11111111);  // left as it was
  EXPECT_EQ(manager_->SaveOptions(nullptr), E_FAIL);
  EXPECT_EQ(manager_->ShowOptionsDialog(nullptr, nullptr), S_OK);  // no options UI here
}

}  // namespace
