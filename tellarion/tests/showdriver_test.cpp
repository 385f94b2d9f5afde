// The acceptance driver answers as the classes do: it maps drive C: to a folder, reads and
// writes shows, content files and settings, and answers path queries.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "norv/test_support.h"
#include "test_paths.h"

namespace tellarion {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Tests describe a small Windows machine in a JSON request, run the showdriver tool on it as a
// separate process, and compare its exit status and JSON answer with what the program should see.
// Base supplies the machine, a test adds the keys its operation needs, and Run turns the request
// into a status and a parsed answer. The folder c_ plays drive C:, so a file written under it is
// visible to the driver as C:\..., and a file the driver saves can be checked byte for byte on
// disk. SetUp has to come first, because both helpers build on its folders.
class ShowDriverTest : public ::testing::Test {
 protected:
  // Only the program, show and startup folders are made. The Windows and system folders that Base
  // names do not exist until a test creates them, as the player list test does.
  void SetUp() override {
    folder_ = norv::test::fresh_dir("showdriver");
    c_ = folder_ / "C";
    fs::create_directories(c_ / "TELLARION");
    fs::create_directories(c_ / "Shows" / "Mine");
    fs::create_directories(c_ / "START");
  }
  // Only drives holds a host path; the other folders are spelled as the program would see them on
  // C:. In these initialiser lists the JSON library makes an object when every element is a pair
  // starting with a string, so {{"C", path}} is an object while {1, 1} stays an array.
  json Base(const std::string& op) {
    return json{{"op", op},
                {"drives", {{"C", c_.string()}}},
                {"program_version", {1, 1}},
                {"program_folder", "C:\\TELLARION\\"},
                {"windows_folder", "C:\\WINDOWS"},
                {"system_folder", "C:\\WINDOWS\\SYSTEM32"},
                {"startup_folder", "C:\\START"},
                {"current_drive", "C:"}};
  }
  // Runs the driver; answers its JSON and sets *status.
  json Run(const json& request, int* status) {
    // Each call overwrites the same request file, which lies beside the mapped drive and not on
    // it.
    auto request_path = folder_ / "request.json";
    test::WriteBytes(request_path, request.dump());
    std::string output;
    *status = norv::test::run_tool({(norv::test::bin_dir() / "showdriver").string(), request_path.string()}, &output);
    // The parser is told not to throw: broken text yields a discarded value and no text yields
    // null. Tests therefore assert the status before indexing, and print the answer's dump when it
    // differs.
    return output.empty() ? json() : json::parse(output, nullptr, false);
  }
  // c_ lies inside folder_. Files put directly in folder_, such as requests and container sources,
  // have no C: path and reach the tools by their host path.
  fs::path folder_, c_;
};

// The three parts depend on their order: the first writes s.tlv, and the other two read that same
// file back.
TEST_F(ShowDriverTest, WritesAndReadsAShowThroughDriveC) {
  json write = Base("write-show");
  write["show"] = "C:\\Shows\\Mine\\s.tlv";
  // The second item leaves out most fields and the first gives a negative colour, so the round
  // trip covers both partial items and signed values.
  write["structure"] = {{"show", {{"Loop", true}, {"SoundFilename", "C:\\Shows\\Mine\\bg.wav"}, {"Volume", 0.25}}},
                        {"items",
                         {{{"Filename", "C:\\Pics\\a.jpg"}, {"Type", 2}, {"Duration", 4.5}, {"BackgroundColor3", -2}},
                          {{"Filename", "C:\\Shows\\inner.tlv"}, {"Type", 1}, {"X", 0.125}}}}};
  int status = -1;
  json answer = Run(write, &status);
  ASSERT_EQ(status, 0) << answer.dump();
  EXPECT_EQ(answer["ok"], true);
  // Reading through the host path proves that the driver put C:\Shows\Mine\s.tlv inside the mapped
  // folder.
  std::string bytes = test::ReadBytes(c_ / "Shows" / "Mine" / "s.tlv");
  // Item names are stored relative to the show's folder. From C:\Shows\Mine it takes two steps up
  // to reach the root, then Pics, hence ..\..\Pics\a.jpg; reading must turn this back into the
  // full path.
  EXPECT_NE(bytes.find("Filename=..\\..\\Pics\\a.jpg\r\n"), std::string::npos) << bytes;

  json read = Base("read-show");
  read["show"] = "C:\\Shows\\Mine\\s.tlv";
  read["mode"] = "show";
  answer = Run(read, &status);
  ASSERT_EQ(status, 0) << answer.dump();
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["reports"], json::array());
  EXPECT_EQ(answer["show"]["Loop"], true);
  // The fractions used here, 0.25, 4.5 and 0.125, are exact in binary, so plain equality holds
  // after the trip through text.
  EXPECT_EQ(answer["show"]["Volume"], 0.25);
  EXPECT_EQ(answer["show"]["Filename"], "s.tlv");
  ASSERT_EQ(answer["items"].size(), 2u);
  EXPECT_EQ(answer["items"][0]["Filename"], "C:\\Pics\\a.jpg");
  EXPECT_EQ(answer["items"][0]["Duration"], 4.5);
  EXPECT_EQ(answer["items"][0]["BackgroundColor3"], -2);
  // The picture was never created, so its status is the one for a missing file; the read still
  // succeeds and reports nothing.
  EXPECT_EQ(answer["items"][0]["FileStatus"], 2);
  EXPECT_EQ(answer["items"][0]["properties"]["1302"], 4.5);
  EXPECT_EQ(answer["items"][1]["Type"], 1);
  EXPECT_EQ(answer["items"][1]["X"], 0.125);

