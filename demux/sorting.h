#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>

// The standard's stable sort asks for a buffer through operator new(std::nothrow) and, given none,
// sorts in place all the same, so that a failed allocation would go unnoticed. These stable sorts
// ask for no memory.

// Merges the sorted runs before and after `middle`. The longer is cut at its middle item and the
// other where that item belongs; rotating the pieces between the cuts brings the item to its place
// and leaves a shorter merge on either side, of at most about three quarters of the items, so that
// the recursion stays shallow.
template <typename T, typename Less>
void MergeInPlace(std::span<T> items, size_t middle, Less& less) {
  if (middle == 0 || middle == items.size() || !less(items[middle], items[middle - 1])) return;
  const auto first = items.begin();
  const auto second = first + static_cast<ptrdiff_t>(middle);
  auto firstCut = first;
  auto secondCut = second;
  if (middle >= items.size() - middle) {
    firstCut += static_cast<ptrdiff_t>(middle / 2);
    secondCut = std::lower_bound(second, items.end(), *firstCut, less);
  } else {
    secondCut += static_cast<ptrdiff_t>((items.size() - middle) / 2);
    firstCut = std::upper_bound(first, second, *secondCut, less);
  }
  const auto meeting = std::rotate(firstCut, second, secondCut);
  const auto split = static_cast<size_t>(meeting - first);
  MergeInPlace(items.first(split), static_cast<size_t>(firstCut - first), less);
  MergeInPlace(items.subspan(split), static_cast<size_t>(secondCut - meeting), less);
}

// A merge sort whose merges skip the halves that are in order already, and otherwise move only
// the items between the cuts: long runs, or items out of place only locally, cost little.
template <typename T, typename Less>
void MergeSortInPlace(std::span<T> items, Less& less) {
  if (items.size() < 2) return;
  const size_t middle = items.size() / 2;
  MergeSortInPlace(items.first(middle), less);
  MergeSortInPlace(items.subspan(middle), less);
  MergeInPlace(items, middle, less);
}

// A stable sort that takes linear time when the items mostly lie a few places from where they
// belong, as the pictures of a video stream do. Where they prove not to, a general one takes over.
template <typename T, typename Less = std::less<>>
void SortNearlySorted(std::span<T> items, Less less = {}) {
  size_t movesLeft = 16 * items.size();
  for (size_t i = 1; i < items.size(); ++i) {
    if (!less(items[i], items[i - 1])) continue;
    const T item = items[i];
    size_t place = i;
    for (; place > 0 && less(item, items[place - 1]); --place) items[place] = items[place - 1];
    items[place] = item;
    if (i - place > movesLeft) return MergeSortInPlace(items, less);
    movesLeft -= i - place;
  }
}
