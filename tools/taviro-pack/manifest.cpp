// Reading the TOML manifest with toml++.
#include "manifest.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include <toml++/toml.h>

#include "payload_format.h"
#include "support.h"
#include "utf.h"

namespace fs = std::filesystem;

namespace {

// Builds the "MANIFEST:LINE: " prefix of an error message, as in "app.toml:12: ". Only the line
// where the region begins goes in; the column is dropped.
std::string Where(const std::string& manifest, const toml::source_region& region) {
  std::ostringstream s;
  s << manifest << ":" << region.begin.line << ": ";
  return s.str();
}

// A value as the container's text: true is "true" and false "" (a flag is
// set only by "true"), a number its decimal digits.
std::string NodeText(const toml::node& node) {
  // The as_ calls return null when the node has another type, so each line tests and fetches at
  // once. Anything that is neither flag, integer nor string ends as an empty text.
  if (const toml::value<bool>* flag = node.as_boolean()) return flag->get() ? "true" : "";
  if (const toml::value<int64_t>* number = node.as_integer()) return std::to_string(number->get());
  return node.value_or(std::string());
}

// Ties a manifest key to the text field it fills. `units` is the field's size with its terminating
// NUL counted, so the longest text is one unit shorter.
struct TextKey {
  const char* key;
  std::u16string PayloadFile::*member;
  size_t units;
};

// A key added here is accepted, stored and length-checked by the loops of ReadEntry, but the list
// of known keys in its error message is written by hand. "source" is no row because it names a
// file to read, not a text to store.
const TextKey kTextKeys[] = {
    {"name", &PayloadFile::FileName, kFileNameUnits},
    {"location", &PayloadFile::LocationCode, kLocationCodeUnits},
    {"subfolder", &PayloadFile::SubFolder, kSubFolderUnits},
    {"register", &PayloadFile::RegisterFlag, kFlagUnits},
    {"hidden", &PayloadFile::HiddenFlag, kFlagUnits},
};

// Checks the keys and value types first, then reads the source, converts the texts, and judges
// names and location. The first failure ends it and leaves `entry` half filled, so a caller must
// drop the entry when this returns false.
bool ReadEntry(const std::string& manifest, const fs::path& base, const toml::table& table,
               ManifestEntry* entry, std::string* error) {
  for (auto&& [key, value] : table) {
    bool known = key.str() == "source";
    for (const TextKey& k : kTextKeys) known = known || key.str() == k.key;
    if (!known) {
      *error = Where(manifest, key.source()) + "unknown key '" + std::string(key.str()) +
               "' in [[file]] (known: source, name, location, subfolder, register, hidden)";
      return false;
    }
    // Flags may be TOML booleans and the location a TOML integer; they are
    // stored as the texts the container has always held.
    const bool isFlag = key.str() == "register" || key.str() == "hidden";
    const bool isLocation = key.str() == "location";
    // With this check passed, NodeText sees only types it can convert. So location = 1 and
    // register = true pass, while location = true, register = 1 and name = 5 are refused here
    // instead of turning into some text.
    if (!value.is_string() && !(isFlag && value.is_boolean()) &&
        !(isLocation && value.is_integer())) {
      *error = Where(manifest, value.source()) + "'" + std::string(key.str()) +
               "' must be a text in double quotes" +
               (isFlag ? " or true/false" : isLocation ? " or a number" : "");
      return false;
    }
  }

  const toml::node* source = table.get("source");
  if (source == nullptr) {
    *error = Where(manifest, table.source()) + "[[file]] without 'source'";
    return false;
  }
  // Manifest strings are UTF-8, hence u8path. The / operator lets an absolute source replace
  // `base` altogether. An empty source leaves the manifest's folder itself, which the regular-file
  // test below refuses.
  fs::path sourcePath = base / fs::u8path(source->value_or(std::string()));
  entry->SourcePath = sourcePath.string();
  if (!fs::is_regular_file(sourcePath) || !ReadFileBytes(sourcePath, &entry->File.Data)) {
    *error = Where(manifest, source->source()) + "cannot read source file " + entry->SourcePath;
    return false;
  }

  for (const TextKey& k : kTextKeys) {
    const toml::node* node = table.get(k.key);
    // Only a missing name falls back to the source's file name; an explicit name = "" stays empty
    // and goes on to the name check as such. The other missing keys become empty texts.
    std::string text = node != nullptr ? NodeText(*node)
                       : k.member == &PayloadFile::FileName ? sourcePath.filename().u8string()
                                                            : std::string();
    std::u16string& field = entry->File.*k.member;
    // Without a node of its own the text can only be the name taken from the source path, so the
    // error then points at the line of `source`.
    if (!Utf8ToUtf16(text, &field)) {
      *error = Where(manifest, (node ? node : source)->source()) + k.key + " is not valid UTF-8";
      return false;
    }
    // The >= keeps one unit for the terminator: a field of 8 units takes at most 7. A NUL inside
    // the text would cut it short for the c_str() readers below, which would then check less than
    // what is stored.
    if (field.size() >= k.units || field.find(u'\0') != std::u16string::npos) {
      std::ostringstream s;
      s << Where(manifest, (node ? node : source)->source()) << k.key << " \"" << text
        << "\" does not fit its field: at most " << k.units - 1 << " UTF-16 units, no NUL";
      *error = s.str();
      return false;
    }
  }

  // Names that would leave the installation folder never reach a container.
  struct {
    const char* key;
    const std::u16string& text;
    // Both checks run while the array is being built, on the converted texts, so a name defaulted
    // from the source path is judged like a written one.
    PayloadNameFault fault;
  } const names[] = {
      {"name", entry->File.FileName, CheckPayloadFileName(entry->File.FileName.c_str())},
      {"subfolder", entry->File.SubFolder, CheckPayloadSubFolder(entry->File.SubFolder.c_str())},
  };
  for (const auto& n : names) {
    if (n.fault == kNameOk) continue;
    const toml::node* node = table.get(n.key);
    *error = Where(manifest, (node ? node : source)->source()) + n.key + " \"" +
             Utf16ToUtf8(n.text) + "\" is not a plain " +
             (n.key == std::string("name") ? "file name" : "relative folder") + ": " +
             NameFaultText(n.fault);
    return false;
  }

  // A missing location would read as 0 and run the file; a value beyond
  // the three never reaches a folder of the product.
  const toml::node* location = table.get("location");
  // The missing key has to be caught on the node: by now the loop above has stored an empty text
  // for it, which looks the same as a written empty one.
  if (location == nullptr) {
    *error = Where(manifest, table.source()) +
             "[[file]] without 'location' (1: the installation folder, 2: the system folder, "
             "0: run during the installation)";
    return false;
  }
  // Parsed from the stored text rather than the TOML node, so location = 1 and location = "1" give
  // the same number, and the number agrees with what the container holds.
  const int32_t value = ParseLocationCode(entry->File.LocationCode.c_str());
  if (value != LOC_RUN && value != LOC_INSTALL_DIR && value != LOC_SYSTEM_DIR) {
    *error = Where(manifest, location->source()) + "location \"" +
             Utf16ToUtf8(entry->File.LocationCode) + "\" reads " + std::to_string(value) +
             ": a file goes to 1 (the installation folder), 2 (the system folder) or 0 (run "
             "during the installation)";
    return false;
  }
  entry->Location = value;
  // Kept for the checks that compare entries after the TOML table is out of reach; it names the
  // line of the [[file]] itself, not of one key.
  entry->Where = Where(manifest, table.source());
  entry->Line = static_cast<int>(table.source().begin.line);
  return true;
}

// For comparisons only; the stored names keep the case the manifest gave them.
std::u16string Folded(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) out += TextFoldAscii(c);
  return out;
}

