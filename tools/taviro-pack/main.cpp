// taviro-pack: builds, lists, checks and plans payload containers.
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "digest.h"
#include "embedded_payload.h"
#include "manifest.h"
#include "packed_form.h"
#include "payload_format.h"
#include "payload_stream.h"
#include "pe_resource.h"
#include "support.h"
#include "target_path.h"
#include "utf.h"

namespace fs = std::filesystem;

namespace {

// Runs a command-line tool that builds payload containers from a manifest and reads them back.
// main hands the arguments after the command name to one function per command, and that function's
// return value becomes the exit status: 1 for a failed run, 2 for a wrong command line. The
// building side loads the manifest, compresses the container unless told not to, and writes its
// files through WriteAtomically. The reading side goes through OpenChecked, which loads the bytes,
// decodes them, checks the structure and then the digest, so entries are walked only after all of
// that has passed. Results go to stdout and complaints to stderr.
const char kUsage[] =
    "usage:\n"
    "  taviro-pack pack MANIFEST -o OUT.dat [--store] [--depfile OUT.d]\n"
    "                   [--product-header OUT.h] [--uninstaller PROGRAM]\n"
    "  taviro-pack header MANIFEST -o OUT.h [--depfile OUT.d]\n"
    "  taviro-pack list FILE\n"
    "  taviro-pack plan FILE --install-dir DIR [--system-dir DIR]\n"
    "  taviro-pack verify FILE\n"
    "  taviro-pack setup-name MANIFEST\n"
    "FILE is a container or a setup program that carries one (resource DAT/114).\n"
    "pack compresses the container (LZMA) unless --store is given, and writes the\n"
    "SHA-256 of what it wrote beside it (OUT.dat.sha256); a setup program carries\n"
    "it as resource DAT/115, and list and verify check it. --product-header writes\n"
    "the header a setup program is compiled with from the [product] table, as\n"
    "header does from that table alone. --uninstaller packs PROGRAM as the\n"
    "product's uninstaller where no [[file]] is.\n"
    "setup-name prints the file name of the product's setup program,\n"
    "NAME-VERSION-setup.exe, from the same table.\n";

// Returns 2 so that a caller can write `return Usage();` and a script can tell a wrong command
// line from a run that failed, which gives 1.
int Usage() {
  fputs(kUsage, stderr);
  return 2;
}

// The text must be NUL-terminated: the length limit passed is the largest size_t, so it bounds
// nothing.
std::u16string FromUnits(const TextUnit* text) {
  return std::u16string(text, TextLength(text, static_cast<size_t>(-1)));
}

// Output is tab-separated: control characters in texts are shown escaped.
std::string Show(const std::u16string& text) {
  // The escaping works on UTF-8 bytes, not on UTF-16 units. The bytes of a multi-byte character
  // are all 0x80 or more and pass unchanged, so only ASCII controls and DEL are rewritten: a tab
  // comes out as the four characters \x09.
  std::string out;
  for (char c : Utf16ToUtf8(text)) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
    // below 0x20 and non-ASCII letters would be escaped.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char buf[8];
      // The cast also keeps the value to two hex digits, so the escape is four characters and a
      // NUL and fits the buffer.
      snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}
std::string Show(const TextUnit* text) { return Show(FromUnits(text)); }

// Builds one line from the entry, if the fault has one, the byte offset and the reason. Entry
// indexes count from 0 but are shown from 1, to agree with the numbers that list and plan print; a
// negative index leaves the entry out. An EntryIndex of 2 at offset 700 starts the line with
// "entry 3, offset 700: ". The bad-name case reads the field again from `bytes` to quote it.
std::string FaultText(const PayloadFault& f, const std::vector<uint8_t>& bytes) {
  std::ostringstream s;
  if (f.EntryIndex >= 0) s << "entry " << f.EntryIndex + 1 << ", ";
  s << "offset " << f.Offset << ": ";
  switch (f.Kind) {
    case kPayloadNoCount: s << "too short to hold the entry count"; break;
    case kPayloadNoEntries: s << "the entry count is 0 or less: it holds no file"; break;
    case kPayloadCountTooLarge: s << "the entry count is larger than the entries that fit"; break;
    case kPayloadHeaderPastEnd: s << "the entry header runs past the end"; break;
    case kPayloadDataPastEnd: s << "the entry's data runs past the end"; break;
    case kPayloadUnterminated: s << "the " << f.Field << " field holds no terminating NUL"; break;
    case kPayloadTrailingBytes: s << "bytes follow the last entry"; break;
    case kPayloadBadName: {
      // The reader found the field's NUL before it checked the name.
      const size_t units = std::string(f.Field) == "SubFolder" ? kSubFolderUnits : kFileNameUnits;
      // Sized for the longer of the two fields, so that one buffer serves both; `units` limits the
      // read to the field at hand.
      TextUnit name[std::max(kFileNameUnits, kSubFolderUnits)];
      ReadTextField(bytes.data() + f.Offset, units, name);
      s << "the " << f.Field << " \"" << Show(name) << "\" is not plain: " << NameFaultText(f.Name);
      break;
    }
    case kPayloadPackedHeader: s << "the packed payload's header cannot be read"; break;
    case kPayloadStreamDamaged: s << "the packed stream does not decode to its recorded size"; break;
    case kPayloadNoMemory: s << "no memory for the packed payload's dictionary"; break;
    case kPayloadPackedIndex: s << "the packed payload's index does not match its entries"; break;
    case kPayloadNoFault: s << "no fault"; break;
  }
  return s.str();
}

// The digest recorded for a container: what a setup program carries, or
// what lies beside a container file.
struct RecordedDigest {
  bool InProgram;              // read from a setup program's DAT/115
  bool Present;
  std::vector<uint8_t> Bytes;  // 32 when well-formed
};

// Loads FILE and the container in it: the whole file, or the payload
// resource of a setup program; and the digest recorded for it.
bool LoadContainerBytes(const std::string& path, std::vector<uint8_t>* bytes,
                        RecordedDigest* recorded) {
  std::vector<uint8_t> file;
  if (!ReadFileBytes(fs::u8path(path), &file)) {
    fprintf(stderr, "%s: cannot open\n", path.c_str());
    return false;
  }
  // The kind of file is judged by its content, not its name. The answer also decides where the
  // digest is looked for and whether CheckDigest accepts a missing one.
  recorded->InProgram = LooksLikePeFile(file);
  if (recorded->InProgram) {
    PeResourceSpan span;
    std::string error;
    if (!FindPeResource(file, u"DAT", kPayloadResourceId, kResourceLanguage, &span, &error)) {
      fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      return false;
    }
    // Copies just the resource out of the program: with an Offset of 1024 and a Size of 300, bytes
    // 1024 to 1323 of the file.
    bytes->assign(file.begin() + span.Offset, file.begin() + span.Offset + span.Size);
    PeResourceSpan digest;
    // A missing digest does not fail the load. It is only noted in Present and judged later by
    // CheckDigest, so a damaged structure is reported before a missing digest.
    recorded->Present =
        FindPeResource(file, u"DAT", kPayloadDigestResourceId, kResourceLanguage, &digest, &error);
    if (recorded->Present)
      recorded->Bytes.assign(file.begin() + digest.Offset,
                             file.begin() + digest.Offset + digest.Size);
  } else {
    *bytes = std::move(file);
    // The suffix is added to the whole name, extension included, which is how Pack names the file:
    // out.dat goes with out.dat.sha256.
    recorded->Present = ReadFileBytes(fs::u8path(path + kDigestSuffix), &recorded->Bytes);
  }
  // The container functions take sizes as uint32_t. 4294967295 bytes is the most that passes; one
  // byte more would become 0 in the cast.
  if (bytes->size() > UINT32_MAX) {
    fprintf(stderr, "%s: larger than a container can be (4 GiB)\n", path.c_str());
    return false;
  }
  return true;
}

// What list and verify say of the digest, once it has checked out.
std::string DigestState(const RecordedDigest& recorded) {
  // Present is enough to claim a match, because OpenChecked has already failed for a recorded
  // digest that differs.
  return recorded.Present ? "matches the recorded digest" : "no recorded digest";
}

// The container's digest against the recorded one. A setup program without
// one is refused as the setup program refuses it; a container file without
// one beside it is only said to have none.
bool CheckDigest(const std::string& path, const Digest& actual, const RecordedDigest& recorded) {
  const char* where = recorded.InProgram ? "resource DAT/115" : "the .sha256 file";
  if (!recorded.Present) {
    if (!recorded.InProgram) return true;
    fprintf(stderr, "%s: damaged payload: no digest (resource DAT/115)\n", path.c_str());
    return false;
  }
  // This test must come before the comparison: std::equal runs over the 32 bytes of `actual` and
  // would read past the end of a shorter recorded digest.
  if (recorded.Bytes.size() != actual.size()) {
    fprintf(stderr, "%s: damaged payload: %s holds %zu bytes, not a SHA-256\n", path.c_str(), where,
            recorded.Bytes.size());
    return false;
  }
  if (!std::equal(actual.begin(), actual.end(), recorded.Bytes.begin())) {
    // DigestHex takes a Digest, so the recorded bytes are copied into one; the length test above
    // makes them fit exactly.
    Digest wanted;
    std::copy(recorded.Bytes.begin(), recorded.Bytes.end(), wanted.begin());
    fprintf(stderr, "%s: damaged payload: its SHA-256 %s does not match %s in %s\n", path.c_str(),
            DigestHex(actual).c_str(), DigestHex(wanted).c_str(), where);
    return false;
  }
  return true;
}

// Loads the payload, decodes it when packed, checks the container's
// structure, then the digest of the bytes as embedded; says what is wrong
// and where. `bytes` is the container, `embedded` what the file carries.
bool OpenChecked(const std::string& path, std::vector<uint8_t>* bytes, PayloadContainer* c,
                 Digest* digest, RecordedDigest* recorded, size_t* packedSize = nullptr) {
  std::vector<uint8_t> embedded;
  if (!LoadContainerBytes(path, &embedded, recorded)) return false;
  PayloadFault fault;
  if (!UnpackPayload(embedded, bytes, &fault)) {
    fprintf(stderr, "%s: damaged payload: %s\n", path.c_str(), FaultText(fault, *bytes).c_str());
    return false;
  }
  // The setup program's own check, of the container as decoded.
  PayloadSummary summary;
  // The second check runs only once the first has passed, so `fault` describes whichever of the
  // two failed.
  if (!MakePayloadContainer(bytes->data(), static_cast<uint32_t>(bytes->size()), c, &fault) ||
      !CheckEmbeddedPayload(bytes->data(), static_cast<uint32_t>(bytes->size()), &kHeap, &summary,
                            &fault)) {
    fprintf(stderr, "%s: malformed container: %s\n", path.c_str(), FaultText(fault, *bytes).c_str());
    return false;
  }
  // 0 for a stored container.
  if (packedSize != nullptr)
    *packedSize = IsPackedPayload(embedded.data(), static_cast<uint32_t>(embedded.size()))
                      ? embedded.size()
                      : 0;
  *digest = Sha256(embedded);
  // The digest is taken of the bytes as carried, not as decoded, because Pack records the hash of
  // what it writes. The same content packed and stored is therefore recorded with different
  // digests.
  return CheckDigest(path, *digest, *recorded);
}

// Calls `each(index, entry)` for every entry of a checked container.
template <typename F>
void ForEachEntry(const PayloadContainer& c, F each) {
  PayloadEntry entry;
  // The entries lie one after another behind the count, so the walk starts just past it.
  uint32_t position = kContainerCountSize;
  for (int32_t i = 0; i < c.EntryCount; ++i) {
    // `position` goes in as the start of this entry and comes back as the start of the next, so
    // entries can be reached only in order. No fault is asked for, since the container has been
    // checked before; a failed read simply ends the walk.
    if (!ReadPayloadEntry(c, position, &entry, &position, nullptr)) return;
    // The same `entry` object is filled again in each round, so a callback must not keep a
    // reference to it after it returns.
    each(i + 1, entry);
  }
}

std::string DepfileEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

// Writes `data` to `path` through a temporary file, so that a failed write
// leaves no output behind.
bool WriteAtomically(const std::string& path, const std::string& data) {
  // The process ID keeps two runs with the same output from sharing a temporary file. It lies
  // beside the target because a rename can replace a file in one step only within one file system.
  std::string temp = path + ".tmp." + std::to_string(getpid());
  {
    std::ofstream out(fs::u8path(temp), std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closed by hand before the test, because buffered data may reach the disk only now and the
    // destructor would hide a failure. An open or write that failed earlier leaves the stream
    // failed too, so one test covers all three.
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(fs::u8path(temp), ignored);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(fs::u8path(temp), fs::u8path(path), ec);
  if (ec) fs::remove(fs::u8path(temp), ec);
  return !ec;
}

int NoProduct(const std::string& manifest) {
  fprintf(stderr, "%s: no [product] table: the setup program's name, version, maker and "
          "programs come from it (see the README)\n", manifest.c_str());
  return 1;
}

// The depfile of `output`: the files it was made from.
bool WriteDepfile(const std::string& depfile, const std::string& output,
                  const std::vector<std::string>& inputs) {
  // Builds a single Make rule, such as `out.h: setup.toml icon.ico`, so that a change to any input
  // makes the output stale. Each name is escaped on its own, which leaves the spaces between names
  // as separators.
  std::string deps = DepfileEscape(output) + ":";
  for (const std::string& in : inputs) deps += " " + DepfileEscape(in);
  deps += "\n";
  if (WriteAtomically(depfile, deps)) return true;
  fprintf(stderr, "%s: cannot write\n", depfile.c_str());
  return false;
}

// Shared by the header and pack commands, so that both make the header in the same way.
// ProductHeader is given only the manifest's file name: for a/b/setup.toml it gets setup.toml,
// which keeps the build folder out of that argument.
bool WriteHeader(const std::string& header, const ProductSettings& product,
                 const std::string& manifest) {
  if (WriteAtomically(header, ProductHeader(product, fs::path(manifest).filename().string())))
    return true;
  fprintf(stderr, "%s: cannot write\n", header.c_str());
  return false;
}

// The product header alone, before any file of the product is built: the
// uninstaller is compiled from it and then packed.
int Header(const std::vector<std::string>& args) {
  std::string manifest, output, depfile;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option with a value takes the next argument through ++i. When it stands last it has no
    // value, matches none of these branches and, as it begins with a dash, ends in Usage. A second
    // manifest name ends there too.
    if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i] == "--depfile" && i + 1 < args.size()) {
      depfile = args[++i];
    } else if (manifest.empty() && args[i][0] != '-') {
      manifest = args[i];
    } else {
      return Usage();
    }
  }
  if (manifest.empty() || output.empty()) return Usage();
  ProductSettings product;
  std::string error;
  if (!LoadProductTable(manifest, &product, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!WriteHeader(output, product, manifest)) return 1;
  // Starts with one element, the manifest itself, so that an edit to it also makes the header
  // stale.
  std::vector<std::string> inputs(1, manifest);
  for (const std::string& file : ProductInputs(product)) inputs.push_back(file);
  // The conditional binds more loosely than ||: the status is 0 when no depfile was asked for or
  // when it was written.
  return depfile.empty() || WriteDepfile(depfile, output, inputs) ? 0 : 1;
}

// Settles the manifest, the compression, the size limit and the product table before its first
// write, so a run refused for one of these leaves the outputs of an earlier run alone. The writes
// then follow in the order header, digest, container, depfile. Keep new checks ahead of
// WriteHeader.
int Pack(const std::vector<std::string>& args) {
  std::string manifest, output, depfile, header, uninstaller;
  bool store = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i] == "--store") {
      store = true;
    } else if (args[i] == "--depfile" && i + 1 < args.size()) {
      depfile = args[++i];
    } else if (args[i] == "--product-header" && i + 1 < args.size()) {
      header = args[++i];
    } else if (args[i] == "--uninstaller" && i + 1 < args.size()) {
      uninstaller = args[++i];
    } else if (manifest.empty() && args[i][0] != '-') {
      manifest = args[i];
    } else {
      return Usage();
    }
  }
  if (manifest.empty() || output.empty()) return Usage();

  std::vector<uint8_t> container;
  ProductSettings product;
  std::vector<std::string> inputs;
  std::string error;
  if (!PackManifest(manifest, &container, &product, &inputs, &error, uninstaller)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> packed;
  if (!store && !PackContainer(container, &packed, &error)) {
    fprintf(stderr, "%s: %s\n", manifest.c_str(), error.c_str());
    return 1;
  }
  // The size check, the digest and the file written all use this one choice, so they concern the
  // same bytes. It is a reference that avoids a copy, so neither buffer may change before the last
  // write.
  const std::vector<uint8_t>& embedded = store ? container : packed;
  // The answer is a message, and an empty one means that the size is accepted.
  const std::string tooLarge = TooLargeToStart(embedded.size(), container.size(), store);
  if (!tooLarge.empty()) {
    fprintf(stderr, "%s: %s\n", manifest.c_str(), tooLarge.c_str());
    return 1;
  }
  // A setup program is built only for a product its manifest names.
  if (!header.empty() && !product.Present) return NoProduct(manifest);
  if (!header.empty() && !WriteHeader(header, product, manifest)) return 1;
  // The digest first: a container never lies there without its own.
  const Digest digest = Sha256(embedded);
  const std::string digestPath = output + kDigestSuffix;
  // Written as 32 raw bytes, not as hex, because CheckDigest compares raw bytes. A text file with
  // 64 hex digits would be refused for its length.
  if (!WriteAtomically(digestPath, std::string(digest.begin(), digest.end()))) {
    fprintf(stderr, "%s: cannot write\n", digestPath.c_str());
    return 1;
  }
  if (!WriteAtomically(output, std::string(embedded.begin(), embedded.end()))) {
    fprintf(stderr, "%s: cannot write\n", output.c_str());
    // The digest just written describes bytes that did not reach `output`, so it is removed as
    // well. Whether that works changes nothing, as the command fails either way.
    std::error_code ignored;
    fs::remove(fs::u8path(digestPath), ignored);
    return 1;
  }
  return depfile.empty() || WriteDepfile(depfile, output, inputs) ? 0 : 1;
}

