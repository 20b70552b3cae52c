// Reading the [product] table and writing the header compiled from it.
#include "product.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "capacities.h"
#include "install_choices.h"
#include "payload_format.h"
#include "product_version.h"
#include "support.h"
#include "utf.h"

namespace fs = std::filesystem;

namespace {

// Gives the line where the region begins, so a value that spans lines is reported at its start.
std::string Where(const std::string& manifest, const toml::source_region& region) {
  std::ostringstream s;
  s << manifest << ":" << region.begin.line << ": ";
  return s.str();
}

// Why a value is not of its kind; nullptr when it is.
typedef const char* (*ValueCheck)(const std::u16string& value, ProductSettings* product);

// For keys that need no more than the tests ReadText makes on every text.
const char* AnyText(const std::u16string&, ProductSettings*) { return nullptr; }

// The name is passed as a zero-terminated string. Nothing can hide behind a zero unit, since
// ReadText has already refused control characters.
const char* FileNameCheck(const std::u16string& value, ProductSettings*) {
  PayloadNameFault fault = CheckPayloadFileName(value.c_str());
  return fault == kNameOk ? nullptr : NameFaultText(fault);
}

const char* OptionalFileName(const std::u16string& value, ProductSettings* product) {
  return value.empty() ? nullptr : FileNameCheck(value, product);
}

// Besides checking, this fills product->VersionNumbers, from which ProductHeader writes the
// numeric version macros. A version key with another check would leave them at zero.
const char* VersionCheck(const std::u16string& value, ProductSettings* product) {
  // The setup program compares an installed version by the same rule.
  ProductVersion version;
  // c_str() ends at the first zero unit, so the parser would not see what follows one.
  if (value.find(u'\0') != std::u16string::npos || !ParseProductVersion(value.c_str(), &version))
    return "1 to 4 numbers from 0 to 65535 separated by dots, such as 2.0 or 2.0.1.7";
  for (size_t i = 0; i < kVersionNumbers; ++i) product->VersionNumbers[i] = version.Numbers[i];
  return nullptr;
}

// Like the other checks, returns a phrase that ReadProduct puts after "is not", so it has to read
// as a noun phrase.
const char* WebAddressCheck(const std::u16string& value, ProductSettings*) {
  if (value.empty()) return nullptr;
  for (char16_t c : value)
    if (c == u' ' || c == u'"') return "an address with no space and no \"";
  // rfind with position 0 is a prefix test. It is case-sensitive: a scheme in capitals is refused,
  // which matches what FooterText can strip.
  if (value.rfind(u"https://", 0) != 0 && value.rfind(u"http://", 0) != 0)
    return "an address that starts with https:// or http://";
  // FooterText drops the scheme and the trailing slashes, so an address of nothing else comes out
  // empty and is refused here.
  return FooterText(value).empty() ? "an address with a host after its scheme" : nullptr;
}

const char* FolderTailCheck(const std::u16string& value, ProductSettings*) {
  const char* kind = "a relative folder ending in \\, such as Program Files\\Maker\\";
  // The size test refuses the empty text, on which back() would be undefined, and a lone
  // backslash.
  if (value.size() < 2 || value.back() != u'\\') return kind;
  std::u16string levels = value.substr(0, value.size() - 1);
  return CheckPayloadSubFolder(levels.c_str()) == kNameOk ? nullptr : kind;
}

const char* GroupCheck(const std::u16string& value, ProductSettings*) {
  return !value.empty() && IsValidGroupName(value.c_str())
             ? nullptr
             : "a relative Start-menu folder of plain names separated by \\";
}

// Schemes of the system and the web: their keys hold another program's
// handler, which an installation would take over and its removal delete.
// Compared without regard to case, as the registry compares key names;
// "ms-" begins every scheme of the system's own applications. The README
// lists the same.
const char* const kReservedSchemes[] = {
    "about",       "blob",      "callto", "data",   "file",           "ftp",
    "ftps",        "gopher",    "hcp",    "http",   "https",          "irc",
    "javascript",  "jar",       "ldap",   "ldaps",  "mailto",         "mhtml",
    "mk",          "news",      "nntp",   "res",    "rlogin",         "rtsp",
    "search",      "search-ms", "shell",  "sip",    "sips",           "sms",
    "snews",       "ssh",       "tel",    "telnet", "tn3270",         "vbscript",
    "view-source", "webcal",    "ws",     "wss",    "microsoft-edge", "its",
};

// Expects ASCII only, since each unit is narrowed to a char; SchemeCheck calls it after its loop
// has refused everything else. "MS-Thing" folds to "ms-thing" and is caught by the prefix.
bool IsReservedScheme(const std::u16string& value) {
  std::string folded;
  for (char16_t c : value) folded += static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c);
  if (folded.rfind("ms-", 0) == 0) return true;
  for (const char* reserved : kReservedSchemes)
    if (folded == reserved) return true;
  return false;
}

