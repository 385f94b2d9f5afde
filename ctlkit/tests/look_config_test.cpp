// The look configuration: the file's parsing rules, the search order and the light position,
// the shared render engine, the texture engine's settings and names, and the key=value
// functions with their rewrite through a temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ctlkit/look_config.h"
#include "ctlkit/xeng.h"
#include "norv/test_support.h"
#include "win/file.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps "\r\n" and "\n" exactly as given, which the line-break checks depend on. The
// stream is a temporary, so the file is closed and complete when the function returns.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Also binary, so the tests see the line breaks really stored. A file that cannot be opened reads
// as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ParseCase {
  const char* name;
  const char* text;
  const char* key;
  std::optional<std::string> value;  // nullopt: not found
};

TEST(LookConfig, ParsingRules) {
  const std::vector<ParseCase> cases = {
      {"plain", "lightpos.x=100\n", "lightpos.x", "100"},
      {"blanks belong to the key", "lightpos.x = 100\n", "lightpos.x", std::nullopt},
      {"blank key found as written", "lightpos.x = 100\n", "lightpos.x ", " 100"},
      {"keys ignore case", "LIGHTPOS.Z=300\n", "lightpos.z", "300"},
      {"carriage return and line feed", "a=1\r\nb=2\r\n", "b", "2"},
      {"carriage return alone", "a=1\rb=2\r", "b", "2"},
      {"last line without a break", "a=1\nb=2", "b", std::nullopt},
      {"comment", ";a=1\nb=2\n", "a", std::nullopt},
      {"starts with a blank", " a=1\nb=2\n", "a", std::nullopt},
      {"starts with punctuation", "_a=1\nb=2\n", "_a", std::nullopt},
      {"starts with a digit", "9a=1\n", "9a", "1"},
      {"first equals sign cuts", "k=v=w\n", "k", "v=w"},
      {"first entry wins", "k=1\nK=2\n", "k", "1"},
      {"empty value", "k=\n", "k", ""},
      {"no equals sign", "k\nb=2\n", "k", std::nullopt},
  };
  for (const auto& c : cases) {
    // A new object for each case, so no entry of an earlier text can be found.
    LookConfig config;
    config.Parse(c.text);
    const char* found = config.Find(c.key);
    // A null pointer means not found, while "k=" must give a pointer to an empty string. The
    // optional keeps these two apart.
    if (c.value) {
      ASSERT_NE(found, nullptr) << c.name;
      EXPECT_EQ(std::string(found), *c.value) << c.name;
    } else {
      EXPECT_EQ(found, nullptr) << c.name;
    }
  }
  LookConfig config;
  // Parse fails when it finds no entry at all: an unterminated line, an empty text, or only
  // comments and blank lines. The search for a configuration file relies on this to move on to the
  // next place.
  EXPECT_EQ(config.Parse("only=last"), E_FAIL);
  EXPECT_EQ(config.Parse(""), E_FAIL);
  EXPECT_EQ(config.Parse(";x=1\n\n"), E_FAIL);
  std::string many;
  for (int i = 0; i < 100; ++i) many += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  EXPECT_EQ(config.Parse(many), S_OK);
  EXPECT_EQ(config.size(), 100u);
  EXPECT_STREQ(config.Find("KEY99"), "99");
}

TEST(LookConfig, Colours) {
  EXPECT_EQ(ParseLookColour("10,20"), RGB(10, 20, 0));
  EXPECT_EQ(ParseLookColour("207,158,96"), RGB(207, 158, 96));
  // Each part keeps its low eight bits: 300 - 256 = 44, and -1 becomes 255. Text that is not a
  // number counts as 0, as does a missing part.
  EXPECT_EQ(ParseLookColour("300,-1,x"), RGB(44, 255, 0));
  EXPECT_EQ(ParseLookColour(""), RGB(0, 0, 0));
  EXPECT_EQ(ParseLookColour(" 1, 2 ,3"), RGB(1, 2, 3));
}

// Runs in a fresh folder tree root/program/run, with the current folder at run.
// The names of the files in `folder`, sorted.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted to make comparisons with a
  // list stable.
  std::sort(names.begin(), names.end());
  return names;
}

class InFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = norv::test::fresh_dir("look");
    run_ = root_ / "program" / "run";
    fs::create_directories(run_);
    // The configuration paths are relative, so the current folder decides which files are found.
    ASSERT_TRUE(SetCurrentDirectoryA(run_.string().c_str()));
    // The configuration is loaded once and then kept. One left by an earlier test would hide the
    // files this test writes.
    ReleaseLookConfig();
  }
  void TearDown() override { ReleaseLookConfig(); }
  fs::path root_, run_;
};

TEST_F(InFolder, SearchOrderAndLightPosition) {
  // The first file has only an unterminated line, so the next one in the order is taken.
  WriteText(run_ / "Config" / "XEng.cfg", "lightpos.x=1");
  WriteText(run_.parent_path() / "Config" / "XEng.CFG", "LIGHTPOS.Z=300\nlightpos.x = 100\n");
  // Third in the order and never reached: the y of -200 below shows that its 5 was not read.
  WriteText(run_ / "XEng.cfg", "lightpos.y=5\n");
  EXPECT_TRUE(LoadLookConfig());
  LONG light[3];
  GetLookLightPosition(light);
  // The second file's key is "lightpos.x " with a trailing blank, so the lookup of "lightpos.x"
  // misses and the default stays. Its z is found despite the capitals.
  EXPECT_EQ(light[0], -200);
  EXPECT_EQ(light[1], -200);
  EXPECT_EQ(light[2], 300);
  ASSERT_NE(CurrentLookConfig(), nullptr);
  EXPECT_STREQ(CurrentLookConfig()->Find("lightpos.x "), " 100");
  // Loaded once: a changed file takes effect only after a release.
  WriteText(run_ / "Config" / "XEng.cfg", "lightpos.x=1\n");
  // The first file is now complete and would win a new search, yet z is still 300, because the
  // second load keeps what is already there.
  LoadLookConfig();
  EXPECT_STREQ(CurrentLookConfig()->Find("lightpos.z"), "300");
  // The answer is 0 when a configuration was let go and 1 when there was none.
  EXPECT_EQ(ReleaseLookConfig(), 0);
  EXPECT_EQ(ReleaseLookConfig(), 1);
  LoadLookConfig();
  GetLookLightPosition(light);
  EXPECT_EQ(light[0], 1);
}

TEST_F(InFolder, NoFileKeepsTheDefaults) {
  // Loading succeeds even when no file is found. Only the null CurrentLookConfig tells that the
  // defaults are in use.
  EXPECT_TRUE(LoadLookConfig());
  EXPECT_EQ(CurrentLookConfig(), nullptr);
  INorvRenderEngine* engine = GetRenderEngine();
  ASSERT_NE(engine, nullptr);
  auto* concrete = dynamic_cast<ctlkit::NorvRenderEngine*>(engine);
  ASSERT_NE(concrete, nullptr);
  EXPECT_EQ(concrete->diffuse(528), 169);  // lit from (-200, -200, 200)
  EXPECT_EQ(concrete->specular(528), 18);
  EXPECT_EQ(GetRenderEngine(), engine);  // shared
  // The engine was asked for twice, so the first release leaves one reference and the second none.
  // A further release still answers 0, and the next request gives a usable engine again with a
  // single reference.
  EXPECT_EQ(ReleaseRenderEngine(), 1u);
  EXPECT_EQ(ReleaseRenderEngine(), 0u);
  EXPECT_EQ(ReleaseRenderEngine(), 0u);  // nothing kept any more
  INorvRenderEngine* again = GetRenderEngine();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ReleaseRenderEngine(), 0u);
  // No cursor provider is registered here: the controls fall back to the arrow.
  EXPECT_EQ(GetCursorProvider(), nullptr);
  EXPECT_EQ(ReleaseCursorProvider(), 0u);

  const ctlkit::TextureSettings main = ctlkit::GetTextureSettings(0);
  EXPECT_EQ(main.width, 128);
  EXPECT_EQ(main.top, RGB(207, 158, 96));
  EXPECT_EQ(main.bottom, RGB(217, 168, 106));
  const ctlkit::TextureSettings popup = ctlkit::GetTextureSettings(3);
  EXPECT_EQ(popup.width, 256);
  EXPECT_EQ(popup.graininess, 1.0);
  EXPECT_EQ(popup.middle, RGB(140, 140, 140));
}

