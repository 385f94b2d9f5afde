// The INF reader's section and [Strings] look-ups: names match without case, a section written
// twice is one, the first line of a string key counts, and the work stays in proportion to the
// text however many sections it has.
#include <gtest/gtest.h>

#include <string>

#include "setupapi/inf_file.h"

namespace norv::platform::setupapi {
namespace {

std::optional<InfFile> Parse(const std::string& text) {
  InfError error;
  auto file = InfFile::parse(text, error);
  EXPECT_TRUE(file.has_value()) << "error " << error.code << " at line " << error.line;
  return file;
}

TEST(InfFile, SectionsAndStringsMatchWithoutCaseAndTheFirstStringCounts) {
  const auto file = Parse(
      "[Strings]\nName = first\nother = x\n[Version]\nSignature=\"$Chicago$\"\n"
      "[STRINGS]\nNAME = second\nLate = y\n[strings]\nlate = z\n[A.b]\nk=1\n");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->sections().size(), 3u);
  EXPECT_EQ(file->sections()[0].name, "Strings");  // named as first written
  EXPECT_EQ(file->sections()[0].lines.size(), 5u);
  const struct {
    const char* name;
    int index;
  } sections[] = {{"strings", 0}, {"STRINGS", 0}, {"version", 1}, {"a.B", 2}, {"A.b ", -1}, {"Strings2", -1}};
  for (const auto& c : sections) EXPECT_EQ(file->find_section(c.name), c.index) << c.name;
  EXPECT_EQ(file->signature(), "$Chicago$");
  const struct {
    const char* raw;
    const char* expected;
  } strings[] = {{"%name%", "first"}, {"%NAME%/%Other%", "first/x"}, {"%late%", "y"}, {"%missing%", "%missing%"}};
  for (const auto& c : strings) EXPECT_EQ(file->substitute(c.raw, nullptr), c.expected) << c.raw;
}

// 100,000 one-line sections and as many strings, each section and string then looked up by a
// name of another case: the names compared stay a few per section, line and look-up (a search
// through the sections read so far compares about five billion).
TEST(InfFile, ManySectionsAndStringsAreFoundWithAFewComparisonsEach) {
  constexpr int kSections = 100000;
  std::string text = "[Strings]\n";
  for (int i = 0; i < kSections; ++i) text += "Str" + std::to_string(i) + " = value" + std::to_string(i) + "\n";
  for (int i = 0; i < kSections; ++i) text += "[Section" + std::to_string(i) + "]\nkey = %str" + std::to_string(i) + "%\n";
  const std::size_t before = inf_name_comparisons();
  const auto file = Parse(text);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->sections().size(), std::size_t(kSections) + 1);
  for (int i = 0; i < kSections; i += 7) {
    const int index = file->find_section("SECTION" + std::to_string(i));
    ASSERT_EQ(index, i + 1);
    const InfLine& line = file->sections()[std::size_t(index)].lines.at(0);
    ASSERT_EQ(file->substitute(line.fields.at(0), nullptr), "value" + std::to_string(i));
  }
  const std::size_t lookups = 2 * std::size_t(kSections) + 2 * (kSections / 7 + 1);
  EXPECT_LE(inf_name_comparisons() - before, 4 * lookups);
}

}  // namespace
}  // namespace norv::platform::setupapi
