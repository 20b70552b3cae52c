// Fuzzes the container check and the reader: whatever the bytes, no read
// leaves the buffer, the check and a walk agree, composed paths stay inside
// their capacity, and no entry that is read has a name that could leave its
// folder.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "payload_format.h"
#include "payload_stream.h"
#include "target_path.h"

namespace {

// A stored container needs no dictionary; one that looks packed is refused
// here (payload_stream_fuzz decodes those).
void* NoPages(size_t) { return nullptr; }
void KeepNothing(void*) {}
const PayloadMemory kNoDictionary = {NoPages, KeepNothing};

// An independent look at a name the reader handed out: no drive, stream,
// "/", "..", leading separator or empty level may be left in it.
bool Escapes(const TextUnit* text, bool isFileName) {
  if (isFileName && text[0] == 0) return true;
  if (text[0] == '\\') return true;
  for (const TextUnit* p = text; *p != 0; ++p) {
    if (*p == ':' || *p == '/' || (isFileName && *p == '\\')) return true;
    bool levelStart = p == text || p[-1] == '\\';
    if (levelStart && p[0] == '.' && (p[1] == 0 || p[1] == '\\')) return true;
    if (levelStart && p[0] == '.' && p[1] == '.' && (p[2] == 0 || p[2] == '\\')) return true;
    if (*p == '\\' && (p[1] == 0 || p[1] == '\\')) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  PayloadContainer c;
  if (!MakePayloadContainer(data, static_cast<uint32_t>(size), &c, nullptr)) return 0;
  PayloadFault fault;
  PayloadSummary summary;
  bool wellFormed = CheckEmbeddedPayload(c.Bytes, c.Size, &kNoDictionary, &summary, &fault);

  PayloadEntry e;
  uint32_t position = kContainerCountSize;
  int32_t read = 0;
  for (; read < c.EntryCount; ++read) {
    if (!ReadPayloadEntry(c, position, &e, &position, nullptr)) break;
    if (Escapes(e.FileName, true) || Escapes(e.SubFolder, false)) abort();
    TextUnit path[kTargetPathUnits];
    if (ComposeTargetPath(e, u"C:\\Program Files\\ONDIX_soft\\", u"C:\\windows\\system32", path) &&
        TextLength(path, kTargetPathUnits) == kTargetPathUnits)
      abort();
  }
  // A container that passed the check reads whole, to its last byte.
  if (wellFormed && c.EntryCount > 0 && (read != c.EntryCount || position != c.Size)) abort();
  return 0;
}
