#include "core/file_uri.h"

#include <cstdio>
#include <cstring>

namespace norv::platform {

std::string file_uri(const std::filesystem::path& host_path) {
  std::string uri = "file://";
  for (unsigned char c : host_path.string()) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("/-._~", c);
    if (plain && c != 0) {
      uri.push_back(char(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

}  // namespace norv::platform