// Where the entry lands, as the file system compares names (ignoring case).
std::u16string TargetKey(const ManifestEntry& e) {
  // The subfolder counts for location 1 alone, so two files of location 2 with the same name
  // collide even if their subfolders differ. Subfolder "bin" and name "A.exe" at location 1 give
  // "1:bin\A.exe" before folding.
  std::u16string folder = e.Location == LOC_INSTALL_DIR ? u"1:" + e.File.SubFolder
                          : e.Location == LOC_SYSTEM_DIR ? u"2:" : u"0:";
  return Folded(folder + u"\\" + e.File.FileName);
}

// Needs the Location that ReadEntry sets. The map points into `entries`, which must not change
// while this runs.
bool NoTwoAtOneTarget(const std::vector<ManifestEntry>& entries, std::string* error) {
  std::map<std::u16string, const ManifestEntry*> seen;
  for (const ManifestEntry& e : entries) {
    // emplace leaves an existing key alone, so on a clash `it` still points at the earlier entry,
    // whose line the message gives.
    auto [it, added] = seen.emplace(TargetKey(e), &e);
    if (!added) {
      *error = e.Where + "[[file]] \"" + Utf16ToUtf8(e.File.FileName) +
               "\" has the same target as the [[file]] of line " +
               std::to_string(it->second->Line) + ": the second would overwrite the first";
      return false;
    }
  }
  return true;
}

