// The tag names a help page may use and the token codes of the reader.
#pragma once

#include <cstdint>
#include <string_view>

namespace help {

// Codes of the token reader.
enum HtmlToken : int {
  kTokenText = 0,
  kTokenNothing = 1,
  kTokenTag = 3,
  kTokenEnd = 4,
  kTokenEndInTag = 5,
  kTokenEmptyTag = 6,
  kTokenTagTooLong = 7,
};

// Tag table indexes; the opening tag's token is 2 * index, the closing tag's 2 * index + 1.
enum HtmlTag : int {
  kTagHtml = 0, kTagHead, kTagBody, kTagBr, kTagH1, kTagH2, kTagH3, kTagH4, kTagH5, kTagH6, kTagH7,
  kTagCenter, kTagPre, kTagTitle, kTagHr, kTagDt, kTagDd, kTagDl, kTagImg, kTagB, kTagApplet, kTagParam,
  kTagP, kTagAddress, kTagStrong, kTagA, kTagOl, kTagUl, kTagLi, kTagCode, kTagEm, kTagI, kTagU, kTagMeta,
  kTagMargin, kTagField, kTagCount
};

// The token of a tag that matches no entry.
inline constexpr int kUnknownTagToken = 72;

// The token of a tag's text (without its angle brackets): the first entry, in table order,
// whose name starts the text, ignoring case, so "BLOCKQUOTE" is a B tag.
int TagToken(std::string_view tag);

}  // namespace help
