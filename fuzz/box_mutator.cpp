// Mutations for the library target. A blind insertion or deletion breaks the sizes of all boxes
// around it, and few such files get past the open; these keep the sizes right.

#include <algorithm>
#include <random>
#include <string_view>
#include <vector>

#include "fuzz/script.h"
#include "spl/big_endian.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kHeaderSize = 8;
constexpr size_t kNoParent = SIZE_MAX;

struct Box {
  size_t start;
  size_t size;
  size_t parent;
};

// Lists the boxes that fill the file from `start` to `end`, if any do, and their descendants.
bool FindBoxes(const Bytes& file, size_t start, size_t end, size_t parent, int depth,
               std::vector<Box>& boxes) {
  // The fields before the children: of a container, 'meta', 'stsd', and the kinds of sample entry.
  constexpr size_t kFieldBytes[] = {0, 4, 8, 28, 44, 64, 78};
  const size_t known = boxes.size();
  while (start + kHeaderSize <= end && depth < 10) {
    const size_t size = SPL::LoadBigEndian<uint32_t>(&file[start]);
    if (size < kHeaderSize || size > end - start) break;
    boxes.push_back({start, size, parent});
    start += size;
  }
  if (start != end && parent != kNoParent) boxes.resize(known);

  const size_t found = boxes.size();
  for (size_t i = known; i < found; ++i) {
    const Box box = boxes[i];
    for (const size_t fields : kFieldBytes) {
      const size_t children = box.start + kHeaderSize + fields;
      if (FindBoxes(file, children, box.start + box.size, i, depth + 1, boxes)) break;
    }
  }
  return found != known;
}

Bytes BytesOf(const Bytes& file, const Box& box) {
  return {file.data() + box.start, file.data() + box.start + box.size};
}

// The box with other content, which may be longer or shorter.
Bytes Mutated(Bytes box) {
  const size_t size = box.size() - kHeaderSize;
  box.resize(box.size() + 32);
  box.resize(kHeaderSize + LLVMFuzzerMutate(&box[kHeaderSize], size, size + 32));
  SPL::StoreBigEndian(box.data(), static_cast<uint32_t>(box.size()));
  return box;
}

// Counts, sizes and offsets break at the ends of their range, and when they are off by a little.
Bytes WithOddWord(Bytes box, std::minstd_rand& random) {
  uint8_t* const word = &box[random() % (std::min<size_t>(box.size(), 256) / 4) * 4];
  const auto old = SPL::LoadBigEndian<uint32_t>(word);
  const uint32_t values[] = {0, 1, 2, old + 1, old - 1, old * 2, 0x7FFFFFFF, 1U << 31, ~0U, ~7U};
  SPL::StoreBigEndian(word, values[random() % std::size(values)]);
  return box;
}

void MutateOneBox(Bytes& file, const std::vector<Box>& boxes, std::minstd_rand& random) {
  const Box& box = boxes[random() % boxes.size()];
  Bytes replacement = BytesOf(file, box);
  switch (random() % 12) {
    case 0: replacement.clear(); break;
    case 1:
    case 2: {  // a twin, or a stranger, follows it
      const Bytes added = BytesOf(file, random() % 2 == 0 ? box : boxes[random() % boxes.size()]);
      replacement.insert(replacement.end(), added.begin(), added.end());
      break;
    }
    case 3:
    case 4:
    case 5:
    case 6: replacement = WithOddWord(replacement, random); break;
    default: replacement = Mutated(replacement);
  }

  for (size_t i = box.parent; i != kNoParent; i = boxes[i].parent) {
    SPL::StoreBigEndian(&file[boxes[i].start],
                        static_cast<uint32_t>(boxes[i].size - box.size + replacement.size()));
  }
  const auto place = file.begin() + static_cast<ptrdiff_t>(box.start);
  file.insert(file.erase(place, place + static_cast<ptrdiff_t>(box.size)), replacement.begin(),
              replacement.end());
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
  using fuzz::kScriptSize;
  std::minstd_rand random(seed);
  const auto kind = random() % 8;
  if (size <= kScriptSize || kind == 0) return LLVMFuzzerMutate(data, size, maxSize);

  const size_t fileSize = size - kScriptSize;
  if (kind == 1) {
    LLVMFuzzerMutate(data + fileSize, kScriptSize, kScriptSize);
    return size;
  }

  Bytes input(data, data + size);
  std::vector<Box> boxes;
  if (kind == 2 || !FindBoxes(input, 0, fileSize, kNoParent, 0, boxes)) {
    // Some bytes change where they are, which is how samples do.
    const size_t start = random() % fileSize;
    const size_t count = std::min<size_t>(fileSize - start, 64);
    LLVMFuzzerMutate(data + start, count, count);
    return size;
  }
  MutateOneBox(input, boxes, random);
  if (input.size() > maxSize) return size;
  std::copy(input.begin(), input.end(), data);
  return input.size();
}
