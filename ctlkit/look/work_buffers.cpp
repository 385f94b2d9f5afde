// The process-wide list of work buffers and the engine operations over it.
#include "look/work_buffers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <mutex>
#include <new>

#include "ctlkit/render_engine.h"
#include "look/surface24.h"
#include "win/gdi.h"
#include "win/gdi_window.h"
#include "win/user.h"

namespace ctlkit::look {
namespace {

constexpr DWORD kFirstBufferId = 500;
// A buffer larger than any screen is refused like one that cannot be allocated.
constexpr std::int64_t kMaxBufferBytes = std::int64_t{256} << 20;

// Guards the list, not the records: callers go on using a found record after the lock is released.
std::mutex g_buffers_lock;
std::list<WorkBuffer>& Buffers() {
  // A std::list keeps its elements in place when others are added, which the pointers from
  // FindWorkBuffer depend on.
  static auto* buffers = new std::list<WorkBuffer>();  // kept to the process's end
  return *buffers;
}
std::atomic<int> g_display_depth{0};

}  // namespace

BYTE* WorkBuffer::pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= width || y >= height || pixels.empty()) return nullptr;
  // Rows are stored bottom-up, so y = 0 of a 10-row buffer is the tenth row in memory.
  return pixels.data() + (height - 1 - y) * Stride24(width) + std::ptrdiff_t{x} * 3;
}

WorkBuffer* FindWorkBuffer(DWORD id) {
  std::lock_guard lock(g_buffers_lock);
  for (WorkBuffer& buffer : Buffers()) {
    if (buffer.id == id) return &buffer;
  }
  return nullptr;
}

int DisplayDepth() {
  int depth = g_display_depth.load();
  if (depth != 0) return depth;
  HWND active = GetActiveWindow();
  if (active == nullptr) return 0;
  if (HDC dc = GetDC(active)) {
    depth = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(active, dc);
  }
  // If GetDC failed this stores 0, which reads as not yet measured, and the next call tries again.
  g_display_depth.store(depth);
  return depth;
}

BufferTap::BufferTap(DWORD id) {
  if (id == 0) return;
  buffer_ = FindWorkBuffer(id);
  // The depth is stamped when filling starts; CopyBuffer later compares it with the current one.
  if (buffer_ != nullptr && !buffer_->valid) buffer_->screen_depth = DisplayDepth();
}

// Call only while copying() is true, as buffer_ is not tested for null here.
bool BufferTap::CopyTo(BYTE* p, int x, int y) const {
  const BYTE* q = buffer_->pixel(x, y);
  if (q == nullptr) return false;
  std::memcpy(p, q, 3);
  return true;
}

void BufferTap::Keep(const BYTE* p, int x, int y) const {
  if (buffer_ == nullptr || buffer_->valid) return;
  if (BYTE* q = buffer_->pixel(x, y)) std::memcpy(q, p, 3);
}

}  // namespace ctlkit::look

namespace ctlkit {

using look::Buffers;
using look::FindWorkBuffer;
using look::WorkBuffer;

HRESULT NorvRenderEngine::GetBuffer(DWORD* id, LONG width, LONG height) {
  if (id == nullptr) return E_INVALIDARG;
  // A caller that already has an id only learns whether its record exists; the size is not
  // compared. FindWorkBuffer takes the same non-recursive lock, so this must come before the guard
  // below.
  if (*id != 0) return FindWorkBuffer(*id) != nullptr ? 0 : 1;
  std::lock_guard lock(look::g_buffers_lock);
  auto& buffers = Buffers();
  // Only the first record is offered for reuse, so callers asking for its size share one buffer.
  if (!buffers.empty() && buffers.front().width == width && buffers.front().height == height) {
    *id = buffers.front().id;
    return 0;
  }
  const std::int64_t bytes = look::Stride24(std::max<LONG>(width, 0)) * std::int64_t{std::max<LONG>(height, 0)};
  DWORD next = look::kFirstBufferId;
  for (const WorkBuffer& buffer : buffers) next = std::max(next, buffer.id + 1);
  *id = 0;
  // Refusal and failed allocation both return 0 with *id at 0, so callers must look at the id, not
  // the result.
  if (bytes > look::kMaxBufferBytes) return 0;
  try {
    WorkBuffer record;
    record.pixels.assign(static_cast<std::size_t>(bytes), 0);
    record.id = next;
    record.width = width;
    record.height = height;
    // The record is complete before it joins the list, so running out of memory leaves the list as
    // it was.
    buffers.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  *id = next;
  return 0;
}

HRESULT NorvRenderEngine::SetBufferValid(DWORD id, BOOL valid) {
  WorkBuffer* buffer = FindWorkBuffer(id);
  if (buffer == nullptr) return 1;
  buffer->valid = valid != 0;
  return 0;
}

HRESULT NorvRenderEngine::CopyBuffer(BITMAPINFOHEADER* bih, BYTE* bits, DWORD id, const RECT* rect) {
  WorkBuffer* buffer = FindWorkBuffer(id);
  if (buffer == nullptr || buffer->pixels.empty()) return 1;
  // A buffer rendered at another display depth is marked invalid, and the next BufferTap on it
  // fills it again.
  if (buffer->screen_depth != look::DisplayDepth()) buffer->valid = false;
  if (!buffer->valid) return 1;
  const look::Surface24 surface(bih, bits);
  if (!surface.ok()) return E_INVALIDARG;
  if (surface.width() == buffer->width && surface.height() == buffer->height) {
    std::memcpy(bits, buffer->pixels.data(), buffer->pixels.size());
    return 0;
  }
  look::Rect area = surface.bounds();
  if (rect != nullptr) area = area.intersect({rect->left, rect->top, rect->right, rect->bottom});
  area = area.intersect({0, 0, buffer->width, buffer->height});
  if (area.empty()) return 0;
  for (int y = area.top; y < area.bottom; ++y) {
    // The clipping above keeps buffer->pixel from returning null. Rows are copied one at a time
    // because the strides can differ.
    std::memcpy(surface.pixel(area.left, y), buffer->pixel(area.left, y), std::size_t(area.right - area.left) * 3);
  }
  return 0;
}

}  // namespace ctlkit
