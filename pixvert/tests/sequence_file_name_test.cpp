/*
 * Checks how a file name is split into a prefix, a frame number and a suffix, and when two names
 * count as one sequence. Names go through parse(), which fixes drive and folder, so only name and
 * extension vary. The first test looks at the parsed fields, the second hands two parsed names and
 * a set of options to same_sequence().
 */
#include <gtest/gtest.h>

#include "pixvert/core/utility/sequence_file_name.h"

namespace {

using pixvert::SequenceFileName;

SequenceFileName parse(const char* name, const char* extension) {
  return SequenceFileName::from_parts("C:", "\\shots\\", name, extension);
}

TEST(SequenceFileName, Numbers) {
  // Digit positions count from 0 and include the decimal point: "shot12.5" spans 4 to 7. Later
  // points are dropped, so "a1.2.3" reads as 1.23, while an underscore ends the number.
  struct Case {
    const char* name;
    bool hasNumber;
    double number;
    int first, last;
  } cases[] = {
      {"shot12.5", true, 12.5, 4, 7}, {"shot12_5", true, 12, 4, 5}, {"frame001", true, 1, 5, 7},
      {"photo", false, 0, -1, -1},    {"a1.2.3", true, 1.23, 1, 5}, {"x9y", true, 9, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SequenceFileName parsed = parse(c.name, ".tga");
    EXPECT_EQ(parsed.hasNumber, c.hasNumber);
    EXPECT_DOUBLE_EQ(parsed.number, c.number);
    EXPECT_EQ(parsed.firstDigit, c.first);
    EXPECT_EQ(parsed.lastDigit, c.last);
    EXPECT_EQ(parsed.extension, "TGA");
  }
  // The path keeps the extension's case, unlike the upper-case extension field.
  EXPECT_EQ(parse("a01", ".bmp").full_path(), "C:\\shots\\a01.bmp");
}

TEST(SequenceFileName, SameSequenceRules) {
  SequenceOptions defaults{28, 1, 1, 0, 1, 1, 0};
  SequenceOptions suffixLength = defaults;
  suffixLength.compareSuffixLength = 1;
  SequenceOptions anyExtension = defaults;
  anyExtension.compareExtensions = 0;
  struct Case {
    const char *reference, *referenceExt, *candidate, *candidateExt;
    const SequenceOptions* options;
    bool same;
  } cases[] = {
      {"a02", ".bmp", "a10", ".bmp", &defaults, true},
      {"a02", ".bmp", "A01", ".BMP", &defaults, true},  // prefix ignores case
      {"a02", ".bmp", "b01", ".bmp", &defaults, false},
      {"a02", ".bmp", "a02", ".jpg", &defaults, false},
      {"a02", ".bmp", "a02", ".jpg", &anyExtension, true},
      {"x9y", ".tga", "x10y", ".tga", &suffixLength, true},
      {"x9y", ".tga", "x10yz", ".tga", &suffixLength, false},
      {"x9y", ".tga", "x10Y", ".tga", &suffixLength, true},  // suffix ignores case
      {"x9y", ".tga", "x10z", ".tga", &suffixLength, false},
      {"ab1", ".tga", "a12", ".tga", &defaults, false},     // first digit elsewhere
  };
  // The numbers may differ in length, as in x9y and x10y, but must start at the same position: ab1
  // starts at 2 and a12 at 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reference << c.referenceExt << " vs " << c.candidate << c.candidateExt);
    EXPECT_EQ(pixvert::same_sequence(parse(c.reference, c.referenceExt),
                                     parse(c.candidate, c.candidateExt), *c.options),
              c.same);
  }
}

}  // namespace