  json version = Base("read-show");
  // A program at 0.9 is older than the 1.1 that wrote the show. The read is refused with status 1,
  // and the same code appears both in the list of reports and as the final error.
  version["program_version"] = {0, 9};
  version["show"] = "C:\\Shows\\Mine\\s.tlv";
  answer = Run(version, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["reports"], json::array({"0xE8110006"}));
  EXPECT_EQ(answer["error"], "0xE8110006");
}

TEST_F(ShowDriverTest, ContentSettingsAndPaths) {
  test::WriteBytes(c_ / "Shows" / "red.clr", "Red=255\r\nGreen=1\r\nAuxSource1=a.jpg\r\nSpeed=0.5\r\n");
  json content = Base("read-content");
  content["content"] = "C:\\Shows\\red.clr";
  int status = -1;
  json answer = Run(content, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(answer["loaded"], true);
  EXPECT_EQ(answer["Red"], 255);
  // A relative auxiliary source is completed from the startup folder, not from C:\Shows where the
  // content file lies.
  EXPECT_EQ(answer["AuxSource1"], "C:\\START\\a.jpg");
  EXPECT_EQ(answer["AuxCount"], 1);
  EXPECT_EQ(answer["Speed"], 0.5);

  json settings = Base("settings");
  // The operations run in order on one settings object and results keep the same positions, so
  // results[2] belongs to save. set_path comes first because it names the file that save writes.
  settings["ops"] = {{{"op", "set_path"}, {"path", "C:\\TELLARION\\x.ini"}},
                     {{"op", "set_long"}, {"key", "Logging Level"}, {"value", 2}},
                     {{"op", "save"}},
                     {{"op", "get_string"}, {"key", "missing"}, {"out", "kept"}},
                     {{"op", "get_bool"}, {"key", "missing"}},
                     {{"op", "get_long"}, {"key", "logging level"}}};
  answer = Run(settings, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(answer["results"][2]["ok"], true);
  // A missing key reports false and leaves the caller's value alone: the string keeps its "kept",
  // and the bool, given no starting value, answers null.
  EXPECT_EQ(answer["results"][3], (json{{"ok", false}, {"value", "kept"}}));
  EXPECT_EQ(answer["results"][4], (json{{"ok", false}, {"value", nullptr}}));
  // The value was stored as "Logging Level" and is asked for as "logging level", so key lookup
  // ignores case, while the saved file keeps the spelling it was set with.
  EXPECT_EQ(answer["results"][5], (json{{"ok", true}, {"value", 2}}));
  EXPECT_EQ(test::ReadBytes(c_ / "TELLARION" / "x.ini"), "Logging Level=2\r\n");

  json paths = Base("paths");
  // A query can carry its own program_folder and current_drive in place of those in Base. E: is
  // not among the mapped drives, yet paths on it are still answered.
  paths["queries"] = {{{"op", "resolve"}, {"show", "C:\\Shows\\s.tlv"}, {"name", ".\\a.jpg"}},
                      {{"op", "relative"}, {"show", "C:\\Shows\\Mine\\s.tlv"}, {"path", "C:\\Pics\\a.jpg"}},
                      {{"op", "resolve_folder"}, {"folder", "C:\\START"}, {"name", "..\\b.jpg"}},
                      {{"op", "show_file_name"}, {"path", "show"}, {"program_folder", "C:\\PROG"}, {"current_drive", "E:"}},
                      {{"op", "alt_file_name"}, {"path", "\\x\\alt"}, {"current_drive", "E:"}},
                      {{"op", "resolve"}, {"show", "C:\\Shows\\s.tlv"}, {"name", "..\\" + std::string(300, 'a')}}};
  answer = Run(paths, &status);
  ASSERT_EQ(status, 0) << answer.dump();
  EXPECT_EQ(answer["answers"][0], "C:\\Shows\\a.jpg");
  EXPECT_EQ(answer["answers"][1], "..\\..\\Pics\\a.jpg");
  // One step up from C:\START is the root, so ..\b.jpg becomes C:\b.jpg.
  EXPECT_EQ(answer["answers"][2], "C:\\b.jpg");
  // A bare name takes the program folder, with the closing backslash added, and the extension
  // .tlv.
  EXPECT_EQ(answer["answers"][3], (json{{"folder", "C:\\PROG\\"}, {"name", "show.tlv"}, {"path", "C:\\PROG\\show.tlv"}}));
  // The path has a folder but no drive, so only E: is put in front, and the missing extension
  // becomes .wxs.
  EXPECT_EQ(answer["answers"][4], (json{{"folder", "E:\\x\\"}, {"name", "alt.wxs"}, {"path", "E:\\x\\alt.wxs"}}));
  // A 300-character name is too long to resolve. The answer in its place is null, and the run as a
  // whole still ends with status 0.
  EXPECT_EQ(answer["answers"][5], nullptr);
}

// The driver starts the engine before it reads, as the programs do: a show inside a container
// and a colour inside a container read through it.
TEST_F(ShowDriverTest, ContainerShowsAndContainerContentReadThroughTheEngine) {
  // The engine loads from the program folder by its file name, as the programs load it.
  fs::copy_file(norv::test::bin_dir() / "vireo.so", c_ / "TELLARION" / "vireo.so");
  const std::string rjvmake = (norv::test::bin_dir() / "rjvmake").string();
  // The sources stay outside drive C:, so the driver can get at these colours only by opening the
  // container.
  test::WriteBytes(folder_ / "rgb.txt", "Red=240\r\nGreen=120\r\nBlue=40\r\n");
  // The packer takes the container to make, its kind, and then stream=source pairs. The stream
  // name matters: a colour container is read through its rgb.txt and a show container through its
  // show.txt.
  ASSERT_EQ(norv::test::run_tool({rjvmake, (c_ / "Shows" / "sunset.rjv").string(), "colour",
                                  "rgb.txt=" + (folder_ / "rgb.txt").string()}),
            0);
  test::WriteBytes(folder_ / "show.txt",
                   "[File ID]\r\nType=Tellarion\r\nVersion=1.1\r\n\r\n[Show Object]\r\nType=1\r\n\r\n"
                   "[Object 0]\r\nFilename=sunset.rjv\r\nDuration=3.5\r\n\r\n[Object 1]\r\nFilename=..\\a.jpg\r\n");
  ASSERT_EQ(norv::test::run_tool({rjvmake, (c_ / "Shows" / "trip.rjv").string(), "show",
                                  "show.txt=" + (folder_ / "show.txt").string()}),
            0);
  int status = -1;
  json read = Base("read-show");
  read["show"] = "C:\\Shows\\trip.rjv";
  json answer = Run(read, &status);
  ASSERT_EQ(status, 0) << answer.dump();
  EXPECT_EQ(answer["reports"], json::array());
  ASSERT_EQ(answer["items"].size(), 2u);
  // Names in a packed show are relative to the container's own folder: sunset.rjv becomes
  // C:\Shows\sunset.rjv, and ..\a.jpg goes one step up to C:\a.jpg.
  EXPECT_EQ(answer["items"][0]["Filename"], "C:\\Shows\\sunset.rjv");
  EXPECT_EQ(answer["items"][0]["Duration"], 3.5);
  // The status is 5 because sunset.rjv was built on disk before the show was read.
  EXPECT_EQ(answer["items"][0]["FileStatus"], 5);
  EXPECT_EQ(answer["items"][1]["Filename"], "C:\\a.jpg");

  json content = Base("read-content");
  content["content"] = "C:\\Shows\\sunset.rjv";
  answer = Run(content, &status);
  ASSERT_EQ(status, 0) << answer.dump();
  EXPECT_EQ(answer["loaded"], true);
  EXPECT_EQ(answer["Red"], 240);
  EXPECT_EQ(answer["Green"], 120);
  EXPECT_EQ(answer["Blue"], 40);
}

// Every field of `expected` (recursively; a list must match in length) as the answer has it.
::testing::AssertionResult Holds(const json& answer, const json& expected, const std::string& where = "") {
  if (expected.is_object()) {
    // Only the fields in expected are visited, so extra fields in the answer do not fail the
    // check.
    for (const auto& [key, value] : expected.items()) {
      // Asking for the key first is needed because the library does not allow indexing a const
      // object by a key it lacks.
      if (!answer.is_object() || !answer.contains(key))
        return ::testing::AssertionFailure() << where << "/" << key << " missing";
      // The first mismatch ends the walk, and the growing path tells where it is, for example
      // /items/0/Type.
      if (auto inner = Holds(answer[key], value, where + "/" + key); !inner) return inner;
    }
    return ::testing::AssertionSuccess();
  }
  // Only lists of objects are walked entry by entry. An empty list or a list of plain values goes
  // to the full comparison below, so an expected empty reports list demands that nothing was
  // reported.
  if (expected.is_array() && answer.is_array() && !expected.empty() && expected.front().is_object()) {
    // The lengths are compared before the loop indexes the answer by the expected positions.
    if (answer.size() != expected.size())
      return ::testing::AssertionFailure() << where << " has " << answer.size() << " entries, not " << expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (auto inner = Holds(answer[i], expected[i], where + "/" + std::to_string(i)); !inner) return inner;
    return ::testing::AssertionSuccess();
  }
  if (answer != expected)
    return ::testing::AssertionFailure() << where << " is " << answer.dump() << ", not " << expected.dump();
  return ::testing::AssertionSuccess();
}

// Container shows and container content files read through the engine registered on the machine,
// as the installer leaves it, with no engine in the request's program folder: the engine's
// recorded place is on the machine's own drive C:, which the request's drive C: hides.
TEST_F(ShowDriverTest, ContainerShowsAndContainerContentReadThroughTheRegisteredEngine) {
  ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                  (norv::test::bin_dir() / "vireo.so").string()}),
            0);
  // With an engine file here the test could pass without the registration, so its absence is a
  // precondition.
  ASSERT_FALSE(fs::exists(c_ / "TELLARION" / "vireo.so"));
  const std::string rjvmake = (norv::test::bin_dir() / "rjvmake").string();
  // Writes the text to a source file beside the drive and packs it as the named stream of a
  // container in C:\Shows. A failed assertion inside the lambda leaves only the lambda, so the
  // test records the failure and goes on.
  auto container = [&](const std::string& name, const char* kind, const std::string& stream, const std::string& text) {
    const fs::path source = folder_ / (name + ".source");
    test::WriteBytes(source, text);
    ASSERT_EQ(norv::test::run_tool({rjvmake, (c_ / "Shows" / name).string(), kind, stream + "=" + source.string()}), 0);
  };
  const std::string head = "[File ID]\r\nType=Tellarion\r\nVersion=1.1\r\n\r\n";
  container("sunset.rjv", "colour", "rgb.txt", "Red=240\r\nGreen=120\r\nBlue=40\r\n");
  // This container sets Speed alone, so its Red must come back as 0. The sunset container sets no
  // Speed and must answer the default, 1.25.
  container("slow.rjv", "fade", "rgb.txt", "Speed=3.125\r\n");
  // The text sits in notes.txt and not in rgb.txt, so nothing is loaded and Red stays 0 instead of
  // 9.
  container("blank.rjv", "colour", "notes.txt", "Red=9\r\n");
  // The closing file section must add no item in show mode: the case expects two items, the two
  // objects.
  container("trip.rjv", "show", "show.txt",
            head + "[Show Object]\r\nLoop=true\r\nVolume=0.25\r\n\r\n[Object 0]\r\nFilename=sunset.rjv\r\n"
                   "Duration=3.5\r\nType=3\r\n\r\n[Object 1]\r\nFilename=..\\a.jpg\r\nType=2\r\n\r\n"
                   "[Tellarion files]\r\nFilename=x.dll\r\n");
  // Version 2.0 is above the request's 1.1, so this show is refused, as a plain show from a newer
  // program is.
  container("newer.rjv", "show", "show.txt", "[File ID]\r\nType=Tellarion\r\nVersion=2.0\r\n\r\n[Object 0]\r\nType=2\r\n");
  // A foreign type is only reported: the read succeeds, keeps the item and lists 0xE8110004.
  container("foreign.rjv", "show", "show.txt",
            "[File ID]\r\nType=Other\r\nVersion=1.0\r\n\r\n[Object 0]\r\nFilename=slow.rjv\r\nType=4\r\n");
  // A show container without a show.txt stream fails and leaves the item list empty.
  container("notes.rjv", "show", "notes.txt", head + "[Object 0]\r\nType=2\r\n");

  const struct {
    const char* op;
    const char* file;  // under C:\Shows
    int status;
    // Compared through Holds, so a case lists only the fields it cares about.
    json expected;
  } cases[] = {
      {"read-show", "trip.rjv", 0,
       {{"ok", true},
        {"reports", json::array()},
        {"show", {{"Loop", true}, {"Volume", 0.25}, {"Filename", "trip.rjv"}}},
        {"items",
         {{{"Filename", "C:\\Shows\\sunset.rjv"}, {"FileStatus", 5}, {"SoundFileStatus", 1}, {"Duration", 3.5},
           {"Type", 3}},
          {{"Filename", "C:\\a.jpg"}, {"FileStatus", 2}, {"Type", 2}}}}}},
      {"read-show", "newer.rjv", 1, {{"ok", false}, {"reports", {"0xE8110006"}}, {"error", "0xE8110006"}}},
      {"read-show", "foreign.rjv", 0,
       {{"ok", true},
        {"reports", {"0xE8110004"}},
        {"items", {{{"Filename", "C:\\Shows\\slow.rjv"}, {"FileStatus", 5}, {"Type", 4}}}}}},
      {"read-show", "notes.rjv", 1, {{"ok", false}, {"items", json::array()}}},
      {"read-content", "sunset.rjv", 0, {{"loaded", true}, {"Red", 240}, {"Green", 120}, {"Blue", 40}, {"Speed", 1.25}}},
      {"read-content", "slow.rjv", 0, {{"loaded", true}, {"Red", 0}, {"Speed", 3.125}}},
      {"read-content", "blank.rjv", 1, {{"loaded", false}, {"Red", 0}}},
      {"read-write", "trip.rjv", 0, {{"ok", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.file);
    json request = Base(c.op);
    // Content is named by a different key from shows, so the key follows the operation.
    request[std::string(c.op) == "read-content" ? "content" : "show"] = std::string("C:\\Shows\\") + c.file;
    if (std::string(c.op) == "read-show") request["mode"] = "show";
    // This operation reads the container and saves it as a plain show at the target, which the
    // checks after the loop open.
    if (std::string(c.op) == "read-write") request["target"] = "C:\\Shows\\Mine\\trip.tlv";
    int status = -1;
    const json answer = Run(request, &status);
    EXPECT_EQ(status, c.status) << answer.dump();
    EXPECT_TRUE(Holds(answer, c.expected)) << answer.dump();
  }
  // The container show, written out as a plain show, names its items from its own folder.
  const std::string written = test::ReadBytes(c_ / "Shows" / "Mine" / "trip.tlv");
  // Seen from C:\Shows\Mine, C:\Shows\sunset.rjv is one step up and C:\a.jpg is two, so both names
  // had to be worked out anew for the new folder.
  EXPECT_NE(written.find("Filename=..\\sunset.rjv\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("Filename=..\\..\\a.jpg\r\n"), std::string::npos) << written;
}

// A player list read through the driver appends its files with the statuses InsertObject gives
// them: present 5, missing 2, no sound 1.
TEST_F(ShowDriverTest, PlayerListFilesHaveTheirStatuses) {
  // Player.dll, Two.dll and Shared.dll exist, each in one folder only, while Gone.dat is never
  // made and supplies the missing status.
  test::WriteBytes(c_ / "TELLARION" / "Player.dll", "x");
  test::WriteBytes(c_ / "TELLARION" / "Two.dll", "x");
  fs::create_directories(c_ / "WINDOWS" / "SYSTEM32");
  test::WriteBytes(c_ / "WINDOWS" / "SYSTEM32" / "Shared.dll", "x");
  const json present = {{"FileStatus", 5}, {"SoundFileStatus", 1}};
  const json missing = {{"FileStatus", 2}, {"SoundFileStatus", 1}};
  // Copies the shared statuses before adding the name, so present and missing can serve many
  // items.
  auto item = [](const char* file, const json& statuses) {
    json out = statuses;
    out["Filename"] = file;
    return out;
  };
  const struct {
    const char* name;
    // Names under [Tellarion files] belong to the program folder. Under [System files], Shared.dll
    // is found in the system folder, while Player.dll, absent there, is answered from the program
    // folder. Its second mention remains a second item, and the last line needs no line end.
    std::string list;
    json items;
  } cases[] = {
      {"a first line that is empty", "\r\n[Tellarion files]\r\nFilename=Player.dll\r\nFilename=Gone.dat\r\n",
       {item("C:\\TELLARION\\Player.dll", present), item("C:\\TELLARION\\Gone.dat", missing)}},
      {"several file lines",
       "[Tellarion files]\r\nFilename=Player.dll\r\nFilename=Two.dll\r\nFilename=Gone.dat\r\n[System files]\r\n"
       "Filename=Shared.dll\r\nFilename=Player.dll",
       {item("C:\\TELLARION\\Player.dll", present), item("C:\\TELLARION\\Two.dll", present),
        item("C:\\TELLARION\\Gone.dat", missing), item("C:\\WINDOWS\\SYSTEM32\\Shared.dll", present),
        item("C:\\TELLARION\\Player.dll", present)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteBytes(c_ / "TELLARION" / "T98Unstager.ini", c.list);
    json request = Base("read-show");
    request["show"] = "C:\\TELLARION\\T98Unstager.ini";
    request["mode"] = "player-list";
    int status = -1;
    const json answer = Run(request, &status);
    EXPECT_EQ(status, 0) << answer.dump();
    // The item lists must match in length too, so a line that is dropped or read twice fails.
    EXPECT_TRUE(Holds(answer, {{"ok", true}, {"items", c.items}})) << answer.dump();
  }
}

TEST_F(ShowDriverTest, BadRequestsAreRefusedClearly) {
  // This request bypasses Run, which can only send well-formed JSON.
  test::WriteBytes(folder_ / "bad.json", "{not json");
  std::string output;
  int status = norv::test::run_tool(
      {(norv::test::bin_dir() / "showdriver").string(), (folder_ / "bad.json").string()}, &output);
  // Status 2 marks a request that cannot be carried out at all; a readable request whose file
  // fails to load ends with 1.
  EXPECT_EQ(status, 2);
  // Starting from -1 keeps an unset status from passing as a result.
  int unknown = -1;
  Run(Base("dance"), &unknown);
  EXPECT_EQ(unknown, 2);
}

}  // namespace
}  // namespace tellarion
