// CHtmlParser: turns the bytes of a help page into a flat list of elements. It knows a fixed
// table of tags, reads a few attributes by plain search and skips everything else; text shows
// only after a P or heading tag.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "page/html_element.h"
#include "page/page_stream.h"
#include "win/types.h"

namespace help {

// Result of a text load that got fewer bytes than the element asked for.
inline constexpr HRESULT kShortTextRead = 30;

class CHtmlParser {
 public:
  // Bytes of a tag read at once; a longer tag is read in pieces and only the last is used.
  static constexpr std::size_t kTagPiece = 1022;

  // Parses the whole stream; the result of the last text load, else 0. E_FAIL without a stream.
  HRESULT Parse(CPageStream* stream);
  // A page of a title and one text run, made without a stream (for message pages).
  HRESULT MakeMessageDocument(std::string_view title, std::string_view text);

  const HtmlElementList& Elements() const { return elements_; }

 private:
  int NextToken();
  void ApplyTag(int token);
  void ReadAttributes(int tag);
  void ReadBodyAttributes(const std::string& upper);
  void ReadLinkAttributes(const std::string& upper);
  void Emit(std::int32_t type);
  void AfterTag();
  HRESULT LoadTexts();

  CPageStream* stream_ = nullptr;
  HtmlElementList elements_;
  HtmlElement current_;
  bool end_ = false;
  bool insideTag_ = false;
  bool imageClosed_ = false;
  bool paragraphEnd_ = false;
  std::int32_t pending_ = kElementUnshownText;
  std::int32_t subkind_ = kSubStyled;
  std::int32_t heading_ = 0;
  std::int32_t style_ = 0;
  std::int32_t link_ = kLinkNone;
  // The target of the link in force: every element made inside it carries it, however many
  // style changes and runs the link's text has, and a picon made at the link's end has its name.
  std::string linkTarget_;
  bool headingEnded_ = false;  // a closing heading tag was just read
  std::int32_t savedPending_ = kElementUnshownText;
  std::int32_t savedStyle_ = 0;
  int lastToken_ = 0;
  std::string tag_;  // the tag text being read, printable bytes only once complete
};

}  // namespace help
