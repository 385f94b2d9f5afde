// The one COM reference holder: every way a reference comes in or goes out leaves the object's
// count where the caller expects it.
#include "norv/com_ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "win/unknown.h"

namespace {

// Counts its references; never freed by them, so a test can look at the count afterwards.
class Counted final : public IUnknown {
 public:
  // Refuses every interface without touching the count, so a count seen by a test comes from
  // AddRef and Release alone.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  ULONG count = 1;  // the reference its maker holds
};

// `use` receives an object whose count is 1, and count_after is compared once `use` has returned
// and its local holders are destroyed. 0 means a holder took over the maker's reference and gave
// it back; 1 means that reference is still the caller's.
struct HolderCase {
  const char* name;
  std::function<void(Counted& object)> use;
  ULONG count_after;
};

TEST(ComRef, EveryWayInAndOutKeepsTheCount) {
  const HolderCase cases[] = {
      {"adopted by the constructor", [](Counted& o) { norv::ComRef<IUnknown> ref(&o); }, 0},
      {"adopted", [](Counted& o) { auto ref = norv::ComRef<IUnknown>::adopt(&o); }, 0},
      {"shared", [](Counted& o) { auto ref = norv::ComRef<IUnknown>::share(&o); }, 1},
      {"copied", [](Counted& o) {
         norv::ComRef<IUnknown> ref(&o);
         norv::ComRef<IUnknown> copy = ref;
         // Adopting leaves the count at 1 and the copy adds its own reference, 1 + 1 = 2; the two
         // destructors then bring it to 0.
         EXPECT_EQ(o.count, 2u);
       },
       0},
      {"moved", [](Counted& o) {
         norv::ComRef<IUnknown> ref(&o);
         norv::ComRef<IUnknown> moved = std::move(ref);
         EXPECT_FALSE(ref);
         // A move hands the reference over without AddRef. The emptied source must not release it
         // as well, or the unsigned count would wrap below 0.
         EXPECT_EQ(o.count, 1u);
       },
       0},
      {"released to the caller", [](Counted& o) {
         norv::ComRef<IUnknown> ref(&o);
         EXPECT_EQ(ref.release(), &o);
         EXPECT_FALSE(ref);
       },
       1},
      {"detached to the caller", [](Counted& o) { EXPECT_EQ(norv::ComRef<IUnknown>(&o).detach(), &o); }, 1},
      {"reset to nothing", [](Counted& o) {
         norv::ComRef<IUnknown> ref(&o);
         ref.reset();
         EXPECT_EQ(o.count, 0u);
         EXPECT_FALSE(ref);
       },
       0},
      {"reset to another", [](Counted& o) {
         Counted other;
         norv::ComRef<IUnknown> ref(&other);
         // Resetting releases `other` (1 to 0) and adopts the new object without AddRef, so its
         // count stays 1 until the holder goes.
         ref.reset(&o);
         EXPECT_EQ(other.count, 0u);
         EXPECT_EQ(ref.get(), &o);
       },
       0},
      {"filled through put", [](Counted& o) {
         Counted before;
         // The holder starts out full because the store through put is a plain pointer write,
         // which by itself releases nothing.
         norv::ComRef<IUnknown> ref(&before);
         *ref.put() = &o;
         EXPECT_EQ(before.count, 0u) << "put gives back what was held";
       },
       0},
      {"filled through put_void", [](Counted& o) {
         norv::ComRef<IUnknown> ref = nullptr;
         *ref.put_void() = static_cast<IUnknown*>(&o);
         EXPECT_EQ(ref.get(), &o);
       },
       0},
  };
  for (const HolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Counted object;
    c.use(object);
    EXPECT_EQ(object.count, c.count_after);
  }
}

}  // namespace
