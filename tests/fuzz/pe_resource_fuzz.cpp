// Fuzzes the PE resource reader of taviro-pack: no read outside the file,
// and a span it hands out lies inside the file.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "pe_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  PeResourceSpan span;
  std::string error;
  if (FindPeResource(file, u"DAT", 114, 2052, &span, &error) && span.Offset + span.Size > size)
    abort();
  return 0;
}
