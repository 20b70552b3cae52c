// Reading whole files, and the texts of the name faults.
#include "support.h"

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

// A file that cannot be opened leaves `data` as it was; once open, its bytes replace whatever
// `data` held, and an empty file gives an empty vector and true.
bool ReadFileBytes(const fs::path& path, std::vector<uint8_t>* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

const char* NameFaultText(PayloadNameFault fault) {
  switch (fault) {
    case kNameOk: return "plain";
    case kNameEmpty: return "it is empty";
    case kNameSeparator: return "it holds a separator (\"\\\" in a file name, \"/\" anywhere)";
    case kNameEmptyLevel: return "a leading, trailing or doubled \"\\\"";
    case kNameDotLevel: return "a \".\" or \"..\" level";
    case kNameColon: return "a \":\" (a drive or an alternate data stream)";
    case kNameForbiddenUnit: return "a control character or one of < > \" | ? *";
    case kNameDevice: return "a device name";  // which ones: the reader's IsDeviceName
    case kNameEndsInDotOrSpace: return "a level that ends in a dot or a space";
  }
  // Reached only by a value none of the cases names. With no default in the switch, a compiler can
  // warn when a new fault has no text.
  return "not plain";
}
