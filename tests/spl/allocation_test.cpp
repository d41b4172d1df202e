/*
 * Makes a chosen allocation fail and checks how each form of new reports it: plain forms throw
 * std::bad_alloc and nothrow forms return null, for over-aligned types too.
 */
#include "spl/allocation.h"

#include <gmock/gmock.h>

#include <memory>
#include <new>
#include <vector>

#include "tests/support/failing_new.h"

namespace test {
namespace {

struct alignas(256) OverAligned {
  char byte;
};

template <typename Allocate>
bool RaisesWhenExhausted(Allocate allocate) {
  const FailingNew heap(1);
  try {
    allocate();
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

TEST(Allocation, PlainFormsRaiseWhenTheHeapIsExhausted) {
  EXPECT_TRUE(RaisesWhenExhausted([] { return std::vector<int>(10); }));
  EXPECT_TRUE(RaisesWhenExhausted([] { return std::make_unique<int[]>(10); }));
  EXPECT_TRUE(RaisesWhenExhausted([] { return std::make_unique<OverAligned>(); }));
}

TEST(Allocation, NothrowFormsReturnNullWhenTheHeapIsExhausted) {
  // The first allocation is refused and the second granted. The count of 2 shows that both the
  // ordinary and the over-aligned form pass through the replaced operators.
  const FailingNew heap(1);
  const std::unique_ptr<int> refused(new (std::nothrow) int);
  const std::unique_ptr<OverAligned[]> granted(new (std::nothrow) OverAligned[3]);
  EXPECT_EQ(heap.allocations, 2u);
  EXPECT_EQ(refused, nullptr);
  ASSERT_NE(granted, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(granted.get()) % alignof(OverAligned), 0u);
}

}  // namespace
}  // namespace test
