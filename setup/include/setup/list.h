// The list the installer and the player's uninstall program keep everything in: the container's
// directory, the component table, section and path lists. A circular doubly linked list with one
// sentinel node and an element count (std::list is exactly that); a position is an iterator, and
// the sentinel is end(), so inserting before it appends.
#pragma once

#include <cstddef>
#include <iterator>
#include <list>
#include <utility>

namespace setup {

template <class T>
class List {
 public:
  using iterator = typename std::list<T>::iterator;
  using const_iterator = typename std::list<T>::const_iterator;

  iterator begin() { return nodes_.begin(); }
  iterator end() { return nodes_.end(); }
  const_iterator begin() const { return nodes_.begin(); }
  const_iterator end() const { return nodes_.end(); }
  std::size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }
  T& front() { return nodes_.front(); }
  const T& front() const { return nodes_.front(); }
  T& back() { return nodes_.back(); }
  const T& back() const { return nodes_.back(); }

  // Inserts `element` before `position` (at the end when given end()); the new node's position.
  iterator InsertBefore(const_iterator position, T element) { return nodes_.insert(position, std::move(element)); }
  iterator Append(T element) { return InsertBefore(end(), std::move(element)); }
  // Unlinks one node and frees it with its element; the position behind it.
  iterator Unlink(const_iterator position) { return nodes_.erase(position); }
  // Moves every node of `other` before `position`, in order; `other` is left empty.
  void SpliceBefore(const_iterator position, List& other) { nodes_.splice(position, other.nodes_); }
  // Unlinks every node. Elements that own something (a std::unique_ptr to a class with a
  // virtual destructor, for instance) free it; plain pointers are kept by whoever owns them.
  void Clear() { nodes_.clear(); }

 private:
  std::list<T> nodes_;
};

}  // namespace setup
