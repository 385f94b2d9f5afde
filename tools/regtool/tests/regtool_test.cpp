// regtool: the text form (parse and format), and the tool's commands against the registry.
#include <gtest/gtest.h>

#include <fstream>

#include "norv/test_support.h"
#include "reg_text.h"

namespace {

using norv::regtool::Operation;

std::string regtool() { return (norv::test::bin_dir() / "regtool").string(); }

// A wrong exit status is recorded without stopping the test, and the output is returned either
// way. args must hold at least the command, which the failure message prints.
std::string run(const std::vector<std::string>& args, int expected_status = 0) {
  std::vector<std::string> argv{regtool()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output;
  EXPECT_EQ(norv::test::run_tool(argv, &output), expected_status) << args[0];
  return output;
}

std::string write_file(const std::string& name, const std::string& text) {
  auto file = norv::test::fresh_dir("files") / name;
  // Binary mode keeps "\r\n" and "\n" as written. The temporary stream closes at the end of the
  // statement, so the file is complete before its path is returned.
  std::ofstream(file, std::ios::binary) << text;
  return file.string();
}

TEST(RegText, ValuesFormatToTextThatParsesBackToTheSameBytes) {
  // The rows cover the readable forms and the cases that must fall back to hex, such as a two-byte
  // REG_DWORD, for which dword: would change the size.
  struct Case {
    norv::regtool::Value value;
    const char* line;
  } cases[] = {
      {{"", REG_SZ, {'C', ':', '\\', 'x', 0}}, R"(@="C:\\x")"},
      {{"Quote \"q\"", REG_SZ, {'a', 0}}, R"("Quote \"q\""="a")"},
      {{"n", REG_DWORD, {0x0a, 0, 0, 0x80}}, R"("n"=dword:8000000a)"},
      {{"b", REG_BINARY, {0x00, 0xff, 0x10}}, R"("b"=hex:00,ff,10)"},
      {{"e", REG_EXPAND_SZ, {'%', 'A', '%', 0}}, R"("e"=hex(2):25,41,25,00)"},
      {{"m", REG_MULTI_SZ, {'a', 0, 'b', 0, 0}}, R"("m"=hex(7):61,00,62,00,00)"},
      {{"raw", REG_SZ, {'n', 'o', 'n', 'u', 'l'}}, R"("raw"=hex(1):6e,6f,6e,75,6c)"},  // no terminator: kept exact
      {{"short", REG_DWORD, {1, 2}}, R"("short"=hex(4):01,02)"},
      {{"empty", REG_BINARY, {}}, R"("empty"=hex:)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(norv::regtool::format_value(c.value), c.line);
    std::vector<Operation> ops;
    norv::regtool::ParseError error;
    // A value line needs a key before it, so each is parsed under a small key line. That makes
    // ops[0] the key's creation and ops[1] the value.
    ASSERT_TRUE(norv::regtool::parse_reg_text(std::string("[HKCU\\K]\n") + c.line + "\n", ops, error))
        << c.line << ": " << error.message;
    // Must stop the test on failure, since the checks below index ops[1].
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1].value.name, c.value.name) << c.line;
    EXPECT_EQ(ops[1].value.type, c.value.type) << c.line;
    EXPECT_EQ(ops[1].value.data, c.value.data) << c.line;
  }
}

TEST(RegText, BadLinesNameTheirLine) {
  // Most rows break one rule of the parser. The dword has nine digits, and hex:1,2 has one digit
  // per byte. In "v="x" the name ends at the second quote, so an x stands where '=' is expected.
  // [-HKCU] asks to delete a root key.
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"REGEDIT4\n\n\"v\"=\"x\"\n", 3},        // a value before any key
      {"[HKEY_NOWHERE\\x]\n", 1},              // unknown root
      {"[HKCU\\x]\n\"v\"=dword:123456789\n", 2},
      {"[HKCU\\x]\n\"v\"=hex:1,2\n", 2},
      {"[HKCU\\x]\n\"v=\"x\"\n", 2},
      {"[HKCU\\x]\n\"v\"=\"x\n", 2},
      {"[HKCU\\x\n", 1},
      {"[-HKCU]\n", 1},
      {"[HKCU\\x]\n\"a\"=hex:01,\\\n  zz\n", 2},  // a continued line counts from its start
  };
  for (const auto& c : cases) {
    std::vector<Operation> ops;
    norv::regtool::ParseError error;
    EXPECT_FALSE(norv::regtool::parse_reg_text(c.text, ops, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_FALSE(error.message.empty());
  }
}

TEST(Regtool, SetDumpAndDelete) {
  run({"set", "HKCU\\Software\\Norv", "@", "sz", "default text"});
  // The long root name must reach the same key as HKCU in the other calls.
  run({"set", "HKEY_CURRENT_USER\\Software\\Norv", "Count", "dword", "0x20"});
  run({"set", "HKCU\\Software\\Norv", "Bytes", "binary", "01,02,ff"});
  run({"set", "HKCU\\Software\\Norv", "List", "multi_sz", "one", "two"});
  run({"set", "HKCU\\Software\\Norv\\Child", "Path", "expand_sz", "%TEMP%"});
  // The key line repeats the path as given to dump. The values are expected in name order, not in
  // the order they were set: Bytes comes before Count. 0x20 is printed as 00000020, and the subkey
  // follows as its own block.
  EXPECT_EQ(run({"dump", "HKEY_CURRENT_USER\\Software\\Norv"}),
            "REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Software\\Norv]\n"
            "@=\"default text\"\n"
            "\"Bytes\"=hex:01,02,ff\n"
            "\"Count\"=dword:00000020\n"
            "\"List\"=hex(7):6f,6e,65,00,74,77,6f,00,00\n\n"
            "[HKEY_CURRENT_USER\\Software\\Norv\\Child]\n"
            "\"Path\"=hex(2):25,54,45,4d,50,25,00\n\n");
  run({"delete", "HKCU\\Software\\Norv", "Count"});
  run({"delete", "HKCU\\Software\\Norv"});  // with its subkey
  // Opening a deleted key fails with the registry's status, so the exit is 2. The last two calls
  // are wrong arguments and exit with 1.
  run({"dump", "HKCU\\Software\\Norv"}, 2);
  run({"delete", "HKCU\\Software\\Norv"}, 2);  // gone
  run({"set", "HKCU\\x", "v", "dword", "12z"}, 1);
  run({"frobnicate"}, 1);
}

// The file mixes CRLF line ends, a comment, a continued hex line, a value set and then deleted,
// and a key deleted together with its subkey.
TEST(Regtool, LoadAppliesAFileAndDumpLoadsBackTheSame) {
  std::string file = write_file("keys.reg",
                                "REGEDIT4\r\n"
                                "; a comment\r\n"
                                "[HKEY_CLASSES_ROOT\\CLSID\\{C5006001-AB3B-11CE-8468-0000B468276B}\\InprocServer32]\r\n"
                                "@=\"C:\\\\opt\\\\norv\\\\pixvert2.so\"\r\n"
                                "\"ThreadingModel\"=\"Both\"\r\n"
                                "\"Stale\"=\"x\"\r\n"
                                "\"Stale\"=-\r\n"
                                "\r\n"
                                "[HKEY_LOCAL_MACHINE\\Software\\Norv\\Pixvert\\File Formats]\r\n"
                                "\"Mask\"=hex:01,02,\\\r\n"
                                "  03,04\r\n"
                                "[HKEY_LOCAL_MACHINE\\Software\\Gone\\Deep]\r\n"
                                "[-HKEY_LOCAL_MACHINE\\Software\\Gone]\r\n");
  run({"load", file});
  std::string first = run({"dump"});
  // The blank line straight after ThreadingModel shows that no third value is left in the key.
  EXPECT_NE(first.find("@=\"C:\\\\opt\\\\norv\\\\pixvert2.so\"\n\"ThreadingModel\"=\"Both\"\n\n"), std::string::npos)
      << first;
  // The two physical lines of Mask come back joined, without the indentation.
  EXPECT_NE(first.find("\"Mask\"=hex:01,02,03,04\n"), std::string::npos) << first;
  EXPECT_EQ(first.find("Stale"), std::string::npos);
  // Creating Gone\Deep also creates Gone, and deleting Gone has to remove both.
  EXPECT_EQ(first.find("Gone"), std::string::npos);
  // The dump is itself a key file: loading it after deleting everything gives the same dump.
  std::string saved = write_file("saved.reg", first);
  // Clears what the first load created, so that the second dump shows what the saved file
  // restores.
  run({"delete", "HKCR\\CLSID"});
  run({"delete", "HKLM\\Software"});
  run({"load", saved});
  // Compares the whole text, so a lost value, a changed type or a different order would show.
  EXPECT_EQ(run({"dump"}), first);
}

TEST(Regtool, BadFileAppliesNothing) {
  // The first two lines are valid and the third has no known data form. Applying line by line
  // would leave HKCU\First behind.
  std::string file = write_file("bad.reg", "[HKCU\\First]\n\"v\"=\"1\"\n\"w\"=what\n");
  run({"load", file}, 2);
  run({"dump", "HKCU\\First"}, 2);  // never created
  // A file that cannot be opened exits with 2, like one that cannot be parsed.
  run({"load", "/nonexistent/file.reg"}, 2);
}

}  // namespace
