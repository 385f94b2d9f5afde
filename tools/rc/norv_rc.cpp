// norv_rc: compiles a module's resource text into C++ that links the bundle into the module.
//
//   norv_rc INPUT.rc OUTPUT.cpp
//
// The text, one statement a line ('#' starts a comment; texts in double quotes with C escapes;
// numbers decimal or 0x hex; a <name> is a number or a bare word; files are relative to the
// input's folder):
//
//   language 0x0409                   the language of the resources that follow
//   string 101 "Text"                 a string-table entry
//   cursor <name> "hand.cur"          a cursor group from a .cur file
//   icon <name> "app.ico"             an icon group from an .ico file
//   bitmap <name> "logo.bmp"          a bitmap from a .bmp file
//   rcdata <name> "blob.bin"          raw data
//   resource <type> <name> "file"     raw data of any type
//   resource <type> <name> int32 V...  data of any type written inline: little-endian 32-bit
//                                     values (int16: 16-bit values; bytes: single bytes),
//                                     e.g. "resource RECTS 2000 int32 10 20 110 220"
//   version                           the version block
//     fileversion 1 0 0 1
//     productversion 1 0 0 1
//     fileflags 0 | fileos 0x40004 | filetype 1 | filesubtype 0
//     value CompanyName "Norv"
//     translation 0x0409 1252
//   end
//   dialog <name> x y cx cy "Caption" [style N] [exstyle N] [font POINTS "Face"]
//     control <class> "Text" id x y cx cy [style N] [exstyle N]
//   end
//   menu <name>                       a menu; popups nest, each closed by its "end"
//     popup "&File"
//       item "&Open" 101 [grayed] [disabled] [checked]
//       separator
//     end
//   end
//   accelerators <name>               an accelerator table of virtual keys, in order
//     key 0x1B 1040 [alt] [control] [shift]
//   end
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "norv/host_temporary_file.h"
#include "norv/resource_bundle.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kCursor = 1, kBitmap = 2, kIcon = 3, kMenu = 4, kDialog = 5, kString = 6, kAccelerators = 9,
                        kRcData = 10, kGroupCursor = 12, kGroupIcon = 14, kVersion = 16;

struct Id {
  std::uint32_t number = 0;
  std::string name;  // upper case; empty when numeric
};

struct Resource {
  Id type;
  Id name;
  std::uint32_t language;
  Bytes data;
};

[[noreturn]] void fail(const std::string& where, const std::string& message) {
  throw std::runtime_error(where + ": " + message);
}

void put16(Bytes& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void align4(Bytes& out) {
  while (out.size() % 4) out.push_back(0);
}
std::uint32_t get16(const Bytes& in, std::size_t at) { return std::uint32_t(in.at(at)) | std::uint32_t(in.at(at + 1)) << 8; }
std::uint32_t get32(const Bytes& in, std::size_t at) { return get16(in, at) | get16(in, at + 2) << 16; }

std::u16string utf16(const std::string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    char32_t code;
    int extra;
    if (c < 0x80) { code = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { code = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { code = c & 0x0F; extra = 2; }
    else { code = c & 0x07; extra = 3; }
    ++i;
    for (int k = 0; k < extra && i < text.size(); ++k, ++i) code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    if (code >= 0x10000) {
      code -= 0x10000;
      out += char16_t(0xD800 + (code >> 10));
      out += char16_t(0xDC00 + (code & 0x3FF));
    } else {
      out += char16_t(code);
    }
  }
  return out;
}

void put_text16(Bytes& out, const std::string& text, bool terminate = true) {
  for (char16_t c : utf16(text)) put16(out, c);
  if (terminate) put16(out, 0);
}

// ---- Reading the text -------------------------------------------------------------------

struct Token {
  std::string text;
  bool quoted = false;
};

std::vector<Token> tokenize(const std::string& line, const std::string& where) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c == '#') break;
    if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
    Token token;
    if (c == '"') {
      token.quoted = true;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] != '\\' || i + 1 >= line.size()) { token.text += line[i]; continue; }
        char e = line[++i];
        switch (e) {
          case 'n': token.text += '\n'; break;
          case 't': token.text += '\t'; break;
          case 'r': token.text += '\r'; break;
          case '0': token.text += '\0'; break;
          case 'x': {
            std::string hex = line.substr(i + 1, 2);
            token.text += char(std::stoi(hex, nullptr, 16));
            i += 2;
            break;
          }
          default: token.text += e; break;
        }
      }
      if (i >= line.size()) fail(where, "unterminated text");
      ++i;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '"') token.text += line[i++];
    }
    tokens.push_back(token);
  }
  return tokens;
}

