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
  // Bytes kept after the records (texts the records point at); Finish gives their address.
  void Reserve(std::size_t bytes) { extra_ = bytes; }
  // The block (null when empty or out of memory) and its header count.
  BinElementHeader* Finish(LONG* count, char** extra = nullptr) const;
  // The records of header `index` of a finished block.
  template <class Record>
  static Record* RecordsOf(BinElementHeader* block, std::size_t index) {
    return static_cast<Record*>(const_cast<void*>(block[index].records));
  }

 private:
  struct Part {
    SHORT kind;
    WORD count;
    std::vector<unsigned char> bytes;
  };
  std::vector<Part> parts_;
  std::size_t extra_ = 0;
};

}  // namespace binsrv
