/*
 * Turns the bytes of a help page into a flat element list in two passes. Parse reads text runs and
 * tags in turn: a run becomes an element of the pending type, while a tag changes the pending
 * type, style, heading and link in ApplyTag, after which AfterTag emits what is already complete.
 * Emit stamps that shared state on current_, so offset, length and attributes must be filled in
 * before it. The first pass notes text by place and length; LoadTexts then goes back to the stream
 * for the bytes.
 */
#include "page/html_parser.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

#include "page/html_tags.h"
#include "win/errors.h"

namespace help {

namespace {

// Bytes of 0x80 and above are Windows-1252 letters and signs: text like any other.
bool Printable(int byte) { return (byte >= 0x20 && byte < 0x7F) || byte >= 0x80; }

// Changes a to z and keeps the length, so a position found in the copy is the same position in the
// original. AttributeValue depends on this when it searches one and cuts from the other.
std::string UpperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The value of `word` (such as "HREF=") at its first place in the upper-cased tag text, taken
// from `source` at the same place: up to the closing quote, or up to a blank when unquoted.
std::optional<std::string> AttributeValue(const std::string& upper, const std::string& source,
                                          std::string_view word) {
  const std::size_t at = upper.find(word);
  if (at == std::string::npos) return std::nullopt;
  std::size_t start = at + word.size();
  std::size_t end = 0;
  if (start < source.size() && source[start] == '"') {
    ++start;
    end = source.find('"', start);
  } else {
    end = source.find_first_of(" \t", start);
  }
  // Without a closing quote, or a blank after an unquoted value, the value runs to the end of the
  // tag.
  if (end == std::string::npos) end = source.size();
  return source.substr(start, end - start);
}

// A missing value gives 0, as does one that does not start with a number. Reading stops at the
// first other character, so "50%" gives 50.
long Number(const std::optional<std::string>& value) {
  if (!value) return 0;
  return std::strtol(value->c_str(), nullptr, 10);
}

// A picture measure as the page asks for it, kept within what can be drawn.
std::int32_t ImageMeasure(const std::optional<std::string>& value) {
  // Clamped before the cast: "5000" becomes 4096 and "-5" becomes 0.
  return static_cast<std::int32_t>(std::clamp(Number(value), 0L, kLargestImageMeasure));
}

// "#RRGGBB" as 0x00BBGGRR; the first character stands for the '#' whatever it is.
COLORREF Colour(const std::string& value) {
  if (value.size() < 2) return 0;
  // "#FF8000" is read as 0xFF8000; swapping the outer bytes gives 0x0080FF, the order COLORREF
  // uses.
  const unsigned long rgb = std::strtoul(("0x" + value.substr(1)).c_str(), nullptr, 16) & 0xFFFFFFul;
  return static_cast<COLORREF>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

}  // namespace

// Reads one token: a text run when outside a tag, the tag's text when inside. insideTag_ carries
// the place between calls. The '<' that ends a run is consumed here, so the next call begins with
// the tag's first character.
int CHtmlParser::NextToken() {
  if (!insideTag_) {
    bool started = false;
    bool marked = false;
    for (;;) {
      const std::uint32_t at = stream_->Tell();
      const int byte = stream_->GetByte();
      if (byte == CPageStream::kEnd) return kTokenEnd;
      if (byte == '<') {
        insideTag_ = true;
        tag_.clear();
        // A run of one or two bytes with a control byte among them, such as the CR LF between two
        // tags, makes no element. A single blank has no such byte and is kept as text.
        if (!started || (current_.length < 3 && marked)) return kTokenNothing;
        return kTokenText;
      }
      if (!started) {
        started = true;
        current_.offset = at;
        current_.length = 0;
      }
      ++current_.length;
      if (!Printable(byte)) marked = true;
    }
  }
  // A piece of a long tag starts the buffer again.
  tag_.clear();
  for (;;) {
    const int byte = stream_->GetByte();
    if (byte == CPageStream::kEnd) return tag_.empty() ? kTokenEnd : kTokenEndInTag;
    if (byte == '>') {
      insideTag_ = false;
      return tag_.empty() ? kTokenEmptyTag : kTokenTag;
    }
    tag_.push_back(static_cast<char>(byte));
    // insideTag_ stays set, so the next call goes on within the same tag.
    if (tag_.size() == kTagPiece) return kTokenTagTooLong;
  }
}

// Gives current_ the style, heading and link in force and moves it into the list. Callers set
// attributes and the text range first.
void CHtmlParser::Emit(std::int32_t type) {
  current_.type = type;
  current_.subkind = subkind_;
  current_.heading = heading_;
  current_.style = style_;
  current_.link = link_;
  if (link_ != kLinkNone) current_.target = linkTarget_;
  elements_.push_back(std::move(current_));
  // A moved-from element keeps its numbers, so without a fresh one the next element would inherit
  // this one's offset and length.
  current_ = HtmlElement{};
}

void CHtmlParser::ApplyTag(int token) {
  if (token == kUnknownTagToken) return;
  // "/H2" has token 11: 11 / 2 is index 5, which is kTagH2, and the odd remainder marks it as
  // closing. Its heading level would be 5 - 4 + 1 = 2.
  const int tag = token / 2;
  const bool closing = (token % 2) != 0;
  if (tag >= kTagH1 && tag <= kTagH7) {
    if (closing) {
      // A closing heading tag with no heading open asks for no line end. The level is not
      // compared, so H3's closing tag also ends an open H2.
      headingEnded_ = heading_ != 0;
      heading_ = 0;
    } else {
      pending_ = kElementText;
      subkind_ = kSubHeading;
      heading_ = tag - kTagH1 + 1;
    }
    link_ = kLinkNone;
    return;
  }
  auto flip_or_set = [&](std::int32_t bit) {
    if (closing) {
      style_ ^= bit;
    } else {
      subkind_ = kSubStyled;
      style_ |= bit;
    }
  };
  switch (tag) {
    case kTagHtml:
      if (closing) {
        // Parse stops once AfterTag has run for this tag; what follows in the page is not read.
        end_ = true;
      } else {
        pending_ = kElementPageSettings;
        subkind_ = kSubHtml;
      }
      break;
    case kTagHead:
      pending_ = kElementPageSettings;
      subkind_ = kSubHead;
      link_ = kLinkNone;
      break;
    case kTagBody:
      pending_ = kElementPageSettings;
      subkind_ = kSubBody;
      if (!closing) ReadAttributes(tag);
      link_ = kLinkNone;
      break;
    case kTagBr:
    case kTagHr:
      if (closing) break;
      pending_ = kElementBreak;
      ReadAttributes(tag);
      break;
    case kTagTitle:
      if (closing) break;
      pending_ = kElementTitleOrField;
      subkind_ = kSubTitle;
      link_ = kLinkNone;
      break;
    case kTagImg:
      if (closing) break;
      // A picture interrupts the text around it, so AfterTag needs the earlier type to go back to.
      savedPending_ = pending_;
      pending_ = kElementImage;
      subkind_ = kSubStyled;
      ReadAttributes(tag);
      break;
    case kTagB:
    case kTagStrong:
      flip_or_set(kStyleBold);
      break;
    case kTagI:
      flip_or_set(kStyleItalic);
      break;
    case kTagEm:
    case kTagU:
      flip_or_set(kStyleUnderline);
      break;
    case kTagP:
      if (closing) {
        paragraphEnd_ = true;
      } else {
        pending_ = kElementText;
        subkind_ = kSubParagraph;
        heading_ = 0;
        link_ = kLinkNone;
      }
      break;
    case kTagA:
      if (!closing) {
        subkind_ = kSubStyled;
        ReadAttributes(tag);
      } else if (pending_ == kElementImage) {
        // The link stays in force for now, because AfterTag has yet to emit the picture with its
        // target; it clears the link afterwards.
        imageClosed_ = true;
      } else if (link_ == kLinkPicon) {
        pending_ = kElementPicon;
      } else {
        link_ = kLinkNone;
        style_ = savedStyle_;
      }
      break;
    case kTagMeta:
      if (closing) break;
      pending_ = kElementPageSettings;
      subkind_ = kSubMeta;
      link_ = kLinkNone;
      break;
    case kTagMargin:
      if (closing) break;
      pending_ = kElementMargin;
      ReadAttributes(tag);
      break;
    case kTagField:
      if (closing) break;
      savedPending_ = pending_;
      pending_ = kElementTitleOrField;
      subkind_ = kSubField;
      link_ = kLinkNone;
      break;
    default:
      break;
  }
}

void CHtmlParser::ReadBodyAttributes(const std::string& upper) {
  HtmlBodyAttributes body;
  const std::size_t length = tag_.size();
  if (length > 6) {
    // The upper-cased copy serves as the source too, so values come out in upper case. An
    // attribute that is absent leaves the default set in HtmlBodyAttributes.
    if (auto text = AttributeValue(upper, upper, "TEXT=")) body.text = Colour(*text);
    if (auto link = AttributeValue(upper, upper, "LINK=")) body.link = Colour(*link);
  }
  if (length > 9) {
    if (auto colour = AttributeValue(upper, upper, "BGCOLOR=")) body.bgcolor = Colour(*colour);
  }
  if (length > 12) body.background = AttributeValue(upper, upper, "BACKGROUND=");
  current_.attributes = std::move(body);
}

void CHtmlParser::ReadLinkAttributes(const std::string& upper) {
  struct LinkWord {
    std::string_view word;
    std::int32_t kind;
    bool styled;  // shown bold and underlined
  };
  static constexpr LinkWord kWords[] = {
      {"HREF=", kLinkHref, true}, {"PICON=", kLinkPicon, false}, {"VIEW=", kLinkView, true}, {"PROG=", kLinkProgram, true}};
  // The table's order decides, not the tag's: with both VIEW= and HREF= present, HREF= wins. The
  // target is cut from tag_ and so keeps its case.
  for (const LinkWord& word : kWords) {
    auto target = AttributeValue(upper, tag_, word.word);
    if (!target) continue;
    link_ = word.kind;
    linkTarget_ = std::move(*target);
    if (word.styled) {
      // The link's look replaces the current style instead of adding to it: italic (2) becomes
      // bold and underlined (5), and the closing A tag brings back 2.
      savedStyle_ = style_;
      style_ = kStyleBold | kStyleUnderline;
    }
    return;
  }
  link_ = kLinkNamed;
  linkTarget_.clear();
}

void CHtmlParser::ReadAttributes(int tag) {
  const std::string upper = UpperCased(tag_);
  auto has = [&](std::string_view word) { return upper.find(word) != std::string::npos; };
  switch (tag) {
    case kTagBody:
      ReadBodyAttributes(upper);
      break;
    case kTagBr:
    case kTagHr: {
      HtmlBreakAttributes brk;
      brk.kind = tag == kTagBr ? kBreakLine : kBreakRule;
      brk.clear = has("LEFT") ? 1 : has("RIGHT") ? 2 : has("ALL") ? 3 : 0;
      current_.attributes = brk;
      break;
    }
    case kTagImg: {
      HtmlImageAttributes image;
      image.width = ImageMeasure(AttributeValue(upper, upper, "WIDTH="));
      image.height = ImageMeasure(AttributeValue(upper, upper, "HEIGHT="));
      image.hspace = ImageMeasure(AttributeValue(upper, upper, "HSPACE="));
      image.vspace = ImageMeasure(AttributeValue(upper, upper, "VSPACE="));
      image.align = has("CENTER") ? 1 : has("RIGHT") ? 2 : 0;
      image.source = AttributeValue(upper, upper, "SRC=").value_or("");
      current_.attributes = std::move(image);
      break;
    }
    case kTagA:
      ReadLinkAttributes(upper);
      break;
    case kTagMargin: {
      HtmlMarginAttributes margin;
      const auto indent = AttributeValue(upper, upper, "TEXT=");
      margin.unset = !indent.has_value();
      // The bounds keep the cast within 32 bits where long is wider. The lower one is written as a
      // subtraction because 2147483648 does not fit a 32-bit long.
      margin.indent = static_cast<std::int32_t>(std::clamp(Number(indent), -2147483647L - 1, 2147483647L));
      current_.attributes = margin;
      break;
    }
    default:
      break;
  }
}

// Emits what the tag just applied has completed. The order counts: a paragraph's end comes first
// and changes pending_, so the switch then adds nothing for that tag, and a heading's end comes
// last.
void CHtmlParser::AfterTag() {
  if (paragraphEnd_) {
    current_.attributes = HtmlBreakAttributes{kBreakLine, 0};
    Emit(kElementBreak);
    pending_ = kPendingDropText;
    paragraphEnd_ = false;
  }
  switch (pending_) {
    case kElementImage:
      if (link_ == kLinkNone) {
        Emit(kElementImage);
        pending_ = savedPending_;
      } else if (imageClosed_) {
        // The image inside a link is made at the link's end, carrying it.
        Emit(kElementImage);
        pending_ = savedPending_;
        style_ = savedStyle_;
        link_ = kLinkNone;
        imageClosed_ = false;
      }
      break;
    case kElementPicon:
      Emit(kElementPicon);
      pending_ = savedPending_;
      style_ = savedStyle_;
      link_ = kLinkNone;
      break;
    case kElementTitleOrField:
      // A field is complete with its tag. A title is not: its type stays pending, and Parse emits
      // the element when the title's text run arrives.
      if (subkind_ == kSubField) {
        // current_ may still hold the range of a run that was dropped or skipped; a field has no
        // text of its own.
        current_.offset = 0;
        current_.length = 0;
        Emit(kElementTitleOrField);
        pending_ = savedPending_;
      }
      break;
    case kElementPageSettings:
      // HTML, HEAD and META set the same pending type but emit nothing here. savedPending_ starts
      // as kElementUnshownText, so unless a picture or field has changed it, text straight after
      // BODY is stored as unshown.
      if (subkind_ == kSubBody) {
        Emit(kElementPageSettings);
        pending_ = savedPending_;
      }
      break;
    case kElementBreak:
      Emit(kElementBreak);
      pending_ = kPendingDropText;
      break;
    case kElementMargin:
      Emit(kElementMargin);
      pending_ = kPendingDropText;
      break;
    default:
      break;
  }
  if (headingEnded_) {
    // The heading's line ends there; what follows it is still shown, on the next line.
    current_.attributes = HtmlBreakAttributes{kBreakLineEnd, 0};
    Emit(kElementBreak);
    headingEnded_ = false;
  }
}

// Second pass: fetches the bytes of text runs and the title by their noted range. Other elements,
// unshown text included, keep just offset and length.
HRESULT CHtmlParser::LoadTexts() {
  HRESULT result = S_OK;
  for (HtmlElement& element : elements_) {
    const bool shown = element.type == kElementText ||
                       (element.type == kElementTitleOrField && element.subkind == kSubTitle);
    if (!shown || element.length == 0) continue;
    std::string bytes(element.length, '\0');
    std::uint32_t count = 0;
    stream_->Seek(element.offset);
    stream_->Read(reinterpret_cast<std::uint8_t*>(bytes.data()), element.length, &count);
    result = count < element.length ? kShortTextRead : S_OK;
    std::string text;
    text.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      // "one", CR, LF, "two" is 8 bytes in the page and becomes "one two": the LF turns into a
      // blank and the CR is dropped. length is then set to 7, so it no longer measures the range
      // in the stream.
      if (byte == '\n') {
        text.push_back(' ');
      } else if (Printable(byte)) {
        text.push_back(static_cast<char>(byte));
      }
    }
    element.length = static_cast<std::uint32_t>(text.size());
    element.text = std::move(text);
  }
  return result;
}

// Reads from the stream's present position and adds to what the object holds, since neither the
// list nor the tag state is cleared here. The stream is borrowed and must stay valid throughout,
// as LoadTexts seeks back in it.
HRESULT CHtmlParser::Parse(CPageStream* stream) {
  if (stream == nullptr) return E_FAIL;
  stream_ = stream;
  for (;;) {
    const int token = NextToken();
    lastToken_ = token;
    if (token == kTokenText) {
      if (pending_ != kPendingDropText) Emit(pending_);
    } else if (token == kTokenTag) {
      // A newline inside a tag joins its neighbours.
      std::erase_if(tag_, [](char c) { return !Printable(static_cast<unsigned char>(c)); });
      ApplyTag(TagToken(tag_));
      AfterTag();
      if (end_) break;
    } else if (token == kTokenEnd || token == kTokenEndInTag) {
      break;
    }
  }
  current_ = HtmlElement{};
  tag_.clear();
  tag_.shrink_to_fit();
  return LoadTexts();
}

// Replaces the list with two finished elements. Their text is set directly, so LoadTexts and a
// stream are not needed.
HRESULT CHtmlParser::MakeMessageDocument(std::string_view title, std::string_view text) {
  auto make = [](std::int32_t type, std::int32_t subkind, std::string_view words) {
    HtmlElement element;
    element.type = type;
    element.subkind = subkind;
    // Heading tags give levels 1 to 7, so 8 sets these elements apart from parsed ones.
    element.heading = 8;
    element.text = std::string(words);
    element.length = static_cast<std::uint32_t>(words.size());
    return element;
  };
  elements_.clear();
  elements_.push_back(make(kElementTitleOrField, kSubTitle, title));
  elements_.push_back(make(kElementText, kSubParagraph, text));
  return S_OK;
}

}  // namespace help