// Holds one reference for its lifetime. The destructor gives it back even when a failed ASSERT
// leaves the test early.
struct XEng {
  XEng() {
    HRESULT hr = S_OK;
    object = static_cast<ctlkit::NorvXEng*>(ctlkit::NorvXEng::CreateObject(nullptr, &hr));
    object->NonDelegatingAddRef();
  }
  ~XEng() { object->NonDelegatingRelease(); }
  ctlkit::NorvXEng* operator->() const { return object; }
  ctlkit::NorvXEng* object;
};

TEST_F(InFolder, TextureNamesAndTextures) {
  XEng xeng;
  char buffer[64];
  // The size counts the terminating zero, so 10 leaves room for nine characters: "main fram".
  EXPECT_EQ(xeng->GetTextureName(0, buffer, 10), S_OK);
  EXPECT_STREQ(buffer, "main fram");
  EXPECT_EQ(xeng->GetTextureName(2, buffer, 64), S_OK);
  EXPECT_STREQ(buffer, "workspace backdrop");
  // The old text makes it visible that a failing call empties the buffer instead of leaving it
  // alone. Index 4 is the first one past the four textures.
  std::strcpy(buffer, "old");
  EXPECT_EQ(xeng->GetTextureName(4, buffer, 64), E_FAIL);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(xeng->GetTextureName(0, nullptr, 10), E_INVALIDARG);
  EXPECT_EQ(xeng->GetTextureName(0, buffer, 0), E_INVALIDARG);
  EXPECT_EQ(xeng->GetTextureName(0, buffer, -1), E_INVALIDARG);
  EXPECT_EQ(xeng->IsTextureIndex(3), S_OK);
  EXPECT_EQ(xeng->IsTextureIndex(-1), E_FAIL);

  // The texture keys of "..\Config\XEng.CFG", read when the class starts.
  WriteText(run_.parent_path() / "Config" / "XEng.CFG",
            "main.tile.width=48\nMAIN.TILE.HEIGHT=32\nmain.fractal.islit=1\nedge.tile.width=0\n"
            "popup.fractal.topcolor=10,20,30\npopup.fractal.midcolor=10,20,30\npopup.fractal.botcolor=10,20,30\n"
            "popup.tile.width=16\npopup.tile.height=8\n;main.tile.width=7\nunknown.key=1\n");
  // The keys are read during this call, from a path relative to the current folder, so the file
  // has to be written first.
  ctlkit::NorvXEng::ClassInit(TRUE, &CLSID_NorvXEng);
  BITMAPINFO* info = nullptr;
  BYTE* bits = nullptr;
  EXPECT_EQ(xeng->GetTexture(0, &info, nullptr), E_INVALIDARG);
  EXPECT_EQ(xeng->GetTexture(5, &info, &bits), E_FAIL);
  ASSERT_EQ(xeng->GetTexture(0, &info, &bits), S_OK);
  // The width stays 48 because the later line with 7 is commented out. The height of 32 shows that
  // texture keys ignore case.
  EXPECT_EQ(info->bmiHeader.biWidth, 48);
  EXPECT_EQ(info->bmiHeader.biHeight, 32);
  EXPECT_TRUE(ctlkit::GetTextureSettings(0).lit);
  BITMAPINFO* again = nullptr;
  xeng->GetTexture(0, &again, &bits);
  EXPECT_EQ(again, info);  // kept in the cache
  EXPECT_EQ(xeng->GetTexture(1, &info, &bits), E_FAIL);  // a tile of width 0 has no picture
  ASSERT_EQ(xeng->GetTexture(3, &info, &bits), S_OK);     // equal colours: one flat colour
  // Walks the 16 pixels of the first row, three bytes each. They are stored blue, green, red, so
  // the red part is at i + 2.
  for (int i = 0; i < 16 * 3; i += 3) EXPECT_EQ(RGB(bits[i + 2], bits[i + 1], bits[i]), RGB(10, 20, 30));
  // Pairs with the TRUE call above and comes after the last use of the pictures.
  ctlkit::NorvXEng::ClassInit(FALSE, &CLSID_NorvXEng);
}

