// Writes each case of the payload name table as a small container into the
// folder given, so the fuzzer starts from names on both sides of the rules.
#include <fstream>
#include <string>

#include "payload_name_cases.h"
#include "payload_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int index = 0;
  for (const PayloadNameCase& k : kPayloadNameCases) {
    PayloadWriter writer;
    writer.Add(PayloadFile{u"first.txt", u"", u"", u"1", u"bin", {'1'}}, nullptr);
    writer.Add(PayloadFile{k.FileName, u"", u"", u"1", k.SubFolder, {'2', '2'}}, nullptr);
    std::vector<uint8_t> bytes = writer.Bytes();
    std::ofstream out(std::string(argv[1]) + "/name-" + std::to_string(index++) + ".dat",
                      std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return 1;
  }
  return 0;
}
