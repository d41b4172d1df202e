#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>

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
    if (i - place > movesLeft) return std::stable_sort(items.begin(), items.end(), less);
    movesLeft -= i - place;
  }
}
