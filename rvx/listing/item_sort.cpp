#include "listing/item_sort.h"

#include <algorithm>
#include <string>

#include "norv/utf8_text.h"
#include "rvx/ibin_browser.h"
#include "win/crt.h"

namespace rvx {

namespace {

// Every item's key is worked out once; the sort then compares only keys. Names compare by whole
// characters, lower-cased: for ASCII names as _stricmp does, and a name beyond ASCII keeps its
// letters whole and finds Ä beside ä. A key holds those characters in UTF-8's form, whose bytes
// compare as the characters' codes do, so that the key of a name of up to 15 bytes needs no memory
// of its own.
using TextKey = std::string;

struct SortEntry {
  std::unique_ptr<BinItem> item;
  TextKey key;  // lower-cased name, or for the type order extension then base name
};

int CompareText(const TextKey& a, const TextKey& b) { return a.compare(b); }

// A code in UTF-8's form: one to four bytes whose order is the codes' order (surrogate codes
// included, which a key never drops).
void AppendCode(TextKey& key, char32_t code) {
  if (code < 0x80) {
    key += char(code);
  } else if (code < 0x800) {
    key += char(0xC0 | (code >> 6));
    key += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    key += char(0xE0 | (code >> 12));
    key += char(0x80 | ((code >> 6) & 0x3F));
    key += char(0x80 | (code & 0x3F));
  } else {
    key += char(0xF0 | ((code >> 18) & 0x07));
    key += char(0x80 | ((code >> 12) & 0x3F));
    key += char(0x80 | ((code >> 6) & 0x3F));
    key += char(0x80 | (code & 0x3F));
  }
}

TextKey Lowered(const std::string& text) {
  TextKey key;
  key.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const norv::platform::TextChar c = norv::platform::char_at(text, at);
    AppendCode(key, norv::platform::lower_case_char(c.code));
    at += c.bytes;
  }
  return key;
}

TextKey TypeKey(const std::string& name) {
  char drive[MAX_PATH] = "", dir[MAX_PATH] = "", base[MAX_PATH] = "", ext[MAX_PATH] = "";
  _splitpath(name.c_str(), drive, dir, base, ext);
  return Lowered(std::string(ext) + base);
}

int CompareTimes(const FILETIME& a, const FILETIME& b) { return CompareFileTime(&a, &b); }

// The comparison of one mode, reversed when asked; ties of size and date fall back on the name.
int Compare(const SortEntry& a, const SortEntry& b, LONG mode, const TextKey& nameA, const TextKey& nameB) {
  switch (mode) {
    case BIN_SORT_SIZE:
      if (a.item->size != b.item->size) return a.item->size < b.item->size ? -1 : 1;
      return CompareText(nameA, nameB);
    case BIN_SORT_TYPE:
      return CompareText(a.key, b.key);
    case BIN_SORT_DATE:
      if (const int byTime = CompareTimes(a.item->lastWrite, b.item->lastWrite); byTime != 0) return byTime;
      return CompareText(nameA, nameB);
    default:
      return CompareText(nameA, nameB);
  }
}

struct Sorter {
  LONG mode;
  bool reverse;
  std::vector<TextKey> names;  // lower-cased names, by position in `entries`

  // A stable sort of [first, last): equal entries keep their order in both directions.
  void Sort(std::vector<SortEntry>& entries, std::size_t first, std::size_t last) {
    std::vector<std::size_t> order(last - first);
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = first + i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const int result = Compare(entries[a], entries[b], mode, names[a], names[b]);
      return reverse ? result > 0 : result < 0;
    });
    // Position first + i takes the entry at order[i]. Each cycle of that permutation is followed
    // in place, one entry held aside at a time, so that no second list of the entries is made.
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i] == first + i) continue;
      SortEntry held = std::move(entries[first + i]);
      TextKey heldName = std::move(names[first + i]);
      std::size_t at = i;
      while (order[at] != first + i) {
        const std::size_t from = order[at];
        entries[first + at] = std::move(entries[from]);
        names[first + at] = std::move(names[from]);
        order[at] = first + at;
        at = from - first;
      }
      entries[first + at] = std::move(held);
      names[first + at] = std::move(heldName);
      order[at] = first + at;
    }
  }
};

std::vector<SortEntry> Entries(ItemRecords& items, LONG mode, Sorter& sorter) {
  std::vector<SortEntry> entries;
  entries.reserve(items.size());
  sorter.names.reserve(items.size());
  for (auto& item : items) {
    sorter.names.push_back(Lowered(item->name));
    TextKey key = mode == BIN_SORT_TYPE ? TypeKey(item->name) : TextKey();
    entries.push_back({std::move(item), std::move(key)});
  }
  return entries;
}

void TakeBack(std::vector<SortEntry>& entries, ItemRecords& items) {
  for (std::size_t i = 0; i < entries.size(); ++i) items[i] = std::move(entries[i].item);
  LinkInOrder(items);
}

// Folders first: the list is cut at its first non-folder, and each side is sorted on its own.
void SortFoldersAndFiles(std::vector<SortEntry>& entries, Sorter& sorter) {
  const auto cut = std::find_if(entries.begin(), entries.end(),
                                [](const SortEntry& entry) { return !entry.item->attributes.folder; });
  const auto cutAt = std::size_t(cut - entries.begin());
  sorter.Sort(entries, 0, cutAt);
  sorter.Sort(entries, cutAt, entries.size());
}

char32_t GroupOf(const BinItem& item, bool firstIsFolderGroup) { return firstIsFolderGroup ? 0 : NameGroup(item.name); }

}  // namespace

void SortListing(ItemRecords& items, LONG mode, bool reverse) {
  if (mode == BIN_SORT_GROUPS) {
    LinkInOrder(items);
    return;
  }
  Sorter sorter{mode, reverse, {}};
  std::vector<SortEntry> entries = Entries(items, mode, sorter);
  if (mode == BIN_SORT_NAME) {
    // The buckets are sorted one by one: runs of the same bucket, the folders' bucket first.
    std::size_t start = 0;
    while (start < entries.size()) {
      const bool folders = entries[start].item->attributes.folder && !entries[start].item->shellItem;
      const char32_t group = GroupOf(*entries[start].item, folders);
      std::size_t end = start + 1;
      while (end < entries.size()) {
        const bool nextFolders = entries[end].item->attributes.folder && !entries[end].item->shellItem;
        if (nextFolders != folders || GroupOf(*entries[end].item, nextFolders) != group) break;
        ++end;
      }
      sorter.Sort(entries, start, end);
      start = end;
    }
  } else {
    SortFoldersAndFiles(entries, sorter);
  }
  TakeBack(entries, items);
}

void ResortListing(ItemRecords& items, LONG mode, bool reverse) {
  Sorter sorter{mode == BIN_SORT_GROUPS ? BIN_SORT_NAME : mode, reverse, {}};
  std::vector<SortEntry> entries = Entries(items, sorter.mode, sorter);
  SortFoldersAndFiles(entries, sorter);
  TakeBack(entries, items);
}

}  // namespace rvx
