/*
 * Builds a complete mail as text, with CRLF line ends. compose writes the headers, then the note
 * and each attachment as base64 parts of a multipart/mixed body. The helpers bring the subject and
 * file names into ASCII, while addresses and the message id are copied as they stand, so the
 * caller must supply them in a form fit for a header.
 */
#include "mapi/mime_message.h"

#include <algorithm>
#include <cctype>

namespace norv::mapi {
namespace {

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::uint8_t* data, std::size_t size) {
  std::string out;
  // Three bytes become four characters, a last incomplete group included: 4 bytes need (4 + 2) / 3
  // * 4 = 8.
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    std::uint32_t block = std::uint32_t(data[i]) << 16;
    if (i + 1 < size) block |= std::uint32_t(data[i + 1]) << 8;
    if (i + 2 < size) block |= data[i + 2];
    out += kBase64[(block >> 18) & 63];
    out += kBase64[(block >> 12) & 63];
    // '=' stands in for missing bytes: the single byte 0x41 gives "QQ==".
    out += i + 1 < size ? kBase64[(block >> 6) & 63] : '=';
    out += i + 2 < size ? kBase64[block & 63] : '=';
  }
  return out;
}

// Base64 in lines of 76 characters, as MIME bodies want.
std::string base64_lines(const std::uint8_t* data, std::size_t size) {
  std::string text = base64(data, size), out;
  // 58 bytes make 80 characters, so one line of 76 and one of 4. Empty input gives no line at all.
  for (std::size_t i = 0; i < text.size(); i += 76) out += text.substr(i, 76) + "\r\n";
  return out;
}

bool printable_ascii(const std::string& text) {
  // Line breaks fail the test too, so a subject containing one is encoded and cannot end its
  // header early. Bytes from 0x80 up fail whether char is signed or not.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A header text: as it is when plain, else as UTF-8 encoded words (each short enough for a
// header line, never splitting a character).
std::string header_text(const std::string& text) {
  if (printable_ascii(text)) return text;
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    // 45 bytes make 60 base64 characters, and 72 with the 12 of the wrapping, within the 75
    // allowed for an encoded word.
    std::size_t end = std::min(text.size(), at + 45);
    while (end < text.size() && end > at && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // A line break and a space continue the header. Readers drop the space between two encoded
    // words, so the pieces join without a gap.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(reinterpret_cast<const std::uint8_t*>(text.data() + at), end - at) + "?=";
    at = end;
  }
  return out;
}

// A file name as a MIME parameter: quoted when plain, else in the RFC 2231 form.
std::string name_parameter(const std::string& key, const std::string& name) {
  // A quote or backslash would need escaping inside the quoted form, so such names take the other
  // one.
  bool plain = printable_ascii(name) && name.find_first_of("\"\\") == std::string::npos;
  if (plain) return key + "=\"" + name + "\"";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = key + "*=UTF-8''";
  // Works on bytes, so a UTF-8 "é" becomes %C3%A9.
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string date_text(std::time_t date) {
  std::tm utc{};
  gmtime_r(&date, &utc);
  char text[64];
  // The fixed +0000 is right because gmtime_r gives UTC. The day and month names follow the C
  // library's locale, and mail dates need the English ones.
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

std::string address_list(const std::vector<std::string>& addresses) {
  std::string out;
  for (const auto& address : addresses) out += (out.empty() ? "" : ", ") + address;
  return out;
}

}  // namespace

bool plain_address(const std::string& address) {
  if (address.empty() || address.front() == '-') return false;
  return std::none_of(address.begin(), address.end(), [](char c) {
    // Without the cast, bytes from 0x80 up could be negative and count as control characters; as
    // it is, they pass.
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F || c == '<' || c == '>' || c == ',' || c == '"' || c == ';';
  });
}

std::string compose(const Mail& mail, std::time_t date, const std::string& message_id) {
  // The boundary comes from the message id, which no base64 line or encoded word can contain.
  std::string boundary = "=_norv_" + message_id.substr(0, message_id.find('@'));
  std::string out;
  out += "From: " + mail.from + "\r\n";
  if (!mail.to.empty()) out += "To: " + address_list(mail.to) + "\r\n";
  if (!mail.cc.empty()) out += "Cc: " + address_list(mail.cc) + "\r\n";
  out += "Subject: " + header_text(mail.subject) + "\r\n";
  out += "Date: " + date_text(date) + "\r\n";
  out += "Message-ID: <" + message_id + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  // The empty line ends the mail's headers.
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  // Stands before the first boundary, so only readers without MIME support show it.
  out += "This is a message in MIME format.\r\n";
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  // Each base64 line ends in CRLF, so the next boundary starts on a line of its own, as it must.
  out += base64_lines(reinterpret_cast<const std::uint8_t*>(mail.note.data()), mail.note.size());
  for (const auto& attachment : mail.attachments) {
    out += "--" + boundary + "\r\n";
    out += "Content-Type: application/octet-stream; " + name_parameter("name", attachment.name) + "\r\n";
    out += "Content-Disposition: attachment; " + name_parameter("filename", attachment.name) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += base64_lines(attachment.bytes.data(), attachment.bytes.size());
  }
  // The two extra dashes mark the end of the last part.
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace norv::mapi