// A scheme as URLs spell it: a letter, then letters, digits, "+", "-", ".".
// Nothing else, so it names one registry key and nothing under it.
const char* SchemeCheck(const std::u16string& value, ProductSettings*) {
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  // An empty value skips the loop, is not reserved and so passes: the key is optional.
  for (size_t i = 0; i < value.size(); ++i) {
    char16_t c = value[i];
    // Digits and signs count only after the first position, so "a2+b" passes and "2a" does not.
    bool ok = letter(c) || (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
    if (!ok) return "a URL scheme: a letter, then letters, digits, +, - or .";
  }
  return IsReservedScheme(value) ? "a scheme of the product's own: the system or the web uses it"
                                 : nullptr;
}

// One row for each text key: the field it fills, its capacity and its check. ReadProduct works
// from these rows and has no code for single keys beyond the lines it remembers.
struct ProductKey {
  const char* key;
  std::u16string ProductSettings::*member;
  // Capacity in UTF-16 units; ReadText accepts at most one less.
  size_t units;
  bool required;
  ValueCheck check;
};

// Expanded from the same list that declares the fields of ProductSettings and writes the macros in
// ProductHeader, so an entry added there reaches all of them in step.
const ProductKey kProductKeys[] = {
#define TAVIRO_PRODUCT_KEY(field, key, macro, units, required, check) \
  {key, &ProductSettings::field, units, required, check},
    TAVIRO_PRODUCT_TEXTS(TAVIRO_PRODUCT_KEY)
#undef TAVIRO_PRODUCT_KEY
};

// Why a file's bytes are not of its kind; nullptr when they are.
typedef const char* (*FileCheck)(const std::vector<uint8_t>& bytes);

// The licence page streams the document in as RTF: any other text would
// leave it empty beside its tick box.
const char* RtfCheck(const std::vector<uint8_t>& bytes) {
  // The array also holds a terminating zero, which is why 5 is written out and sizeof is not used.
  static const char kStart[] = "{\\rtf";
  return bytes.size() >= 5 && std::equal(kStart, kStart + 5, bytes.begin())
             ? nullptr
             : "not an RTF document (an RTF document starts with {\\rtf)";
}

// The resource compiler takes an ICO file: a directory (reserved 0, type
// 1, a count) of 16-byte entries, each naming image bytes inside the file.
const char* IcoCheck(const std::vector<uint8_t>& bytes) {
  const char* kind = "not an ICO file (an icon directory of at least one image, such as a "
                     "converter writes from PNG)";
  // Neither reader checks its range; the size tests below have to come before the reads they
  // cover.
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  // The size test stands first: the reads after it need the 6 header bytes.
  if (bytes.size() < 6 || u16(0) != 0 || u16(2) != 1 || u16(4) == 0) return kind;
  const size_t count = u16(4);
  if (bytes.size() < 6 + 16 * count) return kind;
  for (size_t i = 0; i < count; ++i) {
    // In 64 bits, the sum of two 32-bit values below cannot wrap.
    const uint64_t size = u32(6 + 16 * i + 8), offset = u32(6 + 16 * i + 12);
    // Image bytes may not overlap the directory: with one image they can start at 6 + 16 = 22 at
    // the earliest.
    if (size == 0 || offset < 6 + 16 * count || offset + size > bytes.size()) return kind;
  }
  return nullptr;
}

// One row for each key that names a file. The member receives the resolved path, not the file's
// contents, and stays empty when the key is absent.
struct FileKey {
  const char* key;
  std::string ProductSettings::*member;
  bool required;
  FileCheck check;
};

// ProductInputs lists the files in this order.
const FileKey kFileKeys[] = {
    {"licence", &ProductSettings::Licence, true, RtfCheck},
    {"shortcut_icon", &ProductSettings::ShortcutIcon, false, IcoCheck},
    {"folder_icon", &ProductSettings::FolderIcon, false, IcoCheck},
    {"setup_icon", &ProductSettings::SetupIcon, false, IcoCheck},
};

// Neighbouring literals join into one text for the "unknown key" message. The text keys follow
// their list by themselves; the last line is kept by hand and has to change with kFileKeys.
const char kKnownKeys[] =
#define TAVIRO_PRODUCT_KEY_NAME(field, key, macro, units, required, check) key ", "
    TAVIRO_PRODUCT_TEXTS(TAVIRO_PRODUCT_KEY_NAME)
#undef TAVIRO_PRODUCT_KEY_NAME
    "runtime_libraries, licence, shortcut_icon, folder_icon, setup_icon";

// A text value of the table in UTF-16, checked against its capacity and
// for control characters, which no setting may hold.
bool ReadText(const std::string& where, const char* key, const toml::node& node, size_t units,
              std::u16string* out, std::string* error) {
  if (!node.is_string()) {
    *error = where + "'" + key + "' must be a text in double quotes";
    return false;
  }
  const std::string text = node.value_or(std::string());
  if (!Utf8ToUtf16(text, out)) {
    *error = where + key + " is not valid UTF-8";
    return false;
  }
  // Covers the C0 controls, DEL and the C1 range. The zero unit is among them, which lets the
  // checks pass values on as c_str().
  for (char16_t c : *out) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      *error = where + key + " holds a control character";
      return false;
    }
  }
  // Counts UTF-16 units, so a character outside the basic plane takes two. With a capacity of 64,
  // 63 units pass and 64 are refused.
  if (out->size() >= units) {
    std::ostringstream s;
    s << where << key << " \"" << text << "\" is too long: at most " << units - 1
      << " UTF-16 units";
    *error = s.str();
    return false;
  }
  return true;
}

