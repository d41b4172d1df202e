#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>

// Sorts items that mostly lie a few places from where they belong, as the pictures of a video
// stream do, in linear time. When that proves not to be so it falls back on a general sort.
template <typename T, typename Less = std::less<>>
void SortNearlySorted(std::span<T> items, Less less = {}) {
  size_t movesLeft = 16 * items.size();
  for (size_t i = 1; i < items.size(); ++i) {
    const T item = items[i];
    size_t place = i;
    for (; place > 0 && less(item, items[place - 1]); --place) items[place] = items[place - 1];
    items[place] = item;
    if (i - place > movesLeft) return std::sort(items.begin(), items.end(), less);
    movesLeft -= i - place;
  }
}