// The product's setup program is named for it, so that two products' (or
// two versions') setup programs never share a name.
int SetupName(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  // From the [product] table alone: the build asks before any file of the
  // product (its uninstaller among them) is built.
  ProductSettings product;
  std::string error;
  if (!LoadProductTable(args[0], &product, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Prints nothing but the name, so that a build can capture it: the name Demo and the version 1.2
  // give Demo-1.2-setup.exe.
  printf("%s-%s-setup.exe\n", Utf16ToUtf8(product.ProductName).c_str(),
         Utf16ToUtf8(product.ProductVersion).c_str());
  return 0;
}

// Prints a line of eight tab-separated columns for each entry and then one line for the digest.
// Entry lines begin with a number and the last with the word sha256, which tells them apart.
// Nothing reaches stdout unless OpenChecked succeeds.
int List(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  std::vector<uint8_t> bytes;
  PayloadContainer c;
  Digest digest;
  RecordedDigest recorded;
  if (!OpenChecked(args[0], &bytes, &c, &digest, &recorded)) return 1;
  ForEachEntry(c, [](int index, const PayloadEntry& e) {
    // The strings that Show returns live until the whole printf statement ends, so their c_str()
    // pointers stay valid during the call.
    printf("%d\t%u\t%s\t%s\t%d\t%s\t%s\t%s\n", index, e.DataSize, Show(e.FileName).c_str(),
           Show(e.LocationCode).c_str(), e.Location, Show(e.SubFolder).c_str(),
           Show(e.RegisterFlag).c_str(), Show(e.HiddenFlag).c_str());
  });
  printf("sha256\t%s\t%s\n", DigestHex(digest).c_str(), DigestState(recorded).c_str());
  return 0;
}

// A directory given on the command line, in the composition's units.
bool ArgToUnits(const std::string& arg, const char* what, std::vector<TextUnit>* units) {
  std::u16string text;
  if (!Utf8ToUtf16(arg, &text)) {
    fprintf(stderr, "%s is not valid UTF-8\n", what);
    return false;
  }
  units->assign(text.begin(), text.end());
  // The composition functions get only a pointer, so the text must carry its own end. An empty
  // argument becomes a single NUL, and data() then still points at a valid empty text.
  units->push_back(0);
  return true;
}

// Shows where the entries would go without installing them. An entry that does not fit is counted
// and the walk goes on, so one run reports every refusal and then returns 1.
int Plan(const std::vector<std::string>& args) {
  std::string file, installDir, systemDir = "C:\\windows\\system32";
  // Tells an option that was not given from one given with an empty value, which installDir alone
  // could not.
  bool haveInstallDir = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--install-dir" && i + 1 < args.size()) {
      installDir = args[++i];
      haveInstallDir = true;
    } else if (args[i] == "--system-dir" && i + 1 < args.size()) {
      systemDir = args[++i];
    } else if (file.empty() && args[i][0] != '-') {
      file = args[i];
    } else {
      return Usage();
    }
  }
  if (file.empty() || !haveInstallDir) return Usage();
  std::vector<TextUnit> install, system;
  if (!ArgToUnits(installDir, "--install-dir", &install) ||
      !ArgToUnits(systemDir, "--system-dir", &system))
    return 2;

  std::vector<uint8_t> bytes;
  PayloadContainer c;
  Digest digest;
  RecordedDigest recorded;
  if (!OpenChecked(file, &bytes, &c, &digest, &recorded)) return 1;
  int refused = 0;
  // Counted as a refusal but not a reason to stop: the entries are still planned, and the status
  // is 1 at the end.
  if (FolderUnits(install.data()) > kMaxCreatedFolderUnits) {
    fprintf(stderr, "--install-dir: longer than %zu units, a folder Windows cannot create\n",
            kMaxCreatedFolderUnits);
    ++refused;
  }
  ForEachEntry(c, [&](int index, const PayloadEntry& e) {
    TextUnit folder[kTargetPathUnits], path[kTargetPathUnits];
    // The path is composed only if the folder was, and both buffers are used only when `ok` is
    // true; after a failure their content must not be read.
    bool ok = ComposeTargetFolder(e, install.data(), system.data(), folder) &&
              ComposeTargetPath(e, install.data(), system.data(), path);
    if (ok && TargetFitsSystemLimits(folder, path)) {
      printf("%d\t%s\t%s\n", index, Show(folder).c_str(), Show(path).c_str());
      return;
    }
    // Dashes hold the place of a refused entry, so stdout keeps one line per entry while the
    // reason goes to stderr. `ok` then picks the reason: true means that both texts were composed
    // but broke a system limit, false that composing failed.
    printf("%d\t-\t-\n", index);
    if (ok) {
      fprintf(stderr, "entry %d (%s): target folder longer than %zu units, not installed\n",
              index, Show(e.FileName).c_str(), kMaxFileFolderUnits);
    } else {
      fprintf(stderr, "entry %d (%s): target path longer than %zu units, not installed\n", index,
              Show(e.FileName).c_str(), kMaxTargetPathUnits);
    }
    ++refused;
  });
  return refused == 0 ? 0 : 1;
}

