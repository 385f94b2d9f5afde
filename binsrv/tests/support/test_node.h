// A namespace node for the picon store's tests, until the browser's own nodes exist: a file item
// with a Windows path and a last-write time that the test sets, answering GetStorePath and the
// times of GetInfo, and optionally a desktop item whose icon is a picture of the test's.
#pragma once

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "binsrv/namespace_leaf.h"

namespace binsrv::test {

class TestNode final : public NamespaceLeaf, public INamespaceStorage, public IDesktopIcon {
 public:
  TestNode(std::string path, std::uint64_t written) : path_(std::move(path)), written_(written) {}

  void set_written(std::uint64_t written) { written_ = written; }
  // Makes this node a desktop item without a path, whose icon is the given 24-bit picture.
  void set_icon(int width, int height, std::vector<BYTE> pixels) {
    desktop_ = true;
    icon_width_ = width;
    icon_height_ = height;
    icon_ = std::move(pixels);
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || (iid == IID_INamespaceNode && !desktop_)) *out = static_cast<INamespaceNode*>(this);
    else if (iid == IID_INamespaceStorage && !desktop_) *out = static_cast<INamespaceStorage*>(this);
    else if (iid == IID_IDesktopIcon && desktop_) *out = static_cast<IDesktopIcon*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  // Test nodes live on the test's stack.
  ULONG Release() override { return --refs_; }

  HRESULT GetInfo(BinItemInfo* info) override {
    if ((info->mask & ~BIN_INFO_TIMES) != 0) return E_FAIL;
    info->written.dwLowDateTime = DWORD(written_);
    info->written.dwHighDateTime = DWORD(written_ >> 32);
    return S_OK;
  }

  HRESULT GetStorePath(char* path) override {
    if (path_.size() >= MAX_PATH) return E_FAIL;
    std::memcpy(path, path_.c_str(), path_.size() + 1);
    return S_OK;
  }
  HRESULT GetPath(char* path) override { return GetStorePath(path); }
  HRESULT Reserved5() override { return E_FAIL; }

  // The icon in a buffer of the C heap, as the drawing surface's buffers are (FreeBuffer frees).
  HRESULT GetIconBitmap(BinImageDescriptor* picture, LONG) override {
    auto* bits = static_cast<BYTE*>(std::malloc(icon_.size() + 8));
    if (bits == nullptr) return E_OUTOFMEMORY;
    std::memcpy(bits, icon_.data(), icon_.size());
    *picture = {1, SHORT(icon_width_), SHORT(icon_height_), bits, LONG(icon_width_ * 3)};
    return S_OK;
  }
  HRESULT GetIconSize(LONG* width, LONG* height) override {
    *width = icon_width_;
    *height = icon_height_;
    return S_OK;
  }

 private:
  std::string path_;
  std::uint64_t written_;
  std::atomic<ULONG> refs_{1};
  bool desktop_ = false;
  int icon_width_ = 0, icon_height_ = 0;
  std::vector<BYTE> icon_;
};

}  // namespace binsrv::test
