// Building a payload container, for the host tool and the tests. Uses the
// standard library; never linked into the setup program.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct PayloadFile {
  std::u16string FileName;
  std::u16string RegisterFlag;
  std::u16string HiddenFlag;
  std::u16string LocationCode;
  std::u16string SubFolder;
  std::vector<uint8_t> Data;
};

// Why a file cannot be stored; the name of the field that does not fit.
struct PayloadWriteError {
  std::string Field;
  size_t Units;  // the field's capacity, terminator included
};

class PayloadWriter {
 public:
  PayloadWriter();

  // Appends one entry. A text longer than its field allows (w - 1 units),
  // or one holding a NUL, is refused and nothing is appended.
  bool Add(const PayloadFile& file, PayloadWriteError* error);

  // The container: count, then the entries in the order they were added.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  int32_t Count() const { return count_; }

 private:
  std::vector<uint8_t> bytes_;
  int32_t count_ = 0;
};