std::uint32_t number(const Token& token, const std::string& where) {
  try {
    std::size_t used = 0;
    long long value = std::stoll(token.text, &used, 0);
    if (used != token.text.size() || token.quoted) throw std::invalid_argument("");
    return std::uint32_t(value);
  } catch (const std::exception&) {
    fail(where, "not a number: " + token.text);
  }
}

long long signed_number(const Token& token, const std::string& where) {
  try {
    std::size_t used = 0;
    const long long value = std::stoll(token.text, &used, 0);
    if (used != token.text.size() || token.quoted) throw std::invalid_argument("");
    return value;
  } catch (const std::exception&) {
    fail(where, "not a number: " + token.text);
  }
}

Id identifier(const Token& token, const std::string& where) {
  Id id;
  if (!token.text.empty() && std::isdigit(static_cast<unsigned char>(token.text[0]))) {
    id.number = number(token, where);
    if (id.number > 0xFFFF) fail(where, "resource numbers stop at 65535");
  } else {
    for (char c : token.text) id.name += char(std::toupper(static_cast<unsigned char>(c)));
  }
  return id;
}

Bytes read_file(const fs::path& path, const std::string& where) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(where, "cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// ---- Resource layouts -------------------------------------------------------------------

class Compiler {
 public:
  explicit Compiler(fs::path base) : base_(std::move(base)) {}

  void compile(std::istream& in, const std::string& file) {
    std::string line;
    int number_of_line = 0;
    while (std::getline(in, line)) {
      ++number_of_line;
      std::string where = file + ":" + std::to_string(number_of_line);
      auto tokens = tokenize(line, where);
      if (tokens.empty()) continue;
      if (block_ == Block::version) { version_line(tokens, where); continue; }
      if (block_ == Block::dialog) { dialog_line(tokens, where); continue; }
      if (block_ == Block::menu) { menu_line(tokens, where); continue; }
      if (block_ == Block::accelerators) { accelerator_line(tokens, where); continue; }
      statement(tokens, where);
    }
    if (block_ != Block::none) fail(file, "a block has no \"end\"");
    finish_strings();
  }

  Bytes bundle() const;

 private:
  enum class Block { none, version, dialog, menu, accelerators };

  void expect(const std::vector<Token>& t, std::size_t count, const std::string& where) {
    if (t.size() != count) fail(where, "\"" + t[0].text + "\" takes " + std::to_string(count - 1) + " values");
  }

  void statement(const std::vector<Token>& t, const std::string& where) {
    const std::string& word = t[0].text;
    if (word == "language") {
      expect(t, 2, where);
      language_ = number(t[1], where);
    } else if (word == "string") {
      expect(t, 3, where);
      std::uint32_t id = number(t[1], where);
      if (id > 0xFFFF) fail(where, "string numbers stop at 65535");
      strings_[{language_, id}] = t[2].text;
    } else if (word == "rcdata" || word == "bitmap") {
      expect(t, 3, where);
      Bytes data = read_file(base_ / t[2].text, where);
      if (word == "bitmap") {
        if (data.size() < 14 || data[0] != 'B' || data[1] != 'M') fail(where, t[2].text + " is not a BMP file");
        data.erase(data.begin(), data.begin() + 14);
      }
      add(Id{word == "bitmap" ? kBitmap : kRcData, {}}, identifier(t[1], where), std::move(data));
    } else if (word == "resource") {
      if (t.size() == 4 && t[3].quoted) {
        add(identifier(t[1], where), identifier(t[2], where), read_file(base_ / t[3].text, where));
      } else {
        add(identifier(t[1], where), identifier(t[2], where), inline_data(t, where));
      }
    } else if (word == "cursor" || word == "icon") {
      expect(t, 3, where);
      group(word == "cursor", identifier(t[1], where), read_file(base_ / t[2].text, where), where);
    } else if (word == "version") {
      expect(t, 1, where);
      block_ = Block::version;
      version_ = Version{};
    } else if (word == "dialog") {
      dialog_start(t, where);
    } else if (word == "menu") {
      expect(t, 2, where);
      menu_name_ = identifier(t[1], where);
      menu_root_ = MenuNode{};
      menu_path_ = {&menu_root_};
      block_ = Block::menu;
    } else if (word == "accelerators") {
      expect(t, 2, where);
      accelerators_name_ = identifier(t[1], where);
      accelerators_.clear();
      block_ = Block::accelerators;
    } else {
      fail(where, "unknown statement \"" + word + "\"");
    }
  }

  // "int32 V...", "int16 V..." or "bytes V..." after the type and name: the values in order,
  // each within its width (negative values as two's complement).
  static Bytes inline_data(const std::vector<Token>& t, const std::string& where) {
    if (t.size() < 5) fail(where, "resource <type> <name> \"file\" | int32 V... | int16 V... | bytes V...");
    const std::string& kind = t[3].text;
    const int width = kind == "int32" ? 4 : kind == "int16" ? 2 : kind == "bytes" ? 1 : 0;
    if (width == 0 || t[3].quoted) fail(where, "unknown inline data \"" + kind + "\": int32, int16 or bytes");
    const long long low = -(1ll << (8 * width - 1)), high = (1ll << (8 * width)) - 1;
    Bytes data;
    for (std::size_t i = 4; i < t.size(); ++i) {
      const long long value = signed_number(t[i], where);
      if (value < low || value > high) fail(where, t[i].text + " does not fit in " + kind);
      for (int k = 0; k < width; ++k) data.push_back(std::uint8_t((unsigned long long)(value) >> (8 * k)));
    }
    return data;
  }

  void add(Id type, Id name, Bytes data) { resources_.push_back(Resource{std::move(type), std::move(name), language_, std::move(data)}); }

  // String tables: block (id / 16) + 1 holds 16 counted UTF-16 strings.
  void finish_strings() {
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::string>> blocks;
    for (const auto& [key, text] : strings_) {
      auto& block = blocks[{key.first, key.second / 16 + 1}];
      block.resize(16);
      block[key.second % 16] = text;
    }
    for (const auto& [key, texts] : blocks) {
      Bytes data;
      for (const auto& text : texts) {
        auto wide = utf16(text);
        put16(data, std::uint32_t(wide.size()));
        for (char16_t c : wide) put16(data, c);
      }
      resources_.push_back(Resource{Id{kString, {}}, Id{key.second, {}}, key.first, std::move(data)});
    }
  }

  // .ico and .cur files become one group resource and one resource per image.
  void group(bool cursor, Id name, const Bytes& file, const std::string& where) {
    if (file.size() < 6 || get16(file, 0) != 0 || get16(file, 2) != (cursor ? 2u : 1u))
      fail(where, cursor ? "not a .cur file" : "not an .ico file");
    std::uint32_t count = get16(file, 4);
    Bytes directory;
    put16(directory, 0);
    put16(directory, cursor ? 2 : 1);
    put16(directory, count);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::size_t entry = 6 + 16 * std::size_t(i);
      if (entry + 16 > file.size()) fail(where, "image directory cut short");
      std::uint32_t width = file[entry] ? file[entry] : 256, height = file[entry + 1] ? file[entry + 1] : 256;
      std::uint32_t size = get32(file, entry + 8), offset = get32(file, entry + 12);
      if (std::uint64_t(offset) + size > file.size()) fail(where, "image outside the file");
      Bytes image;
      std::uint32_t planes = get16(file, entry + 4), bits = get16(file, entry + 6);
      if (cursor) {
        put16(image, get16(file, entry + 4));  // hot spot x
        put16(image, get16(file, entry + 6));  // hot spot y
        // The planes and bit count of a cursor image come from its bitmap header.
        planes = size >= 16 ? get16(file, offset + 12) : 1;
        bits = size >= 16 ? get16(file, offset + 14) : 1;
      }
      image.insert(image.end(), file.begin() + offset, file.begin() + offset + size);
      std::uint32_t id = ++image_ids_[cursor];
      if (cursor) {
        put16(directory, width);
        put16(directory, height * 2);
      } else {
        directory.push_back(std::uint8_t(file[entry]));
        directory.push_back(std::uint8_t(file[entry + 1]));
        directory.push_back(file[entry + 2]);
        directory.push_back(0);
      }
      put16(directory, planes);
      put16(directory, bits);
      put32(directory, std::uint32_t(image.size()));
      put16(directory, id);
      add(Id{cursor ? kCursor : kIcon, {}}, Id{id, {}}, std::move(image));
    }
    add(Id{cursor ? kGroupCursor : kGroupIcon, {}}, std::move(name), std::move(directory));
  }

  // ---- version block ----
  struct Version {
    std::uint32_t file[4] = {0, 0, 0, 0};
    std::uint32_t product[4] = {0, 0, 0, 0};
    std::uint32_t flags = 0, os = 0x40004, type = 1, subtype = 0;
    std::vector<std::pair<std::string, std::string>> values;
    std::uint32_t language = 0x0409, codepage = 1252;
  };

  void version_line(const std::vector<Token>& t, const std::string& where) {
    const std::string& word = t[0].text;
    if (word == "end") {
      block_ = Block::none;
      add(Id{kVersion, {}}, Id{1, {}}, version_block());
    } else if (word == "fileversion" || word == "productversion") {
      expect(t, 5, where);
      auto* target = word == "fileversion" ? version_.file : version_.product;
      for (int i = 0; i < 4; ++i) target[i] = number(t[std::size_t(i) + 1], where) & 0xFFFF;
    } else if (word == "fileflags" || word == "fileos" || word == "filetype" || word == "filesubtype") {
      expect(t, 2, where);
      std::uint32_t value = number(t[1], where);
      (word == "fileflags" ? version_.flags : word == "fileos" ? version_.os : word == "filetype" ? version_.type : version_.subtype) = value;
    } else if (word == "value") {
      expect(t, 3, where);
      version_.values.emplace_back(t[1].text, t[2].text);
    } else if (word == "translation") {
      expect(t, 3, where);
      version_.language = number(t[1], where);
      version_.codepage = number(t[2], where);
    } else {
      fail(where, "unknown version statement \"" + word + "\"");
    }
  }

  // A version node: length, value length, type, key, padding, value, padding, children.
  static Bytes node(const std::string& key, const Bytes& value, std::uint32_t value_length, std::uint32_t type,
                    const std::vector<Bytes>& children) {
    Bytes out;
    put16(out, 0);
    put16(out, value_length);
    put16(out, type);
    put_text16(out, key);
    align4(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const auto& child : children) {
      align4(out);
      out.insert(out.end(), child.begin(), child.end());
    }
    out[0] = std::uint8_t(out.size());
    out[1] = std::uint8_t(out.size() >> 8);
    return out;
  }

  Bytes version_block() const {
    Bytes fixed;
    put32(fixed, 0xFEEF04BD);
    put32(fixed, 0x00010000);
    put32(fixed, version_.file[0] << 16 | version_.file[1]);
    put32(fixed, version_.file[2] << 16 | version_.file[3]);
    put32(fixed, version_.product[0] << 16 | version_.product[1]);
    put32(fixed, version_.product[2] << 16 | version_.product[3]);
    put32(fixed, 0x3F);
    put32(fixed, version_.flags);
    put32(fixed, version_.os);
    put32(fixed, version_.type);
    put32(fixed, version_.subtype);
    put32(fixed, 0);
    put32(fixed, 0);
    std::vector<Bytes> strings;
    for (const auto& [key, text] : version_.values) {
      Bytes value;
      put_text16(value, text);
      strings.push_back(node(key, value, std::uint32_t(value.size() / 2), 1, {}));
    }
    char table_key[16];
    std::snprintf(table_key, sizeof table_key, "%04X%04X", version_.language & 0xFFFF, version_.codepage & 0xFFFF);
    Bytes table = node(table_key, {}, 0, 1, strings);
    Bytes string_info = node("StringFileInfo", {}, 0, 1, {table});
    Bytes translation;
    put16(translation, version_.language);
    put16(translation, version_.codepage);
    Bytes var = node("Translation", translation, 4, 0, {});
    Bytes var_info = node("VarFileInfo", {}, 0, 1, {var});
    return node("VS_VERSION_INFO", fixed, std::uint32_t(fixed.size()), 0, {string_info, var_info});
  }

  // ---- dialog templates (DLGTEMPLATE and DLGITEMTEMPLATE) ----
  void dialog_start(const std::vector<Token>& t, const std::string& where) {
    if (t.size() < 7) fail(where, "dialog <name> x y cx cy \"Caption\" [style N] [exstyle N] [font POINTS \"Face\"]");
    dialog_name_ = identifier(t[1], where);
    dialog_ = Bytes();
    std::uint32_t style = 0x80C80080;  // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
    std::uint32_t ex_style = 0;
    std::uint32_t points = 0;
    std::string face;
    bool has_style = false;
    for (std::size_t i = 7; i < t.size(); i += 2) {
      if (i + 1 >= t.size()) fail(where, "\"" + t[i].text + "\" needs a value");
      if (t[i].text == "style") { style = number(t[i + 1], where); has_style = true; }
      else if (t[i].text == "exstyle") ex_style = number(t[i + 1], where);
      else if (t[i].text == "font" && i + 2 < t.size()) { points = number(t[i + 1], where); face = t[i + 2].text; ++i; }
      else fail(where, "unknown dialog option \"" + t[i].text + "\"");
    }
    (void)has_style;
    if (!face.empty()) style |= 0x40;  // DS_SETFONT
    put32(dialog_, style);
    put32(dialog_, ex_style);
    put16(dialog_, 0);  // item count, filled in at "end"
    for (int i = 2; i < 6; ++i) put16(dialog_, number(t[std::size_t(i)], where) & 0xFFFF);
    put16(dialog_, 0);  // no menu
    put16(dialog_, 0);  // the standard dialog class
    put_text16(dialog_, t[6].text);
    if (!face.empty()) {
      put16(dialog_, points);
      put_text16(dialog_, face);
    }
    dialog_items_ = 0;
    block_ = Block::dialog;
  }

  void dialog_line(const std::vector<Token>& t, const std::string& where) {
    if (t[0].text == "end") {
      dialog_[8] = std::uint8_t(dialog_items_);
      dialog_[9] = std::uint8_t(dialog_items_ >> 8);
      block_ = Block::none;
      add(Id{kDialog, {}}, dialog_name_, std::move(dialog_));
      return;
    }
    if (t[0].text != "control" || t.size() < 8)
      fail(where, "control <class> \"Text\" id x y cx cy [style N] [exstyle N]");
    std::uint32_t style = 0x50000000;  // WS_CHILD | WS_VISIBLE
    std::uint32_t ex_style = 0;
    for (std::size_t i = 8; i + 1 < t.size(); i += 2) {
      if (t[i].text == "style") style = number(t[i + 1], where);
      else if (t[i].text == "exstyle") ex_style = number(t[i + 1], where);
      else fail(where, "unknown control option \"" + t[i].text + "\"");
    }
    align4(dialog_);
    put32(dialog_, style);
    put32(dialog_, ex_style);
    for (int i = 4; i < 8; ++i) put16(dialog_, number(t[std::size_t(i)], where) & 0xFFFF);
    put16(dialog_, number(t[3], where) & 0xFFFF);
    static const std::map<std::string, std::uint32_t> atoms = {
        {"button", 0x80}, {"edit", 0x81}, {"static", 0x82}, {"listbox", 0x83}, {"scrollbar", 0x84}, {"combobox", 0x85}};
    std::string lower;
    for (char c : t[1].text) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (auto atom = atoms.find(lower); atom != atoms.end() && !t[1].quoted) {
      put16(dialog_, 0xFFFF);
      put16(dialog_, atom->second);
    } else {
      put_text16(dialog_, t[1].text);
    }
    put_text16(dialog_, t[2].text);
    put16(dialog_, 0);  // no creation data
    ++dialog_items_;
  }

  // Menus: a tree built line by line, written at the last "end" as a standard menu template (a
  // header of two zero words; per item its flags, the id unless it opens a popup, the text;
  // MF_END on the last item of each level).
  struct MenuNode {
    std::uint32_t flags = 0;
    std::uint32_t id = 0;
    std::string text;
    std::vector<MenuNode> children;
  };
  static constexpr std::uint32_t kMenuPopup = 0x10, kMenuEnd = 0x80, kMenuSeparator = 0x800;

  void menu_line(const std::vector<Token>& t, const std::string& where) {
    MenuNode& level = *menu_path_.back();
    const std::string& word = t[0].text;
    if (word == "end") {
      if (level.children.empty()) fail(where, "a menu or popup needs items");
      menu_path_.pop_back();
      if (menu_path_.empty()) {
        Bytes data;
        put16(data, 0);
        put16(data, 0);
        write_menu_level(data, menu_root_.children);
        add(Id{kMenu, {}}, menu_name_, std::move(data));
        block_ = Block::none;
      }
      return;
    }
    if (word == "separator") {
      expect(t, 1, where);
      level.children.push_back(MenuNode{kMenuSeparator, 0, {}, {}});
      return;
    }
    bool popup = word == "popup";
    if ((!popup && word != "item") || t.size() < (popup ? 2u : 3u))
      fail(where, "popup \"Text\" | item \"Text\" id [grayed] [disabled] [checked] | separator | end");
    MenuNode node;
    node.text = t[1].text;
    std::size_t options = 2;
    if (popup) {
      node.flags = kMenuPopup;
    } else {
      node.id = number(t[2], where);
      if (node.id > 0xFFFF) fail(where, "menu item ids stop at 65535");
      options = 3;
    }
    for (std::size_t i = options; i < t.size(); ++i) {
      if (t[i].text == "grayed") node.flags |= 0x1;
      else if (t[i].text == "disabled") node.flags |= 0x2;
      else if (t[i].text == "checked") node.flags |= 0x8;
      else fail(where, "unknown menu item option \"" + t[i].text + "\"");
    }
    level.children.push_back(std::move(node));
    if (popup) menu_path_.push_back(&level.children.back());
  }

  static void write_menu_level(Bytes& out, const std::vector<MenuNode>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const MenuNode& item = items[i];
      put16(out, item.flags | (i + 1 == items.size() ? kMenuEnd : 0));
      if (!(item.flags & kMenuPopup)) put16(out, item.id);
      put_text16(out, item.text);
      if (item.flags & kMenuPopup) write_menu_level(out, item.children);
    }
  }

  // ---- accelerator table: entries of 8 bytes (flags, key, command, padding), the last
  // flagged as such ----
  struct Accelerator {
    std::uint32_t flags, key, command;
  };

  void accelerator_line(const std::vector<Token>& t, const std::string& where) {
    static constexpr std::uint32_t kVirtualKey = 0x01, kShift = 0x04, kControl = 0x08, kAlt = 0x10, kLast = 0x80;
    if (t[0].text == "end") {
      expect(t, 1, where);
      if (accelerators_.empty()) fail(where, "an accelerator table needs keys");
      Bytes data;
      for (std::size_t i = 0; i < accelerators_.size(); ++i) {
        put16(data, accelerators_[i].flags | (i + 1 == accelerators_.size() ? kLast : 0));
        put16(data, accelerators_[i].key);
        put16(data, accelerators_[i].command);
        put16(data, 0);
      }
      add(Id{kAccelerators, {}}, accelerators_name_, std::move(data));
      block_ = Block::none;
      return;
    }
    if (t[0].text != "key" || t.size() < 3) fail(where, "key VIRTUAL-KEY COMMAND [alt] [control] [shift] | end");
    Accelerator entry{kVirtualKey, number(t[1], where), number(t[2], where)};
    if (entry.key > 0xFF) fail(where, "virtual keys stop at 255");
    if (entry.command > 0xFFFF) fail(where, "commands stop at 65535");
    for (std::size_t i = 3; i < t.size(); ++i) {
      if (t[i].text == "alt") entry.flags |= kAlt;
      else if (t[i].text == "control") entry.flags |= kControl;
      else if (t[i].text == "shift") entry.flags |= kShift;
      else fail(where, "unknown key option \"" + t[i].text + "\"");
    }
    accelerators_.push_back(entry);
  }

  fs::path base_;
  std::uint32_t language_ = 0x0409;
  Block block_ = Block::none;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> strings_;
  std::vector<Resource> resources_;
  std::map<bool, std::uint32_t> image_ids_;
  Version version_;
  Id dialog_name_;
  Bytes dialog_;
  Id menu_name_;
  MenuNode menu_root_;
  std::vector<MenuNode*> menu_path_;
  Id accelerators_name_;
  std::vector<Accelerator> accelerators_;
  std::uint32_t dialog_items_ = 0;
};

