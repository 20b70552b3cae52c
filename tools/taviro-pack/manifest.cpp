// Reading the TOML manifest with toml++.
#include "manifest.h"

#include <filesystem>
#include <sstream>

#include <toml++/toml.h>

#include "payload_format.h"
#include "support.h"
#include "utf.h"

namespace fs = std::filesystem;

namespace {

std::string Where(const std::string& manifest, const toml::source_region& region) {
  std::ostringstream s;
  s << manifest << ":" << region.begin.line << ": ";
  return s.str();
}

struct TextKey {
  const char* key;
  std::u16string PayloadFile::*member;
  size_t units;
};

const TextKey kTextKeys[] = {
    {"name", &PayloadFile::FileName, kFileNameUnits},
    {"location", &PayloadFile::LocationCode, kLocationCodeUnits},
    {"subfolder", &PayloadFile::SubFolder, kSubFolderUnits},
    {"register", &PayloadFile::RegisterFlag, kFlagUnits},
    {"hidden", &PayloadFile::HiddenFlag, kFlagUnits},
};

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
    if (!value.is_string()) {
      *error = Where(manifest, value.source()) + "'" + std::string(key.str()) +
               "' must be a text in double quotes";
      return false;
    }
  }

  const toml::node* source = table.get("source");
  if (source == nullptr) {
    *error = Where(manifest, table.source()) + "[[file]] without 'source'";
    return false;
  }
  fs::path sourcePath = base / fs::u8path(source->value_or(std::string()));
  entry->SourcePath = sourcePath.string();
  if (!fs::is_regular_file(sourcePath) || !ReadFileBytes(sourcePath, &entry->File.Data)) {
    *error = Where(manifest, source->source()) + "cannot read source file " + entry->SourcePath;
    return false;
  }

  for (const TextKey& k : kTextKeys) {
    const toml::node* node = table.get(k.key);
    std::string text = node != nullptr ? node->value_or(std::string())
                       : k.member == &PayloadFile::FileName ? sourcePath.filename().u8string()
                                                            : std::string();
    std::u16string& field = entry->File.*k.member;
    if (!Utf8ToUtf16(text, &field)) {
      *error = Where(manifest, (node ? node : source)->source()) + k.key + " is not valid UTF-8";
      return false;
    }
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
  return true;
}

}  // namespace

bool LoadManifest(const std::string& manifestPath, std::vector<ManifestEntry>* entries,
                  std::string* error) {
  entries->clear();
  toml::table root;
  try {
    root = toml::parse_file(manifestPath);
  } catch (const toml::parse_error& e) {
    *error = Where(manifestPath, e.source()) + std::string(e.description());
    return false;
  }

  for (auto&& [key, value] : root) {
    if (key.str() != "file" || !value.is_array_of_tables()) {
      *error = Where(manifestPath, key.source()) + "unknown key '" + std::string(key.str()) +
               "' (a manifest holds only [[file]] tables)";
      return false;
    }
  }
  fs::path base = fs::path(manifestPath).parent_path();
  if (const toml::array* files = root["file"].as_array()) {
    for (const toml::node& node : *files) {
      ManifestEntry entry;
      if (!ReadEntry(manifestPath, base, *node.as_table(), &entry, error)) return false;
      entries->push_back(std::move(entry));
    }
  }
  return true;
}

bool PackManifest(const std::string& manifestPath, std::vector<uint8_t>* container,
                  std::vector<std::string>* inputs, std::string* error) {
  std::vector<ManifestEntry> entries;
  if (!LoadManifest(manifestPath, &entries, error)) return false;
  PayloadWriter writer;
  // The manifest is an input too: a build tool reads an empty list as no
  // dependency information at all and repacks every time.
  inputs->assign(1, manifestPath);
  for (const ManifestEntry& e : entries) {
    PayloadWriteError why;
    if (!writer.Add(e.File, &why)) {
      *error = manifestPath + ": " + e.SourcePath + ": " + why.Field +
               " does not fit the container";
      return false;
    }
    inputs->push_back(e.SourcePath);
  }
  *container = writer.Bytes();
  return true;
}
