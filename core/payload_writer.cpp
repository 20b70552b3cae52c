// Writing the payload container; the layout is drawn in payload_format.h.
#include "payload_writer.h"

#include <limits>

#include "payload_format.h"

namespace {

// Builds the payload container in memory: a count at the front, then for each entry a fixed-size
// header followed directly by the file's data. Add checks the texts and the sizes before it
// touches the buffer, so a refusal leaves the container unchanged. After each entry it rewrites
// the count, so the bytes form a complete container between calls. Numbers and text units are
// stored low byte first by shifts, whatever the host's byte order.
void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The strict comparison keeps one unit free for the terminator. PutText writes none and relies on
// the header being zeroed beforehand.
bool FitsField(const std::u16string& text, size_t units) {
  return text.size() < units && text.find(u'\0') == std::u16string::npos;
}

void PutText(uint8_t* field, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    field[2 * i] = static_cast<uint8_t>(text[i]);
    field[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
}

}  // namespace

PayloadWriter::PayloadWriter() : bytes_(kContainerCountSize, 0) {}

bool PayloadWriter::Add(const PayloadFile& file, PayloadWriteError* error) {
  struct {
    const std::u16string& text;
    uint32_t offset;
    size_t units;
    const char* name;
  } const fields[] = {
      {file.FileName, kFileNameOffset, kFileNameUnits, "FileName"},
      {file.RegisterFlag, kRegisterFlagOffset, kFlagUnits, "RegisterFlag"},
      {file.HiddenFlag, kHiddenFlagOffset, kFlagUnits, "HiddenFlag"},
      {file.LocationCode, kLocationCodeOffset, kLocationCodeUnits, "LocationCode"},
      {file.SubFolder, kSubFolderOffset, kSubFolderUnits, "SubFolder"},
  };
  for (const auto& f : fields) {
    if (!FitsField(f.text, f.units)) {
      if (error != nullptr) *error = {f.name, f.units};
      return false;
    }
  }
  // The resource and every offset in it are 32-bit.
  const uint64_t limit = std::numeric_limits<uint32_t>::max();
  if (bytes_.size() + kEntryHeaderSize + file.Data.size() > limit ||
      count_ == std::numeric_limits<int32_t>::max()) {
    if (error != nullptr) *error = {"Data", 0};
    return false;
  }

  size_t at = bytes_.size();
  bytes_.resize(at + kEntryHeaderSize, 0);
  // Taken only after the resize, which may move the buffer. The insert below may move it again, so
  // the header must be filled before the data is appended.
  uint8_t* header = bytes_.data() + at;
  PutU32(header + kDataSizeOffset, static_cast<uint32_t>(file.Data.size()));
  for (const auto& f : fields) PutText(header + f.offset, f.text);
  bytes_.insert(bytes_.end(), file.Data.begin(), file.Data.end());

  ++count_;
  PutU32(bytes_.data(), static_cast<uint32_t>(count_));
  return true;
}
