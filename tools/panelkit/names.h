#pragma once
// Names as the panel's site and the file system of the machine the panel files were made for
// compare them: without regard to ASCII letter case.

#include <algorithm>
#include <cctype>
#include <string>

namespace panelkit {

inline std::string Lowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  }
};

}  // namespace panelkit
