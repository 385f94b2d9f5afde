/*
 * Turns the bytes of an INF file into sections of parsed lines and answers look-ups on them.
 * InfFile::parse converts the text to UTF-8, joins continued lines without their comments, and
 * then either opens a section or hands the line to parse_line, which splits it outside quotes and
 * unquotes each part. Names go into hash indexes in folded form, so a look-up has to fold its name
 * first. The [Strings] index is built last, and substitute depends on it.
 */
#include "setupapi/inf_file.h"

#include <cctype>

#include "core/text_case.h"
#include "norv/utf16.h"
#include "win/setupapi.h"

namespace norv::platform::setupapi {
namespace {

constexpr std::size_t kLongestSectionName = 255;

thread_local std::size_t name_comparisons = 0;

// The cast is needed because tolower is undefined for negative values, which bytes of UTF-8 text
// can be where char is signed.
std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A line feed is left out, since parse has already split the text there. '\r' counts as space,
// which disposes of the CR in CR LF files.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// The text as UTF-8: UTF-16 with its byte-order mark is converted, a UTF-8 mark dropped.
std::string as_utf8(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    return utf8_from_utf16le(reinterpret_cast<const std::uint8_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return std::string(bytes);
}

// A physical line without its comment; `continues` tells whether it ended in a backslash.
std::string without_comment(std::string_view line, bool& continues) {
  std::string out;
  // Quoting starts afresh on each physical line. A "" pair flips the state twice and so leaves it
  // unchanged.
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) break;
    out += c;
  }
  const std::string_view kept = trim(out);
  continues = !kept.empty() && kept.back() == '\\' && !quoted;
  if (continues) return std::string(kept.substr(0, kept.size() - 1));
  return out;
}

// One key or field: quotes removed ("" inside them is a quote), white space trimmed outside them.
std::string unquote(std::string_view text) {
  std::string out;
  // These mark the stretch of `out` that came from inside quotes, which trimming must not touch.
  // For `" x" ` the output before trimming is " x " with first_kept 0 and last_kept 2: the leading
  // space stays because nothing before 0 may go, the trailing one goes because 3 is beyond 2, and
  // " x" is left.
  std::size_t first_kept = std::string::npos, last_kept = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        ++i;
      } else {
        quoted = !quoted;
        if (first_kept == std::string::npos) first_kept = out.size();
        last_kept = out.size();
        continue;
      }
    }
    if (quoted) {
      if (first_kept == std::string::npos) first_kept = out.size();
      last_kept = out.size() + 1;
    }
    out += c;
  }
  std::size_t begin = 0, end = out.size();
  while (begin < end && is_space(out[begin]) && (first_kept == std::string::npos || begin < first_kept)) ++begin;
  while (end > begin && is_space(out[end - 1]) && (first_kept == std::string::npos || end > last_kept)) --end;
  return out.substr(begin, end - begin);
}

// Splits at `separator` outside double quotes.
std::vector<std::string_view> split_outside_quotes(std::string_view text, char separator, std::size_t most) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    // `most` caps the number of parts: with 2, "a=b=c" splits into "a" and "b=c". Empty text still
    // gives one empty part.
    if (text[i] == separator && !quoted && parts.size() + 1 < most) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

InfLine parse_line(std::string_view text) {
  InfLine line;
  const auto halves = split_outside_quotes(text, '=', 2);
  std::string_view values = text;
  if (halves.size() == 2) {
    line.has_key = true;
    line.key = unquote(halves[0]);
    values = halves[1];
  }
  // Makes "key =" a line with no fields; splitting the empty rest would give it one empty field.
  if (line.has_key && trim(values).empty()) return line;
  for (std::string_view field : split_outside_quotes(values, ',', std::string_view::npos)) line.fields.push_back(unquote(field));
  return line;
}

}  // namespace

std::size_t inf_name_comparisons() { return name_comparisons; }

bool InfFile::NameEqual::operator()(const std::string& a, const std::string& b) const {
  ++name_comparisons;
  return a == b;
}

