// GetDateFormatA and GetTimeFormatA: format pictures of day, month, year, hour, minute, second
// and marker fields, written as United States English writes them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "win/errors.h"
#include "win/nls.h"

namespace {

constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kShortDate = "M/d/yyyy";
constexpr const char* kLongDate = "dddd, MMMM dd, yyyy";
constexpr const char* kTime = "h:mm:ss tt";

// A run of one field letter, or text written as it stands.
struct Token {
  char field = 0;  // 0: literal text
  int count = 0;
  std::string text;
};

// Cuts a picture into field runs and literal text; a character not listed in `fields` is literal.
// Neighbouring literals, quoted or not, merge into one token, which drop_field relies on to remove
// a whole separator at once. "h:mm tt" becomes h, ":", mm, " ", tt.
std::vector<Token> tokenize(std::string_view format, std::string_view fields) {
  std::vector<Token> tokens;
  const auto literal = [&](char c) {
    if (tokens.empty() || tokens.back().field != 0) tokens.push_back({});
    tokens.back().text += c;
  };
  for (std::size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (c == '\'') {
      // Quoted text; two quotes in a row stand for one.
      for (++i; i < format.size(); ++i) {
        if (format[i] != '\'') {
          literal(format[i]);
        } else if (i + 1 < format.size() && format[i + 1] == '\'') {
          literal('\'');
          ++i;
        } else {
          ++i;
          break;
        }
      }
      continue;
    }
    if (fields.find(c) == std::string_view::npos) {
      literal(c);
      ++i;
      continue;
    }
    Token token{c, 0, {}};
    while (i < format.size() && format[i] == c) {
      ++token.count;
      ++i;
    }
    tokens.push_back(token);
  }
  return tokens;
}

// Leaves out the fields of `field` with the text just before each (its separator).
void drop_field(std::vector<Token>& tokens, char field) {
  // After an erase the next token has moved into place i, so i is not advanced; when the separator
  // goes too, i steps back with it. Dropping 'm' from h ":" mm ":" ss leaves h ":" ss, and
  // dropping 's' after that leaves h alone.
  for (std::size_t i = 0; i < tokens.size();) {
    if (tokens[i].field != field) {
      ++i;
      continue;
    }
    tokens.erase(tokens.begin() + std::ptrdiff_t(i));
    if (i > 0 && tokens[i - 1].field == 0) {
      tokens.erase(tokens.begin() + std::ptrdiff_t(i - 1));
      --i;
    }
  }
}

// The width is a minimum, padded with zeros: 5 at width 2 gives "05", while 12 at width 1 still
// gives "12".
std::string number(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table directly.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// 0 for Sunday (Sakamoto's rule).
int day_of_week(int year, int month, int day) {
  static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the year before, so that the leap day falls at the end
  // of the counted year. For 1 January 2000 the sum is 1999 + 499 - 19 + 4 + 0 + 1 = 2484, and
  // 2484 % 7 is 6, a Saturday.
  if (month < 3) --year;
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

bool valid_date(const SYSTEMTIME& t) {
  // The month is tested before days_in_month runs, which keeps its table index in range.
  // wDayOfWeek is not looked at, because date_field works the weekday out from the date.
  return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= days_in_month(t.wYear, t.wMonth);
}

bool valid_time(const SYSTEMTIME& t) {
  return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

// The short form is the first three letters; every name in both tables has at least three.
std::string abbreviated(const char* name, bool short_form) {
  return short_form ? std::string(name, 3) : std::string(name);
}

// One or two letters give a number, three the short name and four or more the full name. The date
// must have passed valid_date, since the month indexes a table.
std::string date_field(const Token& token, const SYSTEMTIME& t) {
  switch (token.field) {
    case 'd':
      if (token.count <= 2) return number(t.wDay, token.count);
      return abbreviated(kDayNames[day_of_week(t.wYear, t.wMonth, t.wDay)], token.count == 3);
    case 'M':
      if (token.count <= 2) return number(t.wMonth, token.count);
      return abbreviated(kMonthNames[t.wMonth - 1], token.count == 3);
    case 'y':
      // For 2005, "y" gives "5", "yy" gives "05" and any longer run gives "2005".
      if (token.count == 1) return std::to_string(t.wYear % 100);
      if (token.count == 2) return number(t.wYear % 100, 2);
      return std::to_string(t.wYear);
    case 'g': return "A.D.";
    default: return token.text;
  }
}

std::string time_field(const Token& token, const SYSTEMTIME& t) {
  const int width = token.count >= 2 ? 2 : 1;
  switch (token.field) {
    // Hours 0 and 12 both show as 12 on the twelve-hour clock, and 13 shows as 1.
    case 'h': return number(t.wHour % 12 == 0 ? 12 : t.wHour % 12, width);
    case 'H': return number(t.wHour, width);
    case 'm': return number(t.wMinute, width);
    case 's': return number(t.wSecond, width);
    // A single 't' gives only the first letter, "A" or "P".
    case 't': return std::string(t.wHour < 12 ? "AM" : "PM").substr(0, token.count >= 2 ? 2 : 1);
    default: return token.text;
  }
}

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

int hand_out(const std::string& text, LPSTR out, int size) {
  // The count includes the terminating null, both in the answer to a length query and in the check
  // against size.
  const int needed = int(text.size() + 1);
  if (size == 0) return needed;
  if (needed > size) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out, text.c_str(), text.size() + 1);
  return needed;
}

// A null time means the current local time. Callers validate the result either way.
SYSTEMTIME time_or_now(const SYSTEMTIME* given) {
  if (given) return *given;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now;
}

}  // namespace

int GetDateFormatA(LCID, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR text, int size) {
  if (size < 0 || (size > 0 && text == nullptr)) return fail(ERROR_INVALID_PARAMETER);
  constexpr DWORD kKnown = DATE_SHORTDATE | DATE_LONGDATE | LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP;
  const DWORD style = flags & (DATE_SHORTDATE | DATE_LONGDATE);
  // A style flag chooses a built-in picture, so it cannot be combined with the other style or with
  // a picture of the caller's own.
  if ((flags & ~kKnown) != 0 || style == (DATE_SHORTDATE | DATE_LONGDATE) ||
      (format != nullptr && (flags & (kKnown & ~LOCALE_USE_CP_ACP)) != 0))
    return fail(ERROR_INVALID_FLAGS);
  const SYSTEMTIME t = time_or_now(date);
  if (!valid_date(t)) return fail(ERROR_INVALID_PARAMETER);
  // Without a picture or a style flag the short date is used.
  const char* picture = format != nullptr ? format : style == DATE_LONGDATE ? kLongDate : kShortDate;
  std::string out;
  for (const Token& token : tokenize(picture, "dMyg")) out += date_field(token, t);
  return hand_out(out, text, size);
}

int GetTimeFormatA(LCID, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR text, int size) {
  if (size < 0 || (size > 0 && text == nullptr)) return fail(ERROR_INVALID_PARAMETER);
  constexpr DWORD kKnown = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT |
                           LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP;
  // Unlike the date styles, the TIME_ flags are allowed together with a caller's picture, because
  // they edit the tokens after the picture has been split.
  if ((flags & ~kKnown) != 0 || (format != nullptr && (flags & LOCALE_NOUSEROVERRIDE) != 0))
    return fail(ERROR_INVALID_FLAGS);
  const SYSTEMTIME t = time_or_now(time);
  if (!valid_time(t)) return fail(ERROR_INVALID_PARAMETER);
  std::vector<Token> tokens = tokenize(format != nullptr ? format : kTime, "hHmst");
  // Leaving out the minutes leaves out the seconds as well, so "h:mm:ss tt" becomes "h tt".
  if (flags & TIME_NOMINUTESORSECONDS) drop_field(tokens, 'm');
  if (flags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS)) drop_field(tokens, 's');
  if (flags & TIME_NOTIMEMARKER) drop_field(tokens, 't');
  // Only the hour field changes. The marker stays unless TIME_NOTIMEMARKER is given too, so the
  // built-in picture can yield "13:05:09 PM".
  if (flags & TIME_FORCE24HOURFORMAT)
    for (Token& token : tokens)
      if (token.field == 'h') token.field = 'H';
  std::string out;
  for (const Token& token : tokens) out += time_field(token, t);
  return hand_out(out, text, size);
}
