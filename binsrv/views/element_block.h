// A display list in one block of the C heap: the element headers first, then every header's
// records, so that whoever is handed the block frees it with one std::free.
#pragma once

#include <cstring>
#include <vector>

#include "binsrv/display_list.h"

namespace binsrv {

class ElementBlock {
 public:
  // An element of `count` records of type Record.
  template <class Record>
  void Add(SHORT kind, const Record* records, std::size_t count) {
    Add(kind, records, sizeof(Record), count);
  }
  template <class Record>
  void Add(SHORT kind, const Record& record) {
    Add(kind, &record, sizeof(Record), 1);
  }
  void Add(SHORT kind, const void* records, std::size_t recordSize, std::size_t count);

  std::size_t size() const { return parts_.size(); }
  // The block (null when empty or out of memory) and its header count.
  BinElementHeader* Finish(LONG* count) const;

 private:
  struct Part {
    SHORT kind;
    WORD count;
    std::vector<unsigned char> bytes;
  };
  std::vector<Part> parts_;
};

}  // namespace binsrv
