// Use counts of shared files: the three registry stores after raise and release sequences, and
// the order in which a path is released.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "setup/use_counts.h"
#include "win/errors.h"
#include "win/registry.h"

namespace {

const std::string kPath = "C:\\WINDOWS\\SYSTEM\\Norv\\binsrv2.so";

// A missing key and a missing value both give nullopt, so "not counted" stays distinct from a
// stored count of 0.
std::optional<DWORD> CountIn(const std::string& key_path, const std::string& value = kPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD count = 0, size = sizeof count, type = 0;
  const bool found = RegQueryValueExA(key, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) ==
                     ERROR_SUCCESS;
  RegCloseKey(key);
  return found ? std::optional<DWORD>(count) : std::nullopt;
}

// The system and maker keys lose only the value named kPath, whereas the component keys used by
// these tests are removed whole. A leftover "Dll" count would change which key
// ReleaseComponentCount meets first.
void DeleteStores() {
  for (const char* key : {setup::kSystemCountsKey, setup::kMakerCountsKey}) {
    HKEY open = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &open) == ERROR_SUCCESS) {
      RegDeleteValueA(open, kPath.c_str());
      RegCloseKey(open);
    }
  }
  for (const char* component : {"Fonts", "Dll", "Zeta"})
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(setup::kComponentCountsKey) + "\\" + component).c_str());
}

// The stores live in the registry, which outlasts a test run that stops midway, so they are
// cleared before each test as well as after it.
class UseCounts : public ::testing::Test {
 protected:
  void SetUp() override { DeleteStores(); }
  void TearDown() override { DeleteStores(); }
};

TEST_F(UseCounts, RaiseAndReleaseSequencesLeaveTheirCounts) {
  enum Op { raise_system, release_system, raise_maker, release_maker };
  struct Step {
    Op op;
    bool result;
    // The counts expected in the two stores after the step; nullopt means that the value is
    // absent.
    std::optional<DWORD> system, maker;
  };
  // The rows run on one shared state, so their order matters. The system count goes 1, 2, 1, 1 and
  // then stays at 1 through the maker rows, which shows that neither store touches the other.
  const std::vector<Step> steps = {
      {release_system, true, {}, {}},    // nothing counted: free
      {release_maker, true, {}, {}},
      {raise_system, true, 1, {}},       // a missing value is created with 1
      {raise_system, true, 2, {}},
      {release_system, false, 1, {}},
      {release_system, false, 1, {}},    // a system count stays at 1 and keeps the file
      {raise_maker, true, 1, 1},
      {raise_maker, true, 1, 2},
      {release_maker, false, 1, 1},
      {release_maker, true, 1, {}},      // a maker count of 1 is deleted: free
      {release_maker, true, 1, {}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    bool result = false;
    switch (step.op) {
      case raise_system: result = setup::RaiseSystemCount(kPath); break;
      case release_system: result = setup::ReleaseSystemCount(kPath); break;
      case raise_maker: result = setup::RaiseMakerCount(kPath); break;
      case release_maker: result = setup::ReleaseMakerCount(kPath); break;
    }
    EXPECT_EQ(result, step.result) << "step " << i;
    EXPECT_EQ(CountIn(setup::kSystemCountsKey), step.system) << "step " << i;
    EXPECT_EQ(CountIn(setup::kMakerCountsKey), step.maker) << "step " << i;
  }
}

TEST_F(UseCounts, AComponentCountIsReleasedUnderTheFirstKeyThatHoldsIt) {
  const std::string fonts = std::string(setup::kComponentCountsKey) + "\\Fonts";
  const std::string dll = std::string(setup::kComponentCountsKey) + "\\Dll";
  // "Fonts" is raised first and more often, so the release from "Dll" below cannot come from the
  // order of raising or the size of the counts.
  ASSERT_TRUE(setup::RaiseComponentCount(kPath, "Fonts"));
  ASSERT_TRUE(setup::RaiseComponentCount(kPath, "Fonts"));
  ASSERT_TRUE(setup::RaiseComponentCount(kPath, "Dll"));
  EXPECT_EQ(CountIn(fonts), 2u);
  // Keys enumerate in name order: "Dll" before "Fonts".
  EXPECT_TRUE(setup::ReleaseComponentCount(kPath));
  // The single "Dll" count is deleted and the call returns true although "Fonts" still holds 2:
  // the answer speaks for the key released.
  EXPECT_EQ(CountIn(dll), std::nullopt);
  EXPECT_EQ(CountIn(fonts), 2u);
  EXPECT_FALSE(setup::ReleaseComponentCount(kPath));
  EXPECT_EQ(CountIn(fonts), 1u);
  EXPECT_TRUE(setup::ReleaseComponentCount(kPath));
  EXPECT_EQ(CountIn(fonts), std::nullopt);
  EXPECT_TRUE(setup::ReleaseComponentCount(kPath)) << "counted nowhere: free";
}

TEST_F(UseCounts, APathIsFreeOnlyWhenEveryStoreLetsItGo) {
  struct Case {
    const char* name;
    int system, maker, component;
    bool free;
    std::optional<DWORD> system_after, maker_after, component_after;
  };
  // The stores are asked in the order system, maker, components, and the first refusal ends the
  // release. With 0, 2, 1 the maker count drops to 1 and refuses, so the component count keeps its
  // 1; with 0, 1, 1 both counts are deleted and the path is free.
  const Case cases[] = {
      {"counted nowhere", 0, 0, 0, true, {}, {}, {}},
      {"a system count stops the release there", 1, 1, 1, false, 1, 1, 1},
      {"a maker count above 1 stops before the components", 0, 2, 1, false, {}, 1, 1},
      {"the last count of each store", 0, 1, 1, true, {}, {}, {}},
  };
  const std::string zeta = std::string(setup::kComponentCountsKey) + "\\Zeta";
  for (const Case& c : cases) {
    // SetUp runs once for the whole test, so each case clears what the one before it left.
    DeleteStores();
    for (int i = 0; i < c.system; ++i) setup::RaiseSystemCount(kPath);
    for (int i = 0; i < c.maker; ++i) setup::RaiseMakerCount(kPath);
    for (int i = 0; i < c.component; ++i) setup::RaiseComponentCount(kPath, "Zeta");
    EXPECT_EQ(setup::ReleasePath(kPath), c.free) << c.name;
    EXPECT_EQ(CountIn(setup::kSystemCountsKey), c.system_after) << c.name;
    EXPECT_EQ(CountIn(setup::kMakerCountsKey), c.maker_after) << c.name;
    EXPECT_EQ(CountIn(zeta), c.component_after) << c.name;
  }
}

}  // namespace