int Verify(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  std::vector<uint8_t> bytes;
  PayloadContainer c;
  Digest digest;
  RecordedDigest recorded;
  size_t packed = 0;
  if (!OpenChecked(args[0], &bytes, &c, &digest, &recorded, &packed)) return 1;
  // OpenChecked reports a packed size of 0 for a stored container, so 0 selects the word "stored";
  // 5000 gives "packed in 5000 bytes".
  const std::string form = packed == 0 ? "stored" : "packed in " + std::to_string(packed) + " bytes";
  // The byte count is that of the decoded container, while the digest covers the bytes as carried,
  // so for a packed container the two describe different data.
  printf("%s: well-formed, %d entries, %zu bytes, %s, sha256 %s (%s)\n", args[0].c_str(),
         c.EntryCount > 0 ? c.EntryCount : 0, bytes.size(), form.c_str(),
         DigestHex(digest).c_str(), DigestState(recorded).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before `args` is built: with no command, argv + 2 would lie beyond argv + argc and
  // the range would run backwards. With a command alone the range is empty.
  if (argc < 2) return Usage();
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "pack") return Pack(args);
  if (command == "header") return Header(args);
  if (command == "list") return List(args);
  if (command == "plan") return Plan(args);
  if (command == "verify") return Verify(args);
  if (command == "setup-name") return SetupName(args);
  // Help that was asked for is a result, so it goes to stdout with status 0; an unknown command
  // gets the same text on stderr with status 2.
  if (command == "-h" || command == "--help" || command == "help") {
    fputs(kUsage, stdout);
    return 0;
  }
  return Usage();
}
