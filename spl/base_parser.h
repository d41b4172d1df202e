#pragma once

#include <cstdint>

namespace SPL {

// A start code and everything after it in a scanner's buffer.
struct Unit {
  const uint8_t* data = nullptr;
  int32_t length = 0;
};

// Walks a buffer that the caller owns from one start code to the next, so that each unit can be
// offered to a header's Parse.
class BaseParser {
 public:
  virtual ~BaseParser() = default;

  // Starts a new scan. Lengths are signed, so it covers at most INT32_MAX bytes.
  virtual void SetBuffer(const uint8_t* data, uint32_t size) = 0;
  virtual void Clear() = 0;

  // The next start code, or null. A hit leaves the offset four bytes past its first byte; a miss
  // leaves it at the last four bytes of the buffer, unless it was beyond them already.
  virtual const uint8_t* FindNextStartCode() = 0;

  // After a hit, both give the bytes from the start code to the end of the buffer.
  virtual int32_t GetUnitLength() const = 0;
  virtual int32_t GetUnitBytes() const = 0;
  virtual uint32_t GetOffset() const = 0;

  // Moves by `n` bytes within the buffer, after a hit counting from the start code. Returns the
  // bytes that lay ahead before the move.
  virtual int32_t Advance(int32_t n) = 0;
  virtual void GetCurrentUnit(Unit& unit) const = 0;
};

// The scan itself, for any syntax whose start codes end in 00 00 01 within their first four bytes.
class BaseParserSimple : public BaseParser {
 public:
  void SetBuffer(const uint8_t* data, uint32_t byteCount) override;
  void Clear() override { SetBuffer(nullptr, 0); }
  const uint8_t* FindNextStartCode() override;
  int32_t GetUnitLength() const override { return GetUnitBytes(); }
  int32_t GetUnitBytes() const override;
  uint32_t GetOffset() const override { return offset; }
  int32_t Advance(int32_t n) override;
  void GetCurrentUnit(Unit& unit) const override;

  // Looks at no more than the four bytes at `p`.
  virtual bool IsStartCode(const uint8_t* p) const = 0;

  // The bytes after the offset: after a hit, four fewer than the unit has.
  uint32_t GetRemaining() const { return size - offset; }

 protected:
  // `length` is the step past a start code; less than the four bytes examined counts as four.
  explicit BaseParserSimple(uint32_t length = 4) : startCodeLength(length < 4 ? 4 : length) {}

 private:
  const uint8_t* buffer = nullptr;
  uint32_t size = 0;
  uint32_t offset = 0;
  uint32_t startCodeLength;
  bool atStartCode = false;
};

// Whether the three bytes at `p` are 00 00 01.
constexpr bool IsStartCodePrefix(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

}  // namespace SPL
