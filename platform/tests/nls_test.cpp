// Code pages to UTF-16 and back, and dates and times as text.
#include <gtest/gtest.h>

#include <string>

#include "win/errors.h"
#include "win/nls.h"

namespace {

// Converts text between code pages and UTF-16 and formats dates and times, comparing results,
// lengths and last errors with tables of cases. to_wide calls MultiByteToWideChar twice, first for
// the size and then to fill a buffer of that size, and returns a marker text if the two disagree.
// When the first call fails the second is skipped, so the error handed back is the first one's.
// The date and time tests build their input with moment, and an empty expected text there marks a
// row that must fail.
std::u16string to_wide(UINT code_page, DWORD flags, const std::string& text, int bytes, DWORD* error) {
  SetLastError(0);
  const int needed = MultiByteToWideChar(code_page, flags, text.c_str(), bytes, nullptr, 0);
  // After a failed size query the string still gets one element, and the resize below cuts it to
  // empty.
  std::u16string wide(std::size_t(needed > 0 ? needed : 1), u'\0');
  const int written = needed > 0 ? MultiByteToWideChar(code_page, flags, text.c_str(), bytes, wide.data(), needed) : 0;
  *error = GetLastError();
  if (written != needed) return u"<sizes differ>";
  wide.resize(std::size_t(written));
  return wide;
}

TEST(CodePages, TextToUtf16) {
  struct Case {
    const char* name;
    UINT code_page;
    DWORD flags;
    std::string text;
    int bytes;
    std::u16string wide;
    DWORD error;
  };
  // A byte count of -1 takes in the terminator: "Café €" is 6 units and the null makes 7. The ANSI
  // page reads valid UTF-8 as such and other text as 1252, so a lone E9 is é and 80 is €. Asked
  // for by number, 1252 keeps C3 A9 as two characters.
  const Case cases[] = {
      {"ANSI, UTF-8 text", CP_ACP, 0, "Caf\xC3\xA9 \xE2\x82\xAC", -1, std::u16string(u"Caf\u00E9 \u20AC\0", 7), 0},
      {"ANSI, a Latin 1 byte", CP_ACP, MB_PRECOMPOSED, "Caf\xE9 \x80", 6, u"Caf\u00E9 \u20AC", 0},
      {"ANSI, outside the basic plane", CP_ACP, 0, "\xF0\x9F\x98\x80", 4, u"\U0001F600", 0},
      {"OEM is the same", CP_OEMCP, 0, "a\xE9", 2, u"a\u00E9", 0},
      {"UTF-8", CP_UTF8, 0, "\xC3\xA9t\xC3\xA9", 5, u"\u00E9t\u00E9", 0},
      {"UTF-8, a bad byte replaced", CP_UTF8, 0, "a\xFF", 2, u"a\uFFFD", 0},
      {"UTF-8, a bad byte refused", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, u"", ERROR_NO_UNICODE_TRANSLATION},
      {"UTF-8, a flag it takes not", CP_UTF8, MB_PRECOMPOSED, "a", 1, u"", ERROR_INVALID_FLAGS},
      {"1252", 1252, 0, "\x80\x9F\xE9\xC3\xA9", 5, u"\u20AC\u0178\u00E9\u00C3\u00A9", 0},
      {"an unknown code page", 932, 0, "a", 1, u"", ERROR_INVALID_PARAMETER},
      {"no bytes", CP_ACP, 0, "a", 0, u"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    DWORD error = 0;
    const std::u16string wide = to_wide(c.code_page, c.flags, c.text, c.bytes, &error);
    if (c.error == 0) {
      EXPECT_EQ(wide, c.wide) << c.name;
    } else {
      EXPECT_EQ(error, c.error) << c.name;
    }
  }
  char16_t small[2];
  // Three characters do not fit in two units. The call returns 0 with an error, not a count of
  // what did fit.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, small, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(CodePages, Utf16ToText) {
  struct Case {
    const char* name;
    UINT code_page;
    std::u16string wide;
    int count;
    std::string text;
    BOOL used_default;
  };
  // With -1 the terminator counts: 3 + 2 + 1 + 3 bytes and the null make 10. A lone surrogate
  // becomes U+FFFD, the bytes EF BF BD. A surrogate pair that 1252 lacks gives one "?" for its two
  // units, not two.
  const Case cases[] = {
      {"ANSI is UTF-8", CP_ACP, u"Caf\u00E9 \u20AC", -1, std::string("Caf\xC3\xA9 \xE2\x82\xAC\0", 10), FALSE},
      {"a pair", CP_UTF8, u"\U0001F600", 2, "\xF0\x9F\x98\x80", FALSE},
      {"a lone surrogate", CP_UTF8, u"a\xD800", 2, "a\xEF\xBF\xBD", FALSE},
      {"1252", 1252, u"\u20AC\u00E9", 2, "\x80\xE9", FALSE},
      {"1252 lacks it", 1252, u"a\u4E00b", 3, "a?b", TRUE},
      {"1252 lacks a pair: one mark", 1252, u"\U0001F600!", 3, "?!", TRUE},
  };
  for (const Case& c : cases) {
    char text[32] = {};
    // 2 is neither TRUE nor FALSE, so a call that leaves the flag unwritten is noticed.
    BOOL used = 2;
    const bool utf8 = c.code_page == CP_UTF8;
    // CP_UTF8 takes neither a default character nor this flag, so null is passed for it. CP_ACP
    // also writes UTF-8 here, yet accepts the flag and must report FALSE.
    const int written = WideCharToMultiByte(c.code_page, 0, c.wide.c_str(), c.count, text, sizeof text, nullptr,
                                            utf8 ? nullptr : &used);
    EXPECT_EQ(std::string(text, std::size_t(written > 0 ? written : 0)), c.text) << c.name;
    if (!utf8) {
      EXPECT_EQ(used, c.used_default) << c.name;
    }
  }
  char text[8];
  BOOL used = FALSE;
  // The caller's own default character takes the place of the "?" seen in the table.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u4E00", 1, text, sizeof text, "#", &used), 1);
  EXPECT_EQ(text[0], '#');
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, text, sizeof text, "#", nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A size of 0 asks for the length alone. The count of 3 leaves out the terminator, so the answer
  // is 3, and the 2 bytes offered next are too few.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 3, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 3, text, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// Checks nothing, so rows can hold impossible moments such as February 29, 2001 or hour 24. The
// milliseconds stay 0.
SYSTEMTIME moment(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wDayOfWeek = 6;  // not read: the day of the week follows from the date
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

TEST(DateFormats, UnitedStatesForms) {
  const SYSTEMTIME wednesday = moment(2000, 3, 1, 0, 5, 9);
  struct Case {
    DWORD flags;
    const char* format;
    SYSTEMTIME date;
    std::string expected;  // empty: fails with `error`
    DWORD error;
  };
  // Text in single quotes is copied, and a doubled quote inside it stands for one: 'it''s' gives
  // it's. Letters that are no date codes, such as h and m, pass through. The year 2000 as yy is
  // 00, and 2009 as y is 9. A format may not be combined with a form flag, nor the short form with
  // the long.
  const Case cases[] = {
      {0, nullptr, wednesday, "3/1/2000", 0},
      {DATE_SHORTDATE, nullptr, moment(1999, 12, 31, 0, 0, 0), "12/31/1999", 0},
      {DATE_LONGDATE, nullptr, wednesday, "Wednesday, March 01, 2000", 0},
      {0, "ddd', 'd MMM yy", wednesday, "Wed, 1 Mar 00", 0},
      {0, "dd/MM/yyyy gg 'it''s' h:m", wednesday, "01/03/2000 A.D. it's h:m", 0},
      {0, "y", moment(2009, 1, 1, 0, 0, 0), "9", 0},
      {0, nullptr, moment(2001, 2, 29, 0, 0, 0), "", ERROR_INVALID_PARAMETER},
      {0, nullptr, moment(2000, 13, 1, 0, 0, 0), "", ERROR_INVALID_PARAMETER},
      {DATE_SHORTDATE | DATE_LONGDATE, nullptr, wednesday, "", ERROR_INVALID_FLAGS},
      {DATE_SHORTDATE, "d", wednesday, "", ERROR_INVALID_FLAGS},
  };
  for (const Case& c : cases) {
    char text[64] = {};
    SetLastError(0);
    const int written = GetDateFormatA(LOCALE_SYSTEM_DEFAULT, c.flags, &c.date, c.format, text, sizeof text);
    if (c.expected.empty()) {
      EXPECT_EQ(written, 0) << (c.format ? c.format : "");
      EXPECT_EQ(GetLastError(), c.error) << (c.format ? c.format : "");
    } else {
      EXPECT_EQ(std::string(text), c.expected) << (c.format ? c.format : "");
      // The count includes the terminator: "3/1/2000" has 8 characters and returns 9.
      EXPECT_EQ(written, int(c.expected.size() + 1));
    }
  }
  const SYSTEMTIME date = moment(2000, 3, 1, 0, 0, 0);
  // A size of 0 asks for the room needed: "Wednesday, March 01, 2000" is 25 characters and a
  // terminator.
  EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &date, nullptr, nullptr, 0), 26);
  char small[4];
  EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &date, nullptr, small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char today[32];
  // A null date means today. The shortest short date, such as 1/1/2000, already needs 9 with its
  // terminator.
  EXPECT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, today, sizeof today), 8);
}

