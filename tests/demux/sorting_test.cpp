#include "demux/sorting.h"

#include <gmock/gmock.h>

#include <random>

#include "tests/support/failing_new.h"

namespace test {
namespace {

// Ordered by its key alone, so that its arrival shows whether ties kept their order.
struct Item {
  uint32_t key;
  uint32_t arrival;
  bool operator==(const Item&) const = default;
};

constexpr auto ByKey = [](const Item& a, const Item& b) { return a.key < b.key; };

std::vector<Item> Arriving(const std::vector<uint32_t>& keys) {
  std::vector<Item> items;
  for (const uint32_t key : keys) items.push_back({key, static_cast<uint32_t>(items.size())});
  return items;
}

// The n keys that `keyAt` gives for 0 to n - 1.
std::vector<uint32_t> Keys(uint32_t n, auto keyAt) {
  std::vector<uint32_t> keys;
  for (uint32_t i = 0; i < n; ++i) keys.push_back(keyAt(i));
  return keys;
}

// Both ways through: items a few places from theirs, and those that exhaust that sort's moves.
TEST(SortNearlySorted, OrdersAsAStableSortWithoutAskingForMemory) {
  std::mt19937 random{1};
  const struct {
    const char* name;
    std::vector<uint32_t> keys;
  } cases[] = {
      {"pairs swapped", Keys(1000, [](uint32_t i) { return (i ^ 2) / 2; })},
      {"one far behind", Keys(1000, [](uint32_t i) { return i == 999 ? 0 : i / 3; })},
      {"reversed, in threes", Keys(1000, [](uint32_t i) { return (999 - i) / 3; })},
      {"halves swapped", Keys(1000, [](uint32_t i) { return (i + 500) % 1000 / 2; })},
      // As fragments whose tracks' data lie in the other order than their boxes.
      {"blocks' halves swapped",
       Keys(1000, [](uint32_t i) { return (i / 100 * 100 + (i + 50) % 100) / 4; })},
      {"at random, with ties",
       Keys(1000, [&](uint32_t) { return static_cast<uint32_t>(random() % 50); })},
      {"at random, of few values",
       Keys(1001, [&](uint32_t) { return static_cast<uint32_t>(random() % 3); })},
  };
  for (const auto& [name, keys] : cases) {
    std::vector<Item> items = Arriving(keys);
    std::vector<Item> expected = items;
    std::ranges::stable_sort(expected, ByKey);
    size_t allocations = 0;
    {
      const FailingNew heap;
      SortNearlySorted(std::span(items), ByKey);
      allocations = heap.allocations;
    }
    EXPECT_EQ(allocations, 0U) << name;
    EXPECT_EQ(items, expected) << name;
  }
}

}  // namespace
}  // namespace test
