#pragma once

namespace SPL {

// How the parse of a header, or of one of its syntax structures, ends.
enum class Outcome { kValid, kNeedsMoreData, kInvalid };

// A parsed header of an elementary stream. Its fields mean something only while it is valid.
class BaseHeader {
 public:
  virtual ~BaseHeader() = default;

  virtual void Reset() = 0;
  virtual bool IsValid() const = 0;
  virtual bool NeedsMoreData() const = 0;
};

// The base of every concrete header: it remembers how the last Parse ended. A Parse takes a unit
// that begins at its start code, never reads outside it, and returns true only for a valid header.
class BaseHeaderSimple : public BaseHeader {
 public:
  void Reset() override { valid = needMoreData = false; }
  bool IsValid() const override { return valid; }
  bool NeedsMoreData() const override { return needMoreData; }

 protected:
  // Ends a Parse: records the outcome and gives the result to return.
  bool Conclude(Outcome outcome) {
    valid = outcome == Outcome::kValid;
    needMoreData = outcome == Outcome::kNeedsMoreData;
    return valid;
  }

 private:
  bool valid = false;
  bool needMoreData = false;
};

}  // namespace SPL
