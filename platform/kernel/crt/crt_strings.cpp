// String and number calls of the runtime library, and wsprintfA.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "win/crt.h"
#include "norv/utf16.h"

namespace {

constexpr std::size_t kWsprintfLimit = 1024;

// The cast matters for bytes above 127: as a negative char they would be outside what tolower
// accepts.
int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// Writes the digits in lower case and returns `buffer`, which must have room for them, a sign and
// the terminator. A radix outside 2 to 36 gives an empty string.
char* unsigned_to_text(unsigned long long value, char* buffer, int radix, bool negative) {
  if (buffer == nullptr) return nullptr;
  if (radix < 2 || radix > 36) {
    buffer[0] = '\0';
    return buffer;
  }
  // Enough for the longest case, a 64-bit value in radix 2.
  char digits[72];
  int count = 0;
  // Digits come out lowest first and are copied back in reverse: 26 in radix 16 yields 'a', then
  // '1', and reads "1a". Testing at the end of the loop makes 0 give "0" and not an empty string.
  do {
    int digit = int(value % unsigned(radix));
    digits[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
    value /= unsigned(radix);
  } while (value != 0);
  char* out = buffer;
  if (negative) *out++ = '-';
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
  return buffer;
}

// `limit` counts bytes of the converted UTF-8, not UTF-16 units; a negative one means no limit.
// `text` must end in a zero unit even when a limit is given.
void append_utf16(std::string& out, const char16_t* text, int limit) {
  if (text == nullptr) {
    out += "(null)";
    return;
  }
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  std::string converted = norv::platform::utf8_from_utf16(std::u16string_view(text, length));
  if (limit >= 0 && converted.size() > std::size_t(limit)) converted.resize(std::size_t(limit));
  out += converted;
}

}  // namespace

int _stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int difference = lower(*a) - lower(*b);
    // Testing `a` alone is enough: with no difference, `b` ends at the same place.
    if (difference != 0 || *a == '\0') return difference;
  }
}

// Stops at the first difference, at the common end or after `count` characters; a count of 0
// compares equal.
int _strnicmp(const char* a, const char* b, std::size_t count) {
  for (; count > 0; --count, ++a, ++b) {
    int difference = lower(*a) - lower(*b);
    if (difference != 0 || *a == '\0') return difference;
  }
  return 0;
}

char* _strlwr(char* text) {
  for (char* c = text; c && *c; ++c) *c = char(lower(*c));
  return text;
}