TEST(TimeFormats, UnitedStatesForms) {
  struct Case {
    DWORD flags;
    const char* format;
    SYSTEMTIME time;
    std::string expected;
    DWORD error;
  };
  // Hours 0 and 12 both show as 12 on the 12-hour clock, so 0:05:09 is 12:05:09 AM. Parts are left
  // out and not rounded: 13:45:30 without seconds is 1:45 PM. This holds for a given format too,
  // where the separator before the seconds goes with them. A single t gives one letter of the AM
  // or PM mark.
  const Case cases[] = {
      {0, nullptr, moment(2000, 1, 1, 0, 5, 9), "12:05:09 AM", 0},
      {0, nullptr, moment(2000, 1, 1, 13, 45, 0), "1:45:00 PM", 0},
      {TIME_NOSECONDS, nullptr, moment(2000, 1, 1, 13, 45, 30), "1:45 PM", 0},
      {TIME_NOMINUTESORSECONDS, nullptr, moment(2000, 1, 1, 9, 45, 30), "9 AM", 0},
      {TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, nullptr, moment(2000, 1, 1, 13, 5, 0), "13:05:00", 0},
      {0, "HH'h'mm t", moment(2000, 1, 1, 7, 3, 0), "07h03 A", 0},
      {TIME_NOSECONDS, "hh:mm:ss tt", moment(2000, 1, 1, 12, 0, 0), "12:00 PM", 0},
      {0, nullptr, moment(2000, 1, 1, 24, 0, 0), "", ERROR_INVALID_PARAMETER},
      {0x100, nullptr, moment(2000, 1, 1, 1, 0, 0), "", ERROR_INVALID_FLAGS},
  };
  for (const Case& c : cases) {
    char text[64] = {};
    SetLastError(0);
    const int written = GetTimeFormatA(LOCALE_SYSTEM_DEFAULT, c.flags, &c.time, c.format, text, sizeof text);
    if (c.expected.empty()) {
      EXPECT_EQ(written, 0) << c.flags;
      EXPECT_EQ(GetLastError(), c.error) << c.flags;
    } else {
      EXPECT_EQ(std::string(text), c.expected) << c.flags << " " << (c.format ? c.format : "");
    }
  }
}

}  // namespace
