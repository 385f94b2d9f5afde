// The queue of items whose picons a folder's loader thread fetches: at most 1024 entries served
// newest first; when it is full, the entries whose cells left the view make room, and a request
// that still finds no room is dropped. One lock guards it (the window thread queues and stops,
// the loader thread takes).
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace binsrv {

template <class Item>
class PiconQueue {
 public:
  static constexpr std::size_t kCapacity = 1024;

  // How the queue reads and marks an item: whether it is in view, and its queued flag.
  struct Access {
    std::function<bool(const Item*)> inView;
    std::function<bool(const Item*)> queued;
    std::function<void(Item*, bool)> setQueued;
  };

  explicit PiconQueue(Access access) : access_(std::move(access)) {}

  // True when the item is (or already was) queued.
  bool Push(Item* item) {
    std::lock_guard guard(lock_);
    if (access_.queued(item)) return true;
    if (items_.size() >= kCapacity) {
      for (std::size_t i = 0; i < items_.size();) {
        if (access_.inView(items_[i])) {
          ++i;
          continue;
        }
        access_.setQueued(items_[i], false);
        items_[i] = items_.back();
        items_.pop_back();
      }
      if (items_.size() >= kCapacity) return false;
    }
    items_.push_back(item);
    access_.setQueued(item, true);
    return true;
  }

  // The newest entry, its queued flag cleared; null when empty.
  Item* TakeNewest() {
    std::lock_guard guard(lock_);
    if (items_.empty()) return nullptr;
    Item* item = items_.back();
    items_.pop_back();
    access_.setQueued(item, false);
    return item;
  }

  void Clear() {
    std::lock_guard guard(lock_);
    for (Item* item : items_) access_.setQueued(item, false);
    items_.clear();
  }

  std::size_t Size() {
    std::lock_guard guard(lock_);
    return items_.size();
  }

 private:
  Access access_;
  std::mutex lock_;
  std::vector<Item*> items_;
};

}  // namespace binsrv