char* _strupr(char* text) {
  for (char* c = text; c && *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
  return text;
}

// Formats with %g, then reshapes the text: the mantissa gets a decimal point and the exponent at
// least three digits. With 5 digits, 100 gives "100." and 1e20 gives "1.e+020". `buffer` has no
// size to check against, so the caller must make it large enough.
char* _gcvt(double value, int digits, char* buffer) {
  if (buffer == nullptr) return nullptr;
  if (digits < 1) digits = 1;
  char text[128];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  std::string result = text;
  auto exponent = result.find('e');
  std::string mantissa = result.substr(0, exponent);
  std::string tail = exponent == std::string::npos ? std::string() : result.substr(exponent);
  // "inf" and "nan" hold no digit and so get no point.
  if (mantissa.find('.') == std::string::npos && mantissa.find_first_of("0123456789") != std::string::npos)
    mantissa += '.';
  if (!tail.empty()) {
    // "e+20" -> "e+020"
    std::string sign = tail.substr(1, 1);
    // The first two characters of the tail are 'e' and the sign, which %g prints on each exponent;
    // the rest is the number to pad.
    std::string number = tail.substr(2);
    while (number.size() < 3) number.insert(number.begin(), '0');
    tail = "e" + sign + number;
  }
  result = mantissa + tail;
  std::memcpy(buffer, result.c_str(), result.size() + 1);
  return buffer;
}

char* _ltoa(long value, char* buffer, int radix) {
  // A minus sign is written in radix 10 only. In other radixes a negative value shows its bit
  // pattern.
  bool negative = radix == 10 && value < 0;
  // Subtracting from zero in unsigned arithmetic also works for the lowest long, whose negation
  // would overflow. The other branch goes through unsigned long first, so that a 32-bit long is
  // not sign-extended to 64 bits.
  unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                          : static_cast<unsigned long long>(static_cast<unsigned long>(value));
  return unsigned_to_text(magnitude, buffer, radix, negative);
}

char* _itoa(int value, char* buffer, int radix) {
  bool negative = radix == 10 && value < 0;
  // For -5 the cast gives 2^64 - 5, and 0 minus that is 5. In radix 16, -1 passes through unsigned
  // and prints as "ffffffff".
  unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                          : static_cast<unsigned long long>(static_cast<unsigned>(value));
  return unsigned_to_text(magnitude, buffer, radix, negative);
}

char* _ultoa(unsigned long value, char* buffer, int radix) { return unsigned_to_text(value, buffer, radix, false); }

// Takes each conversion apart into flags, width, precision, size and type, and rebuilds it for
// snprintf with the size the host needs. Returns the length without the terminator, or -1 for a
// null buffer or format. The text is gathered in `out` and reaches `buffer` only at the end.
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments) {
  if (buffer == nullptr || format == nullptr) return -1;
  std::string out;
  for (const char* p = format; *p != '\0';) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    // Collects flags, width and precision but not the size prefix; each case below adds the one
    // that matches the argument it reads. "%08lX" therefore becomes "%08X" with a 32-bit argument.
    std::string spec = "%";
    while (*p == '-' || *p == '#' || *p == '0' || *p == ' ' || *p == '+') spec += *p++;
    while (std::isdigit(static_cast<unsigned char>(*p))) spec += *p++;
    // -1 means no precision was given, while a bare "." means 0.
    int precision = -1;
    if (*p == '.') {
      spec += *p++;
      precision = 0;
      while (std::isdigit(static_cast<unsigned char>(*p))) {
        precision = precision * 10 + (*p - '0');
        spec += *p++;
      }
    }
    bool wide = false, narrow = false, wide64 = false;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      wide64 = true;
      p += 3;
    } else if (p[0] == 'l' && p[1] == 'l') {
      wide64 = true;
      p += 2;
    } else if (*p == 'l') {
      wide = true;  // "long" is 32 bits; with s and c it means UTF-16
      ++p;
    } else if (*p == 'h') {
      narrow = true;
      ++p;
    }
    char type = *p;
    // The format ended inside a conversion: what there is of it, from the '%' on, is copied as
    // text.
    if (type == '\0') {
      out += start;
      break;
    }
    ++p;
    char piece[512];
    switch (type) {
      case 'd': case 'i':
        if (wide64)
          std::snprintf(piece, sizeof piece, (spec + "lld").c_str(), va_arg(arguments, long long));
        else
          std::snprintf(piece, sizeof piece, (spec + "d").c_str(), va_arg(arguments, int));
        out += piece;
        break;
      case 'u': case 'x': case 'X': case 'o':
        if (wide64)
          std::snprintf(piece, sizeof piece, (spec + "ll" + type).c_str(), va_arg(arguments, unsigned long long));
        else
          std::snprintf(piece, sizeof piece, (spec + type).c_str(), va_arg(arguments, unsigned));
        out += piece;
        break;
      case 'p':
        // Always upper case, without "0x" and padded to the pointer's full size, 16 digits for 64
        // bits. Flags and width from the format are not used.
        std::snprintf(piece, sizeof piece, "%0*llX", int(sizeof(void*) * 2),
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(va_arg(arguments, void*))));
        out += piece;
        break;
      case 'c': case 'C': {
        int c = va_arg(arguments, int);
        // The capital letter is UTF-16 unless 'h' is given, the small one only with 'l'. 's' and
        // 'S' below follow the same rule.
        if ((type == 'C' && !narrow) || wide) {
          char16_t text[2] = {char16_t(c), 0};
          append_utf16(out, text, -1);
        } else {
          out += char(c);
        }
        break;
      }
      case 's': case 'S': {
        if ((type == 'S' && !narrow) || wide) {
          std::string text;
          append_utf16(text, va_arg(arguments, const char16_t*), precision);
          std::snprintf(piece, sizeof piece, (spec + "s").c_str(), text.c_str());
          out += piece;
        } else {
          const char* text = va_arg(arguments, const char*);
          std::string formatted((spec + "s").size() + 1, '\0');
          // The first call only measures and the second writes, so narrow text is not held to the
          // size of `piece`. The extra byte is for snprintf's terminator and is dropped again
          // afterwards.
          int length = std::snprintf(nullptr, 0, (spec + "s").c_str(), text ? text : "(null)");
          formatted.resize(std::size_t(length) + 1);
          std::snprintf(formatted.data(), formatted.size(), (spec + "s").c_str(), text ? text : "(null)");
          formatted.resize(std::size_t(length));
          out += formatted;
        }
        break;
      }
      default:
        // Not a conversion Windows knows: the character stands for itself.
        out += type;
        break;
    }
    // Checked after a conversion only, and one piece can overshoot, so the final cut below is
    // still needed.
    if (out.size() >= kWsprintfLimit) break;
  }
  if (out.size() > kWsprintfLimit) out.resize(kWsprintfLimit);
  std::memcpy(buffer, out.c_str(), out.size() + 1);
  return int(out.size());
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = wvsprintfA(buffer, format, arguments);
  va_end(arguments);
  return length;
}