// The resource script names the file in a text of its own: no quote, no
// backslash, no control character.
bool ReadFilePath(const std::string& where, const FileKey& fileKey, const toml::node& node,
                  const fs::path& base, std::string* out, std::string* error) {
  const char* key = fileKey.key;
  if (!node.is_string()) {
    *error = where + "'" + key + "' must be a text in double quotes";
    return false;
  }
  // TOML text is UTF-8, hence u8path. An absolute path in the manifest replaces `base`, as the /
  // operator of paths does.
  fs::path path = fs::absolute(base / fs::u8path(node.value_or(std::string())));
  *out = path.lexically_normal().string();
  for (char c : *out) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
      *error = where + key + " " + *out + ": a path with no \", \\ or control character";
      return false;
    }
  }
  std::vector<uint8_t> bytes;
  // The regular-file test turns away folders as well as missing files before anything is read.
  if (!fs::is_regular_file(path) || !ReadFileBytes(path, &bytes)) {
    *error = where + "cannot read " + key + " file " + *out;
    return false;
  }
  if (const char* why = fileKey.check(bytes)) {
    *error = where + key + " " + *out + " is " + why;
    return false;
  }
  return true;
}

// Every item passes the same text and file name checks as a single name. Names are appended, so
// `product` should start out empty; after a failure it keeps the ones already accepted.
bool ReadLibraries(const std::string& where, const toml::node& node, ProductSettings* product,
                   std::string* error) {
  const toml::array* list = node.as_array();
  if (list == nullptr) {
    *error = where + "'runtime_libraries' must be a list of texts, such as [\"msvcr90.dll\"]";
    return false;
  }
  // ProductHeader writes exactly this many library macros, so a further name would be lost without
  // a word.
  if (list->size() > kRuntimeLibraryCount) {
    *error = where + "runtime_libraries names more than " + std::to_string(kRuntimeLibraryCount) +
             " libraries";
    return false;
  }
  for (const toml::node& item : *list) {
    std::u16string name;
    if (!ReadText(where, "runtime_libraries", item, kProgramFileUnits, &name, error)) return false;
    if (const char* why = FileNameCheck(name, product)) {
      *error = where + "runtime_libraries \"" + Utf16ToUtf8(name) +
               "\" is not a plain file name: " + why;
      return false;
    }
    product->RuntimeLibraries.push_back(name);
  }
  return true;
}

