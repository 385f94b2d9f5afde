// MultiByteToWideChar and WideCharToMultiByte over the layer's one converter (core/utf16.h) and
// its reading of "A" text (core/ansi_text.h).
#include <cstring>
#include <string>

#include "core/ansi_text.h"
#include "norv/utf16.h"
#include "win/errors.h"
#include "win/nls.h"

namespace {

enum class CodePage { ansi, utf8, latin1, unknown };

// The OEM, Macintosh and thread code pages are all treated as the ANSI one, so they convert
// identically in both directions.
CodePage code_page_of(UINT code_page) {
  switch (code_page) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_MACCP:
    case CP_THREAD_ACP: return CodePage::ansi;
    case CP_UTF8: return CodePage::utf8;
    case 1252: return CodePage::latin1;
    default: return CodePage::unknown;
  }
}

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Values from 0x10000 up are split into a surrogate pair. U+1F600 less 0x10000 is 0xF600, whose
// upper bits give 0xD83D and whose lower ten bits give 0xDE00.
void append_utf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    out += char16_t(0xD800 + ((c - 0x10000) >> 10));
    out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += char16_t(c);
  }
}

// Copies the converted units out, or answers how many are needed.
template <class Unit, class Text>
int hand_out(const Text& converted, Unit* out, int size) {
  if (converted.size() > 0x7FFFFFFF) return fail(ERROR_ARITHMETIC_OVERFLOW);
  const int needed = int(converted.size());
  // A size of 0 only asks for the length, so out may be null here. A buffer that is too small is
  // refused before anything is copied.
  if (size == 0) return needed;
  if (needed > size) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out, converted.data(), converted.size() * sizeof(Unit));
  return needed;
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wide_size) {
  const CodePage page = code_page_of(code_page);
  if (page == CodePage::unknown || text == nullptr || bytes == 0 || bytes < -1 || wide_size < 0 ||
      (wide_size > 0 && wide == nullptr))
    return fail(ERROR_INVALID_PARAMETER);
  if (page == CodePage::utf8 && (flags & ~MB_ERR_INVALID_CHARS) != 0) return fail(ERROR_INVALID_FLAGS);
  // With -1 the terminating null is converted and counted like any other character, so the output
  // ends in one too. With an explicit count no terminator is added.
  const std::string_view in(text, bytes == -1 ? std::strlen(text) + 1 : std::size_t(bytes));
  std::u16string converted;
  switch (page) {
    case CodePage::utf8: {
      bool replaced = false;
      converted = norv::platform::utf16_from_utf8(in, &replaced);
      // Strict callers fail here, before hand_out, so their buffer is left untouched.
      if (replaced && (flags & MB_ERR_INVALID_CHARS)) return fail(ERROR_NO_UNICODE_TRANSLATION);
      break;
    }
    case CodePage::ansi:
      for (char32_t c : norv::platform::decode_ansi(in)) append_utf16(converted, c);
      break;
    case CodePage::latin1:
      for (char byte : in) converted += char16_t(norv::platform::cp1252_char(static_cast<unsigned char>(byte)));
      break;
    case CodePage::unknown: break;
  }
  return hand_out(converted, wide, wide_size);
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int count, LPSTR text, int size,
                        LPCSTR default_char, LPBOOL used_default) {
  const CodePage page = code_page_of(code_page);
  if (page == CodePage::unknown || wide == nullptr || count == 0 || count < -1 || size < 0 ||
      (size > 0 && text == nullptr))
    return fail(ERROR_INVALID_PARAMETER);
  // The default character and its flag are refused for UTF-8, whose branch below never uses a
  // substitute.
  if (page == CodePage::utf8 && (default_char != nullptr || used_default != nullptr))
    return fail(ERROR_INVALID_PARAMETER);
  if (page == CodePage::utf8 && flags != 0) return fail(ERROR_INVALID_FLAGS);
  std::size_t length = 0;
  if (count == -1) {
    while (wide[length] != 0) ++length;
    ++length;
  } else {
    length = std::size_t(count);
  }
  const std::u16string_view in(wide, length);
  std::string converted;
  bool defaulted = false;
  // Only code page 1252 can lack a character. The ANSI pages share the UTF-8 encoder below, so
  // they ignore default_char and report that no default was used.
  if (page == CodePage::latin1) {
    // Only the first byte of default_char is used.
    const char substitute = default_char != nullptr ? *default_char : '?';
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (auto byte = norv::platform::cp1252_byte(in[i])) {
        converted += char(*byte);
        continue;
      }
      converted += substitute;
      defaulted = true;
      // A surrogate pair is one character the code page lacks: one substitute for both.
      const bool pair = in[i] >= 0xD800 && in[i] < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
                        in[i + 1] < 0xE000;
      if (pair) ++i;
    }
  } else {
    converted = norv::platform::utf8_from_utf16(in);
  }
  // Set before the size check, so the caller gets this answer even from a length query or when the
  // buffer proves too small.
  if (used_default != nullptr) *used_default = defaulted ? TRUE : FALSE;
  return hand_out(converted, text, size);
}