// The product's main program and uninstaller are files of the payload,
// where the setup program looks for them: InstallDir itself.
bool ProductFilesPresent(const ProductSettings& product, const std::vector<ManifestEntry>& entries,
                         std::string* error) {
  if (entries.empty()) {
    *error = product.Where + "the manifest lists no [[file]]: the setup program would install "
             "nothing";
    return false;
  }
  // Has to accept what IsUninstaller accepts, or an uninstaller found or supplied there would be
  // reported as absent here.
  auto inInstallDir = [&](const std::u16string& name) {
    for (const ManifestEntry& e : entries)
      if (e.Location == LOC_INSTALL_DIR && e.File.SubFolder.empty() &&
          Folded(e.File.FileName) == Folded(name))
        return true;
    return false;
  };
  // The rows hold references into `product`, and the loop below reports the first program that is
  // absent.
  const struct {
    const std::u16string& name;
    const std::string& where;
    const char* key;
    const char* without;
  } programs[] = {
      {product.MainProgramFile, product.MainProgramWhere, "main_program",
       "there would be no links, no URL command, and nothing to start at the end"},
      {product.UninstallerFile, product.UninstallerWhere, "uninstaller",
       "there would be no uninstall entry and no uninstaller link (the build supplies one: "
       "taviro-pack pack --uninstaller)"},
  };
  for (const auto& p : programs) {
    if (inInstallDir(p.name)) continue;
    *error = p.where + p.key + " \"" + Utf16ToUtf8(p.name) +
             "\" is no [[file]] at location 1 with an empty subfolder: " + p.without;
    return false;
  }
  // The runtime installer is optional: an empty name skips the check. Unlike the two programs
  // above, its name is compared with case, so "Runtime.exe" does not match "runtime.exe".
  if (!product.RuntimeInstallerFile.empty()) {
    bool found = false;
    for (const ManifestEntry& e : entries)
      found = found || (e.Location == LOC_RUN && e.File.FileName == product.RuntimeInstallerFile);
    if (!found) {
      *error = product.RuntimeInstallerWhere + "runtime_installer \"" +
               Utf16ToUtf8(product.RuntimeInstallerFile) +
               "\" is no [[file]] at location 0 of that exact name: the setup program would "
               "neither run it as the runtime installer nor wait for it";
      return false;
    }
  }
  return true;
}

// Shared by both loaders. It fills `product` and leaves the [[file]] tables in `root` unread, so
// LoadProductTable works without the files they name.
bool ReadTables(const std::string& manifestPath, toml::table* root, ProductSettings* product,
                std::string* error) {
  *product = ProductSettings();
  // toml++ reports a syntax error by throwing; it is turned here into the false-and-message form
  // the callers expect.
  try {
    *root = toml::parse_file(manifestPath);
  } catch (const toml::parse_error& e) {
    *error = Where(manifestPath, e.source()) + std::string(e.description());
    // In double quotes a backslash starts an escape, as in "Maker\Vendra".
    if (error->find("escape sequence") != std::string::npos)
      *error += " (Windows paths go in single quotes, where \\ stands for itself: "
                "default_group = 'Maker\\Vendra')";
    return false;
  }
  // For a bare "app.toml" the parent path is empty, so relative paths then start from the current
  // folder.
  fs::path base = fs::path(manifestPath).parent_path();
  // Refusing a `file` that is not an array of tables, such as [file] in single brackets, is what
  // lets LoadManifest dereference as_table() without a test.
  for (auto&& [key, value] : *root) {
    if (key.str() == "product" && value.is_table()) {
      if (!ReadProduct(manifestPath, base, *value.as_table(), product, error)) return false;
    } else if (key.str() != "file" || !value.is_array_of_tables()) {
      *error = Where(manifestPath, key.source()) + "unknown key '" + std::string(key.str()) +
               "' (a manifest holds one [product] table and [[file]] tables)";
      return false;
    }
  }
  return true;
}

bool IsUninstaller(const ProductSettings& product, const ManifestEntry& e) {
  return e.Location == LOC_INSTALL_DIR && e.File.SubFolder.empty() &&
         Folded(e.File.FileName) == Folded(product.UninstallerFile);
}

