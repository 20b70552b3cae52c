// Fuzzes the installation record's reader: whatever the bytes, no read
// leaves the buffer, the check and a walk agree, every entry read writes
// back to the same line, and a sound record merges with itself unchanged.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "install_record.h"

namespace {

constexpr size_t kOutBytes = 1 << 16;
char gOut[kOutBytes];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  size_t faultLine;
  bool sound = CheckRecord(bytes, size, &faultLine);

  RecordReader reader;
  RecordEntry entry;
  RecordText copy;
  BeginRecord(&copy, gOut, kOutBytes);
  if (OpenRecord(bytes, size, &reader)) {
    while (NextRecordEntry(&reader, &entry)) {
      if (TextLength(entry.Path, kRecordPathUnits) == kRecordPathUnits) abort();
      // What the reader accepts, the writer writes.
      if (!AppendRecordEntry(&copy, entry) && copy.Used + 4 * 1024 < kOutBytes) abort();
    }
  }
  if (sound != reader.Ended) abort();
  // A sound record is written back byte for byte when it used LF alone,
  // and merged with itself it stays as it is.
  if (sound && size < kOutBytes / 2 && memchr(bytes, '\r', size) == nullptr) {
    EndRecord(&copy);
    if (copy.Used != size || memcmp(gOut, bytes, size) != 0) abort();
    BeginRecord(&copy, gOut, kOutBytes);
    if (!MergeRecords(bytes, size, bytes, size, &copy)) abort();
    if (copy.Used != size || memcmp(gOut, bytes, size) != 0) abort();
  }
  return 0;
}
