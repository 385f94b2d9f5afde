// A mail message as RFC 5322 text with MIME parts: the note as UTF-8 text, each attachment in
// base64.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace norv::mapi {

struct Attachment {
  std::string name;  // what the receiver sees; any folder part is dropped
  std::vector<std::uint8_t> bytes;
};

struct Mail {
  std::string from;  // an address
  std::vector<std::string> to, cc;
  std::string subject, note;
  std::vector<Attachment> attachments;
};

// Whether an address can stand in a header and on a command line: not empty, no spaces,
// control characters, angle brackets, commas or quotes, and no leading "-".
bool plain_address(const std::string& address);

// The message text with CRLF line ends. Texts that are not plain printable ASCII (and any with
// line breaks) go into encoded words, so no text can add a header line.
std::string compose(const Mail& mail, std::time_t date, const std::string& message_id);

}  // namespace norv::mapi
