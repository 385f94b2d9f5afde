// A growable byte block for row converters, and the base of converters that keep one.
#pragma once

#include <cstdint>

#include "win/errors.h"

namespace pixvert {

class ByteBuffer {
 public:
  explicit ByteBuffer(bool keepContents = false) : keepContents_(keepContents) {}
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer() { Free(); }

  // At least n bytes; the contents move along when the keep-contents flag is set. A failed
  // allocation keeps the old block.
  HRESULT Reserve(std::int32_t n);
  void Free();

  std::uint8_t* data() const { return data_; }
  std::int32_t capacity() const { return capacity_; }

 private:
  std::int32_t capacity_ = 0;
  std::uint8_t* data_ = nullptr;
  bool keepContents_;
};

class BufferedConverter {
 public:
  BufferedConverter() : buffer_(true) {}
  virtual ~BufferedConverter() = default;
  virtual HRESULT Convert(const std::uint8_t* source, std::int32_t length) = 0;

 protected:
  HRESULT Reserve(std::int32_t n) {
    const HRESULT hr = buffer_.Reserve(n);
    data_ = buffer_.data();
    return hr;
  }
  std::uint8_t* data_ = nullptr;

 private:
  ByteBuffer buffer_;
};

}  // namespace pixvert