// A wide literal for the compiler: ASCII as it is, everything else as a
// universal character name, so the header's own encoding never matters.
std::string WideLiteral(const std::u16string& text) {
  std::string out = "L\"";
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Joins a surrogate pair into one code point, since a universal character name may not be a
    // surrogate. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; ++i steps over the
    // second half.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    // The longest form, \U and 8 digits, takes 10 characters and the terminating zero.
    char buf[16];
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // Four digits reach up to FFFF; anything above needs the eight-digit form.
      snprintf(buf, sizeof buf, c > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out + "\"";
}

// A text of the resource script (read as UTF-8): a quote is doubled, a
// backslash escaped.
std::string ScriptLiteral(const std::string& utf8) {
  std::string out = "\"";
  // Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are all 0x80 or
  // above, so none can be taken for a quote or backslash.
  for (char c : utf8) {
    if (c == '"') out += '"';
    if (c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
std::string ScriptLiteral(const std::u16string& text) {
  return ScriptLiteral(Utf16ToUtf8(text));
}

}  // namespace

// Only the ends are cut: a path after the host stays, and several trailing slashes all go.
// WebAddressCheck relies on an empty result for an address without a host.
std::u16string FooterText(const std::u16string& webAddress) {
  std::u16string host = webAddress;
  for (const char16_t* scheme : {u"https://", u"http://"})
    if (host.rfind(scheme, 0) == 0) host.erase(0, std::char_traits<char16_t>::length(scheme));
  while (!host.empty() && host.back() == u'/') host.pop_back();
  return host;
}

// Goes through the keys in the table first, so an unknown or wrong one is reported at its own
// line, and only then looks for required keys that are absent. It stops at the first error, with
// `product` partly filled.
bool ReadProduct(const std::string& manifest, const fs::path& base, const toml::table& table,
                 ProductSettings* product, std::string* error) {
  // Set before any check, so it says that the table exists, not that it is valid.
  product->Present = true;
  product->Where = Where(manifest, table.source());
  for (auto&& [key, value] : table) {
    const std::string name(key.str());
    const std::string where = Where(manifest, key.source());
    // The one key in neither table of keys, since its value is a list; it is read further down.
    bool known = name == "runtime_libraries";
    for (const ProductKey& k : kProductKeys) {
      if (name != k.key) continue;
      known = true;
      std::u16string& field = product->*k.member;
      if (!ReadText(where, k.key, value, k.units, &field, error)) return false;
      // The check sees the converted text, already stored in the field, and may set other
      // settings, as VersionCheck does.
      if (const char* kind = k.check(field, product)) {
        *error =
            where + k.key + " \"" + Utf16ToUtf8(field) + "\" is not " +
            (k.check == FileNameCheck || k.check == OptionalFileName ? "a plain file name: " : "") +
            kind;
        return false;
      }
    }
    for (const FileKey& k : kFileKeys) {
      if (name != k.key) continue;
      known = true;
      if (!ReadFilePath(where, k, value, base, &(product->*k.member), error)) return false;
    }
    if (!known) {
      *error = where + "unknown key '" + name + "' in [product] (known: " + kKnownKeys + ")";
      return false;
    }
    if (name == "runtime_libraries" && !ReadLibraries(where, value, product, error)) return false;
    // Only the [product] table is seen here, not the [[file]] entries these names refer to; the
    // lines are kept so that a later message about them can point to the right place.
    if (name == "main_program") product->MainProgramWhere = where;
    if (name == "uninstaller") product->UninstallerWhere = where;
    if (name == "runtime_installer") product->RuntimeInstallerWhere = where;
  }
  for (const ProductKey& k : kProductKeys) {
    // An absent key has no line of its own, so the message carries the table's. This tests
    // presence alone; whether an empty value will do is up to the key's check.
    if (k.required && !table.contains(k.key)) {
      *error = product->Where + "[product] without '" + k.key + "'";
      return false;
    }
  }
  for (const FileKey& k : kFileKeys) {
    if (k.required && !table.contains(k.key)) {
      *error = product->Where + "[product] without '" + k.key + "'";
      return false;
    }
  }
  return true;
}

std::vector<std::string> ProductInputs(const ProductSettings& product) {
  std::vector<std::string> inputs;
  // An empty path is an optional icon that was not given, and the build has no file to depend on.
  for (const FileKey& k : kFileKeys)
    if (!(product.*k.member).empty()) inputs.push_back(product.*k.member);
  return inputs;
}

// Writes each setting in the form its reader needs: wide literals for the compiler, then UTF-8
// script texts for the resource compiler. It checks nothing itself and expects settings that
// ReadProduct has accepted.
std::string ProductHeader(const ProductSettings& p, const std::string& manifestName) {
  std::ostringstream h;
  h << "// Written by taviro-pack from the [product] table of " << manifestName
    << " at every build.\n"
    << "#pragma once\n\n"
    << "// The setup program's profile (UTF-16).\n";
  auto wide = [&](const char* macro, const std::u16string& value) {
    h << "#define " << macro << " " << WideLiteral(value) << "\n";
  };
// Every key gets its macro, as L"" when it was not given, so the profile can name them all without
// testing. The library macros are filled up to their full number in the same way.
#define TAVIRO_PRODUCT_MACRO(field, key, macro, units, required, check) wide(#macro, p.field);
  TAVIRO_PRODUCT_TEXTS(TAVIRO_PRODUCT_MACRO)
#undef TAVIRO_PRODUCT_MACRO
  for (size_t i = 0; i < kRuntimeLibraryCount; ++i)
    wide(("TAVIRO_RUNTIME_LIBRARY_" + std::to_string(i + 1)).c_str(),
         i < p.RuntimeLibraries.size() ? p.RuntimeLibraries[i] : std::u16string());

  const uint16_t* v = p.VersionNumbers;
  std::ostringstream numbers, fileVersion;
  numbers << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3];
  fileVersion << v[0] << "." << v[1] << "." << v[2] << "." << v[3];
  h << "\n// The resource script's (UTF-8, read with code page 65001).\n"
    << "#define TAVIRO_RC_PRODUCT_NAME " << ScriptLiteral(p.ProductName) << "\n"
    << "#define TAVIRO_RC_PUBLISHER " << ScriptLiteral(p.Publisher) << "\n"
    << "#define TAVIRO_RC_COPYRIGHT " << ScriptLiteral(u"Copyright (C) " + p.Publisher) << "\n"
    << "#define TAVIRO_RC_SETUP_TITLE " << ScriptLiteral(p.SetupTitle) << "\n"
    << "#define TAVIRO_RC_UNINSTALLER_TITLE " << ScriptLiteral(p.ProductName + u" 卸载程序") << "\n"
    << "#define TAVIRO_RC_FOOTER " << ScriptLiteral(FooterText(p.WebAddress)) << "\n"
    << "#define TAVIRO_RC_VERSION_NUMBERS " << numbers.str() << "\n"
    << "#define TAVIRO_RC_FILE_VERSION " << ScriptLiteral(fileVersion.str()) << "\n"
    << "#define TAVIRO_RC_PRODUCT_VERSION " << ScriptLiteral(p.ProductVersion) << "\n"
    << "#define TAVIRO_RC_LICENCE_FILE " << ScriptLiteral(p.Licence) << "\n";
  const struct {
    const char* macro;
    // Refers to the strings in `p`, which outlive this table.
    const std::string& path;
  } icons[] = {{"TAVIRO_RC_SHORTCUT_ICON_FILE", p.ShortcutIcon},
               {"TAVIRO_RC_FOLDER_ICON_FILE", p.FolderIcon},
               {"TAVIRO_RC_SETUP_ICON_FILE", p.SetupIcon}};
  // An icon that was not given leaves its macro undefined, not empty, so the script can tell by
  // the macro's presence whether to use its own.
  for (const auto& icon : icons)
    if (!icon.path.empty())
      h << "#define " << icon.macro << " " << ScriptLiteral(icon.path) << "\n";
  return h.str();
}