std::optional<InfFile> InfFile::parse(std::string_view bytes, InfError& error) {
  const std::string text = as_utf8(bytes);
  InfFile file;
  int current = -1;
  std::string pending;
  UINT number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string_view physical =
        std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    // Counts physical lines, so an error in a continued line names the last line it was joined
    // from.
    ++number;
    bool continues = false;
    pending += without_comment(physical, continues);
    // A backslash on the very last line has nothing to join, so the collected text is parsed
    // instead of being lost.
    if (continues && start < text.size()) continue;
    const std::string logical = std::move(pending);
    pending.clear();
    const std::string_view content = trim(logical);
    if (content.empty()) continue;
    if (content.front() == '[') {
      const std::size_t close = content.find(']');
      if (close == std::string_view::npos) {
        error = {ERROR_BAD_SECTION_NAME_LINE, number};
        return std::nullopt;
      }
      const std::string_view name = trim(content.substr(1, close - 1));
      if (name.size() > kLongestSectionName) {
        error = {ERROR_SECTION_NAME_TOO_LONG, number};
        return std::nullopt;
      }
      // The size is the index the section will have if its name is new. For a known name
      // try_emplace keeps the old index, and the lines that follow join the earlier section. An
      // index stays good when sections_ grows, where a pointer would not.
      const auto [place, added] = file.section_index_.try_emplace(folded(name), file.sections_.size());
      if (added) file.sections_.push_back({std::string(name), {}});
      current = int(place->second);
      continue;
    }
    if (current < 0) {
      error = {ERROR_EXPECTED_SECTION_NAME, number};
      return std::nullopt;
    }
    file.sections_[std::size_t(current)].lines.push_back(parse_line(content));
  }
  // Waits for the last line, because a later [Strings] block can still add lines to the section.
  file.index_strings();
  return file;
}

void InfFile::index_strings() {
  const int strings = find_section("Strings");
  if (strings < 0) return;
  const std::vector<InfLine>& lines = sections_[std::size_t(strings)].lines;
  // The first line of a key counts, as a search from the top would find it.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].has_key) strings_.try_emplace(folded(lines[i].key), i);
}

int InfFile::find_section(std::string_view name) const {
  const auto found = section_index_.find(folded(name));
  return found == section_index_.end() ? -1 : int(found->second);
}

// The field is returned as parsed, with no %...% substitution made.
std::string InfFile::signature() const {
  const int version = find_section("Version");
  if (version < 0) return {};
  for (const InfLine& line : sections_[std::size_t(version)].lines)
    if (line.has_key && equal_ignoring_case(line.key, "Signature") && !line.fields.empty()) return line.fields[0];
  return {};
}

std::string InfFile::substitute(std::string_view raw, const DirectoryLookup& directory) const {
  const auto string_value = [&](std::string_view name) -> std::optional<std::string> {
    const auto found = strings_.find(folded(name));
    if (found == strings_.end()) return std::nullopt;
    const InfLine& line = sections_[std::size_t(find_section("Strings"))].lines[found->second];
    std::string value;
    // Puts back the commas at which the value was split: `x = a, b` gives "a,b", without the
    // space.
    for (std::size_t i = 0; i < line.fields.size(); ++i) value += (i ? "," : "") + line.fields[i];
    return value;
  };
  std::string out;
  // A single pass: inserted values are not scanned again, so strings that name each other cannot
  // loop.
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t close = raw[i] == '%' ? raw.find('%', i + 1) : std::string_view::npos;
    if (close == std::string_view::npos) {
      out += raw[i++];
      continue;
    }
    const std::string_view name = raw.substr(i + 1, close - i - 1);
    std::optional<std::string> value;
    if (name.empty()) {
      value = "%";
    } else if (std::isdigit(static_cast<unsigned char>(name[0])) || (name[0] == '-' && name.size() > 1)) {
      // A numeric name asks `directory`. When that function is empty or answers nullopt, `value`
      // stays unset and the text is copied with its percent signs.
      bool digits = true;
      for (char c : name.substr(name[0] == '-' ? 1 : 0)) digits = digits && std::isdigit(static_cast<unsigned char>(c));
      if (digits && name.size() < 12 && directory) value = directory(std::stol(std::string(name)));
    } else {
      value = string_value(name);
    }
    if (value) {
      out += *value;
    } else {
      out += raw.substr(i, close - i + 1);  // left as written
    }
    i = close + 1;
  }
  return out;
}

}  // namespace norv::platform::setupapi
