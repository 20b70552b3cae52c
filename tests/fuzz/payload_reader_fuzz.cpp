// Fuzzes the container check and the reader: whatever the bytes, no read
// leaves the buffer, the check and a walk agree, and composed paths stay
// inside their capacity.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "payload_format.h"
#include "target_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  PayloadContainer c;
  if (!MakePayloadContainer(data, static_cast<uint32_t>(size), &c, nullptr)) return 0;
  PayloadFault fault;
  bool wellFormed = CheckPayloadContainer(c, &fault);

  PayloadEntry e;
  uint32_t position = kContainerCountSize;
  int32_t read = 0;
  for (; read < c.EntryCount; ++read) {
    if (!ReadPayloadEntry(c, position, &e, &position, nullptr)) break;
    TextUnit path[kTargetPathUnits];
    if (ComposeTargetPath(e, u"C:\\Program Files\\ONDIX_soft\\", u"C:\\windows\\system32", path) &&
        TextLength(path, kTargetPathUnits) == kTargetPathUnits)
      abort();
  }
  // A container that passed the check reads whole, to its last byte.
  if (wellFormed && c.EntryCount > 0 && (read != c.EntryCount || position != c.Size)) abort();
  return 0;
}