Bytes Compiler::bundle() const {
  Bytes names;
  Bytes data;
  std::size_t table_size = sizeof(norv::resources::BundleHeader) + resources_.size() * sizeof(norv::resources::BundleEntry);
  auto name_offset = [&](const Id& id) -> std::uint32_t {
    if (id.name.empty()) return 0;
    std::uint32_t at = std::uint32_t(table_size + names.size());
    names.insert(names.end(), id.name.begin(), id.name.end());
    names.push_back(0);
    return at;
  };
  Bytes entries;
  std::vector<std::size_t> data_offsets;
  for (const auto& r : resources_) {
    put32(entries, r.type.number);
    put32(entries, name_offset(r.type));
    put32(entries, r.name.number);
    put32(entries, name_offset(r.name));
    put32(entries, r.language);
    put32(entries, 0);  // data offset, below
    put32(entries, std::uint32_t(r.data.size()));
  }
  while ((table_size + names.size()) % 8) names.push_back(0);
  std::size_t data_start = table_size + names.size();
  for (std::size_t i = 0; i < resources_.size(); ++i) {
    while (data.size() % 8) data.push_back(0);
    std::uint32_t at = std::uint32_t(data_start + data.size());
    std::size_t slot = i * sizeof(norv::resources::BundleEntry) + 20;
    for (int k = 0; k < 4; ++k) entries[slot + std::size_t(k)] = std::uint8_t(at >> (8 * k));
    data.insert(data.end(), resources_[i].data.begin(), resources_[i].data.end());
  }
  Bytes out;
  put32(out, norv::resources::kBundleMagic);
  put32(out, norv::resources::kBundleVersion);
  put32(out, std::uint32_t(resources_.size()));
  put32(out, std::uint32_t(data_start + data.size()));
  out.insert(out.end(), entries.begin(), entries.end());
  out.insert(out.end(), names.begin(), names.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::string generated_source(const Bytes& bundle, const std::string& input) {
  std::ostringstream out;
  out << "// Generated by norv_rc from " << fs::path(input).filename().string() << "; do not edit.\n"
      << "#include \"norv/resource_bundle.h\"\n\nnamespace {\n\n"
      << "__attribute__((section(\"" << norv::resources::kBundleSection << "\"), used, aligned(8)))\n"
      << "const unsigned char kBundle[" << bundle.size() << "] = {";
  for (std::size_t i = 0; i < bundle.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    out << " " << unsigned(bundle[i]) << ",";
  }
  out << "\n};\n\n"
      << "struct Registration {\n"
      << "  Registration() { norv_register_resource_bundle(kBundle, sizeof kBundle); }\n"
      << "  ~Registration() { norv_unregister_resource_bundle(kBundle); }\n"
      << "  Registration(const Registration&) = delete;\n"
      << "  Registration& operator=(const Registration&) = delete;\n"
      << "};\n"
      << "const Registration g_registration;\n\n}  // namespace\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: norv_rc INPUT.rc OUTPUT.cpp\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error(std::string(argv[1]) + ": cannot read");
    Compiler compiler(fs::path(argv[1]).parent_path());
    compiler.compile(in, argv[1]);
    std::string source = generated_source(compiler.bundle(), argv[1]);
    norv::HostTemporaryFile temporary{fs::path(argv[2])};
    {
      std::ofstream out;
      if (!temporary.path().empty()) out.open(temporary.path(), std::ios::binary);
      out << source;
      if (!out) throw std::runtime_error(std::string(argv[2]) + ": cannot write");
    }
    if (!temporary.replace(argv[2])) throw std::runtime_error(std::string(argv[2]) + ": cannot replace");
  } catch (const std::exception& error) {
    std::cerr << "norv_rc: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