TEST_F(InFolder, GetConfigValueReadsLines) {
  WriteText(run_ / "a.cfg", ";k=comment\nother\nK=first\r\nk=second\nlong=" + std::string(200, 'x') + "\nn=42\nc=1,2\n");
  char value[120];
  // The comment and the line without an equals sign are passed over, "K" matches "k", and the
  // first entry wins. The carriage return is not part of the value.
  EXPECT_EQ(GetConfigValue("a.cfg", "k", value), 1);
  EXPECT_STREQ(value, "first");
  EXPECT_EQ(GetConfigValue("a.cfg", "long", value), 1);
  // "long=" takes 5 of the 119 characters in the first piece, which leaves 114 for the value. The
  // rest of the line is not joined on.
  EXPECT_EQ(std::strlen(value), 114u);  // a line is read in pieces of 119 characters
  EXPECT_EQ(GetConfigValue("a.cfg", "missing", value), 0);
  EXPECT_STREQ(value, "");
  EXPECT_EQ(GetConfigValue("none.cfg", "k", value), 0);
  EXPECT_EQ(GetConfigInt("a.cfg", "n"), 42);
  // A missing key gives -1, so a stored -1 cannot be told from it. The colour reader answers in
  // the same way.
  EXPECT_EQ(GetConfigInt("a.cfg", "missing"), -1);
  EXPECT_EQ(GetConfigColour("a.cfg", "c"), RGB(1, 2, 0));
  EXPECT_EQ(GetConfigColour("a.cfg", "missing"), static_cast<COLORREF>(-1));
}

TEST_F(InFolder, SetConfigValueRewritesThroughATemporaryFile) {
  WriteText(run_ / "b.cfg", "; look\r\nkey=1\r\nother = x\r\nKEY=2\n" + std::string(300, 'y') + "=z\n");
  EXPECT_TRUE(SetConfigValue("b.cfg", "Key", "new"));
  // Both entries that match are rewritten, in the caller's spelling "Key". Entry lines come out
  // with "\n" alone, while the comment keeps its "\r\n". The line of 300 characters is copied
  // whole, although it is longer than one piece of the reader.
  EXPECT_EQ(ReadText(run_ / "b.cfg"), "; look\r\nKey=new\nother = x\nKey=new\n" + std::string(300, 'y') + "=z\n");
  EXPECT_FALSE(fs::exists(run_ / "CTLKIT00.TMP"));
  // The listing also catches a temporary file left under some other name.
  EXPECT_EQ(FilesIn(run_), std::vector<std::string>{"b.cfg"});
  EXPECT_TRUE(SetConfigInt("b.cfg", "count", -5));
  EXPECT_TRUE(SetConfigColour("b.cfg", "colour", RGB(1, 2, 3)));
  const std::string text = ReadText(run_ / "b.cfg");
  // Keys that are not in the file yet are appended in the order of the calls, and a colour is
  // written as three decimal parts.
  EXPECT_TRUE(text.ends_with("=z\ncount=-5\ncolour=1,2,3\n")) << text;
  EXPECT_EQ(GetConfigInt("b.cfg", "count"), -5);

  // A last line without a line break keeps to itself when an entry is added.
  WriteText(run_ / "c.cfg", "; no break");
  EXPECT_TRUE(SetConfigValue("c.cfg", "k", "v"));
  EXPECT_EQ(ReadText(run_ / "c.cfg"), "; no break\nk=v\n");
  // A missing file is created; a file in a missing folder cannot be.
  EXPECT_TRUE(SetConfigValue("new.cfg", "k", "v"));
  EXPECT_EQ(ReadText(run_ / "new.cfg"), "k=v\n");
  // Failure is reported through the result, and the missing folder is not created along the way.
  EXPECT_FALSE(SetConfigValue("nofolder\\x.cfg", "k", "v"));
  EXPECT_FALSE(fs::exists(run_ / "nofolder"));
  // Files in other folders are rewritten with their temporary file beside them.
  WriteText(run_ / "sub" / "d.cfg", "a=1\n");
  EXPECT_TRUE(SetConfigValue("sub\\d.cfg", "a", "2"));
  EXPECT_EQ(ReadText(run_ / "sub" / "d.cfg"), "a=2\n");
  EXPECT_FALSE(fs::exists(run_ / "sub" / "CTLKIT00.TMP"));
  EXPECT_EQ(FilesIn(run_ / "sub"), std::vector<std::string>{"d.cfg"});
}

}  // namespace