// The build's uninstaller as the product's, unless the manifest lists one.
bool SupplyUninstaller(const ProductSettings& product, const std::string& source,
                       std::vector<ManifestEntry>* entries, std::string* error) {
  auto listed = [&](const ManifestEntry& e) { return IsUninstaller(product, e); };
  // A listed uninstaller wins and `source` is not even read. When none is listed, the target is
  // known to be free, so the new entry needs no second pass through NoTwoAtOneTarget.
  if (std::any_of(entries->begin(), entries->end(), listed)) return true;
  ManifestEntry entry;
  entry.SourcePath = source;
  entry.Location = LOC_INSTALL_DIR;
  entry.Where = product.UninstallerWhere;
  entry.File.FileName = product.UninstallerFile;
  // The location is held twice, as a number for the checks here and as text in the packed file;
  // both must say 1.
  entry.File.LocationCode.assign(1, u'1');
  if (!ReadFileBytes(fs::u8path(source), &entry.File.Data)) {
    *error = product.UninstallerWhere + "cannot read the uninstaller the build supplies: " + source;
    return false;
  }
  // Ends just past the last entry of location 1: for locations 1, 2, 1, 0 the new entry becomes
  // the fourth, ahead of the 0. With no such entry it goes to the end.
  auto after = entries->end();
  for (auto it = entries->begin(); it != entries->end(); ++it)
    if (it->Location == LOC_INSTALL_DIR) after = it + 1;
  entries->insert(after, std::move(entry));
  return true;
}

}  // namespace

bool LoadProductTable(const std::string& manifestPath, ProductSettings* product,
                      std::string* error) {
  toml::table root;
  if (!ReadTables(manifestPath, &root, product, error)) return false;
  if (product->Present) return true;
  *error = manifestPath + ": no [product] table: the programs' name, version, maker and texts "
           "come from it (see the README)";
  return false;
}

// The order matters: entries are read, checked for shared targets, joined by the supplied
// uninstaller, and only then searched for the product's programs. On failure `entries` may hold
// those read so far.
bool LoadManifest(const std::string& manifestPath, std::vector<ManifestEntry>* entries,
                  ProductSettings* product, std::string* error, const std::string& uninstaller) {
  entries->clear();
  toml::table root;
  if (!ReadTables(manifestPath, &root, product, error)) return false;
  fs::path base = fs::path(manifestPath).parent_path();
  // With no [[file]] at all this is null and the list stays empty, which is an error only when
  // there is a [product] table.
  if (const toml::array* files = root["file"].as_array()) {
    for (const toml::node& node : *files) {
      ManifestEntry entry;
      if (!ReadEntry(manifestPath, base, *node.as_table(), &entry, error)) return false;
      entries->push_back(std::move(entry));
    }
  }
  if (!NoTwoAtOneTarget(*entries, error)) return false;
  // An empty list gets no uninstaller, since one supplied entry would hide the "lists no [[file]]"
  // error of ProductFilesPresent.
  if (product->Present && !entries->empty() && !uninstaller.empty() &&
      !SupplyUninstaller(*product, uninstaller, entries, error))
    return false;
  return !product->Present || ProductFilesPresent(*product, *entries, error);
}

// `container` is assigned only after all entries fit, while `inputs` may already be partly filled
// when this returns false.
bool PackManifest(const std::string& manifestPath, std::vector<uint8_t>* container,
                  ProductSettings* product, std::vector<std::string>* inputs, std::string* error,
                  const std::string& uninstaller) {
  std::vector<ManifestEntry> entries;
  if (!LoadManifest(manifestPath, &entries, product, error, uninstaller)) return false;
  PayloadWriter writer;
  // The manifest is an input too: a build tool reads an empty list as no
  // dependency information at all and repacks every time.
  inputs->assign(1, manifestPath);
  for (const std::string& file : ProductInputs(*product)) inputs->push_back(file);
  for (const ManifestEntry& e : entries) {
    PayloadWriteError why;
    if (!writer.Add(e.File, &why)) {
      *error = manifestPath + ": " + e.SourcePath + ": " + why.Field +
               " does not fit the container";
      return false;
    }
    // Includes the supplied uninstaller, whose SourcePath is the path the build gave, so a change
    // to it also counts as a changed input.
    inputs->push_back(e.SourcePath);
  }
  *container = writer.Bytes();
  return true;
}
