// cursorprovider.so: the suite's stand-in for the outside cursor provider that the controls,
// the panels and the help server ask for their cursors. Kinds: 0 arrow, 1 busy, 2 four-way,
// 3 left-right and 4 up-down sizing, 7 link; any other kind is the arrow.
// With NORV_CURSOR_LOG naming a file, each Init appends a line: "set K" when it sets kind K and
// asks for the kind before, "put K" when it only sets K; tests read which cursors a piece of
// work showed and in what order.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "ctlkit/ids.h"
#include "ctlkit/look_config.h"
#include "foundation/comutils.h"
#include "win/errors.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

LPCSTR SystemCursorFor(LONG kind) {
  switch (kind) {
    case 1: return IDC_WAIT;
    case 2: return IDC_SIZEALL;
    case 3: return IDC_SIZEWE;
    case 4: return IDC_SIZENS;
    case 7: return IDC_HAND;
    default: return IDC_ARROW;
  }
}

class CursorProvider final : public ComUtilsObject, public INorvCursors {
 public:
  CursorProvider(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {}
  static ComUtilsObject* Create(IUnknown* outer, HRESULT* hr) { return new (std::nothrow) CursorProvider(outer, hr); }

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    if (iid == IID_INorvCursors) return ComUtilsGetInterface(static_cast<INorvCursors*>(this), ppv);
    return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
  }
  COMUTILS_FORWARD_IUNKNOWN

  HCURSOR GetCursor(LONG kind) override { return LoadCursorA(nullptr, SystemCursorFor(kind)); }

  HRESULT Init(LONG kind, LONG* previous) override {
    const LONG before = current_.exchange(kind);
    if (previous != nullptr) *previous = before;
    SetCursor(GetCursor(kind));
    Log(previous != nullptr ? "set" : "put", kind);
    return S_OK;
  }

 private:
  static void Log(const char* how, LONG kind) {
    const char* path = std::getenv("NORV_CURSOR_LOG");
    if (path == nullptr || path[0] == '\0') return;
    static std::mutex lock;
    const std::lock_guard guard(lock);
    if (std::FILE* log = std::fopen(path, "a")) {
      std::fprintf(log, "%s %ld\n", how, static_cast<long>(kind));
      std::fclose(log);
    }
  }

  // Every provider of the process shares the cursor, so they share what was set last.
  static std::atomic<LONG> current_;
};

std::atomic<LONG> CursorProvider::current_{0};

ComUtilsClassEntry g_provider(&CLSID_NorvCursors, CursorProvider::Create, nullptr, nullptr);

}  // namespace
