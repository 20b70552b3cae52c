// Writer and reader of the installation record (layout in install_record.h).
#include "install_record.h"

namespace {

const char kVersionLine[] = "taviro-install-record 1";
constexpr size_t kDecimalDigits = 20;  // UINT64_MAX has 20

struct KindName {
  RecordKind Kind;
  const char* Word;
  int Fields;  // after the word
};
const KindName kKinds[] = {
    {kRecordFolder, "folder", 1},         {kRecordFile, "file", 3}, {kRecordShared, "shared", 3},
    {kRecordRegistered, "registered", 1}, {kRecordLink, "link", 1}, {kRecordKey, "key", 1},
    {kRecordValue, "value", 2},
};

const KindName* FindKind(RecordKind kind) {
  for (const KindName& k : kKinds)
    if (k.Kind == kind) return &k;
  return nullptr;
}

// --- writing -------------------------------------------------------------

struct Out {
  RecordText* text;
  size_t used;  // committed only when the whole line fits
  bool fits;

  void Byte(char c) {
    if (used >= text->Capacity) {
      fits = false;
      return;
    }
    text->Bytes[used++] = c;
  }
  void Word(const char* s) {
    for (; *s != 0; ++s) Byte(*s);
  }
};

// UTF-16 to UTF-8; false for a unit below U+0020 or half of a pair.
bool PutText(Out* out, const TextUnit* text, size_t capacity) {
  size_t n = TextLength(text, capacity);
  if (n == capacity) return false;
  for (size_t i = 0; i < n;) {
    uint32_t c = TextCodePoint(text, n, &i);
    if (c < 0x20 || IsSurrogate(c)) return false;
    char bytes[kUtf8MaxBytes];
    size_t count = EncodeUtf8(c, bytes, kUtf8MaxBytes);
    for (size_t k = 0; k < count; ++k) out->Byte(bytes[k]);
  }
  return true;
}

// Without 64-bit division, which on the 32-bit target would bring the
// compiler's helper routines into the setup program.
void PutDecimal(Out* out, uint64_t value) {
  uint64_t powers[kDecimalDigits];
  powers[0] = 1;
  for (size_t i = 1; i < kDecimalDigits; ++i) powers[i] = powers[i - 1] * 10;
  bool started = false;
  for (size_t i = kDecimalDigits; i-- > 0;) {
    char digit = '0';
    for (; value >= powers[i]; value -= powers[i]) ++digit;
    started = started || digit != '0' || i == 0;
    if (started) out->Byte(digit);
  }
}

// A name the system takes for a device in any folder ("NUL", "com1.txt"):
// its part before the first "." (trailing blanks dropped), without regard
// to case.
bool IsDeviceName(const TextUnit* level, size_t length) {
  size_t base = 0;
  while (base < length && level[base] != '.') ++base;
  while (base > 0 && level[base - 1] == ' ') --base;
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices) {
    size_t i = 0;
    while (i < base && device[i] != 0 && TextFoldAscii(level[i]) == device[i]) ++i;
    if (i == base && device[i] == 0) return true;
  }
  if (base != 4) return false;
  bool port = (TextFoldAscii(level[0]) == 'C' && TextFoldAscii(level[1]) == 'O' &&
               TextFoldAscii(level[2]) == 'M') ||
              (TextFoldAscii(level[0]) == 'L' && TextFoldAscii(level[1]) == 'P' &&
               TextFoldAscii(level[2]) == 'T');
  TextUnit d = level[3];
  return port && ((d >= '0' && d <= '9') || d == 0xB9 || d == 0xB2 || d == 0xB3);
}

// A path on a drive, below its root: levels of plain names, none "." or
// "..", none a device, none ending in "." or a blank (the system drops
// those, so two spellings would name one file), no "/", no stream (":"),
// no wildcard. Nothing that reaches beyond the drive's folders: no share
// (\\server\share), no "\\?\" or "\\.\" form, which lead to devices and
// other volumes.
bool IsRecordablePath(const TextUnit* p, size_t capacity) {
  size_t n = TextLength(p, capacity);
  if (n < 4 || TextFoldAscii(p[0]) < 'A' || TextFoldAscii(p[0]) > 'Z' || p[1] != ':' ||
      p[2] != '\\')
    return false;
  for (size_t i = 3, level = 3; i <= n; ++i) {
    if (i < n) {
      TextUnit c = p[i];
      if (c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
          c == '|')
        return false;
      if (c != '\\') continue;
    }
    size_t length = i - level;
    if (length == 0) return false;
    if (p[i - 1] == '.' || p[i - 1] == ' ') return false;  // ".", "..", "a." and "a "
    if (IsDeviceName(p + level, length)) return false;
    level = i + 1;
  }
  return true;
}

// "HKLM\..." or "HKCU\..." with a non-empty key path.
bool IsKeyPath(const TextUnit* p, size_t capacity) {
  size_t n = TextLength(p, capacity);
  if (n < 6 || p[4] != '\\' || p[5] == '\\') return false;
  bool machine = p[0] == 'H' && p[1] == 'K' && p[2] == 'L' && p[3] == 'M';
  bool user = p[0] == 'H' && p[1] == 'K' && p[2] == 'C' && p[3] == 'U';
  return (machine || user) && p[n - 1] != '\\';
}

bool PathFits(RecordKind kind, const TextUnit* path) {
  if (kind == kRecordKey || kind == kRecordValue) return IsKeyPath(path, kRecordPathUnits);
  return IsRecordablePath(path, kRecordPathUnits);
}

// --- reading -------------------------------------------------------------

struct Field {
  const char* bytes;
  size_t size;
};

bool Equal(const Field& f, const char* word) {
  size_t i = 0;
  for (; i < f.size; ++i)
    if (word[i] == 0 || word[i] != f.bytes[i]) return false;
  return word[i] == 0;
}

// UTF-8 to UTF-16, strictly: no overlong form, no encoded surrogate,
// nothing beyond U+10FFFF, no character below U+0020.
bool GetText(const Field& f, TextUnit* dest, size_t capacity) {
  size_t used = 0;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(f.bytes);
  for (size_t i = 0; i < f.size;) {
    uint32_t c = b[i];
    size_t more;
    if (c < 0x80) {
      more = 0;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1;
      c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2;
      c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3;
      c &= 0x07;
    } else {
      return false;
    }
    if (f.size - i - 1 < more) return false;  // cut in the middle of a character
    for (size_t k = 1; k <= more; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return false;
      c = c << 6 | (b[i + k] & 0x3F);
    }
    const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < smallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c < 0x20)
      return false;
    i += more + 1;
    if (c >= 0x10000) {
      if (used + 2 >= capacity) return false;
      dest[used++] = static_cast<TextUnit>(0xD800 + ((c - 0x10000) >> 10));
      dest[used++] = static_cast<TextUnit>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      if (used + 1 >= capacity) return false;
      dest[used++] = static_cast<TextUnit>(c);
    }
  }
  dest[used] = 0;
  return true;
}

bool GetDecimal(const Field& f, uint64_t* value) {
  if (f.size == 0 || f.size > kDecimalDigits || (f.size > 1 && f.bytes[0] == '0')) return false;
  uint64_t v = 0;
  for (size_t i = 0; i < f.size; ++i) {
    char c = f.bytes[i];
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    const uint64_t tenth = UINT64_MAX / 10;  // a constant: no division at run time
    if (v > tenth || (v == tenth && digit > UINT64_MAX % 10)) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool GetDigest(const Field& f, uint8_t (&digest)[kRecordDigestBytes]) {
  if (f.size != 2 * kRecordDigestBytes) return false;
  for (size_t i = 0; i < kRecordDigestBytes; ++i) {
    int high = HexValue(f.bytes[2 * i]), low = HexValue(f.bytes[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    digest[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

constexpr int kMostFields = 4;

// Splits the line starting at `position` into tab-separated fields; false
// when it has no LF (a cut record) or more fields than any line has.
bool SplitLine(const char* bytes, size_t size, size_t position, Field (&fields)[kMostFields],
               int* count, size_t* next) {
  size_t end = position;
  while (end < size && bytes[end] != '\n') ++end;
  if (end == size) return false;
  *next = end + 1;
  if (end > position && bytes[end - 1] == '\r') --end;
  *count = 0;
  size_t start = position;
  for (size_t i = position; i <= end; ++i) {
    if (i < end && bytes[i] != '\t') continue;
    if (*count == kMostFields) return false;
    fields[(*count)++] = {bytes + start, i - start};
    start = i + 1;
  }
  return true;
}

bool Matches(const TextUnit* a, const TextUnit* b) {
  for (; *a != 0 && TextFoldAscii(*a) == TextFoldAscii(*b); ++a, ++b) {
  }
  return TextFoldAscii(*a) == TextFoldAscii(*b);
}

}  // namespace

void FormatRecordDigest(const uint8_t (&digest)[kRecordDigestBytes],
                        TextUnit (&text)[kRecordDigestTextUnits]) {
  for (size_t i = 0; i < kRecordDigestBytes; ++i) {
    text[2 * i] = static_cast<TextUnit>("0123456789abcdef"[digest[i] >> 4]);
    text[2 * i + 1] = static_cast<TextUnit>("0123456789abcdef"[digest[i] & 0xF]);
  }
  text[2 * kRecordDigestBytes] = 0;
}

bool ParseRecordDigest(const TextUnit* text, uint8_t (&digest)[kRecordDigestBytes]) {
  if (TextLength(text, kRecordDigestTextUnits) != 2 * kRecordDigestBytes) return false;
  char hex[2 * kRecordDigestBytes];
  for (size_t i = 0; i < 2 * kRecordDigestBytes; ++i) {
    if (text[i] > 0x7F) return false;
    hex[i] = static_cast<char>(text[i]);
  }
  return GetDigest(Field{hex, sizeof hex}, digest);
}

void NormalizeRecordPath(TextUnit* path, size_t capacity) {
  size_t n = TextLength(path, capacity);
  if (n == capacity) return;
  size_t from = path[0] == '\\' && path[1] == '\\' ? 2 : 0, to = from;
  for (; from < n; ++from)
    if (path[from] != '\\' || to == 0 || path[to - 1] != '\\') path[to++] = path[from];
  if (to > 2 && path[to - 1] == '\\' && !(to == 3 && path[1] == ':')) --to;
  path[to] = 0;
}

bool BeginRecord(RecordText* text, char* bytes, size_t capacity) {
  text->Bytes = bytes;
  text->Capacity = capacity;
  text->Used = 0;
  text->Count = 0;
  Out out = {text, 0, true};
  out.Word(kVersionLine);
  out.Byte('\n');
  if (!out.fits) return false;
  text->Used = out.used;
  return true;
}

bool AppendRecordEntry(RecordText* text, const RecordEntry& entry) {
  const KindName* kind = FindKind(entry.Kind);
  if (kind == nullptr || !PathFits(entry.Kind, entry.Path)) return false;
  Out out = {text, text->Used, true};
  out.Word(kind->Word);
  out.Byte('\t');
  if (!PutText(&out, entry.Path, kRecordPathUnits)) return false;
  if (entry.Kind == kRecordValue) {
    out.Byte('\t');
    if (!PutText(&out, entry.Name, kRecordNameUnits)) return false;
  }
  if (entry.Kind == kRecordFile || entry.Kind == kRecordShared) {
    out.Byte('\t');
    PutDecimal(&out, entry.Size);
    out.Byte('\t');
    for (uint8_t b : entry.Sha256) {
      out.Byte("0123456789abcdef"[b >> 4]);
      out.Byte("0123456789abcdef"[b & 0xF]);
    }
  }
  out.Byte('\n');
  if (!out.fits) return false;
  text->Used = out.used;
  ++text->Count;
  return true;
}

bool EndRecord(RecordText* text) {
  Out out = {text, text->Used, true};
  out.Word("end\t");
  PutDecimal(&out, static_cast<uint64_t>(text->Count));
  out.Byte('\n');
  if (!out.fits) return false;
  text->Used = out.used;
  return true;
}

bool OpenRecord(const char* bytes, size_t size, RecordReader* reader) {
  *reader = {bytes, size, 0, 1, 0, false};
  Field fields[kMostFields];
  int count;
  size_t next;
  if (!SplitLine(bytes, size, 0, fields, &count, &next) || count != 1 ||
      !Equal(fields[0], kVersionLine))
    return false;
  reader->Position = next;
  return true;
}

bool NextRecordEntry(RecordReader* reader, RecordEntry* entry) {
  if (reader->Ended) return false;
  ++reader->Line;
  Field f[kMostFields];
  int count;
  size_t next;
  if (!SplitLine(reader->Bytes, reader->Size, reader->Position, f, &count, &next)) return false;
  if (Equal(f[0], "end")) {
    uint64_t n;
    // The count, and nothing after the end line.
    reader->Ended = count == 2 && GetDecimal(f[1], &n) &&
                    n == static_cast<uint64_t>(reader->Read) && next == reader->Size;
    if (reader->Ended) reader->Position = next;
    return false;
  }
  const KindName* kind = nullptr;
  for (const KindName& k : kKinds)
    if (Equal(f[0], k.Word)) kind = &k;
  if (kind == nullptr || count != kind->Fields + 1) return false;
  entry->Kind = kind->Kind;
  entry->Name[0] = 0;
  entry->Size = 0;
  for (uint8_t& b : entry->Sha256) b = 0;
  if (!GetText(f[1], entry->Path, kRecordPathUnits) || !PathFits(kind->Kind, entry->Path))
    return false;
  if (kind->Kind == kRecordValue && !GetText(f[2], entry->Name, kRecordNameUnits)) return false;
  if ((kind->Kind == kRecordFile || kind->Kind == kRecordShared) &&
      (!GetDecimal(f[2], &entry->Size) || !GetDigest(f[3], entry->Sha256)))
    return false;
  reader->Position = next;
  ++reader->Read;
  return true;
}

bool CheckRecord(const char* bytes, size_t size, size_t* faultLine) {
  RecordReader reader;
  *faultLine = 0;
  if (!OpenRecord(bytes, size, &reader)) return false;
  RecordEntry entry;
  while (NextRecordEntry(&reader, &entry)) {
  }
  if (!reader.Ended) *faultLine = reader.Line;
  return reader.Ended;
}

bool SameRecordedThing(const RecordEntry& a, const RecordEntry& b) {
  auto group = [](RecordKind k) { return k == kRecordShared ? kRecordFile : k; };
  return group(a.Kind) == group(b.Kind) && Matches(a.Path, b.Path) &&
         (a.Kind != kRecordValue || Matches(a.Name, b.Name));
}

namespace {

// The merge finds the current record's entry for an earlier one through
// this table (open addressing, the line's offset + 1 in each used slot), so
// that it reads each record once: a record of thousands of files would
// otherwise be read again for every earlier entry. One merge at a time.
constexpr size_t kMergeSlots = 1u << 16;
uint32_t gMergeSlots[kMergeSlots];

uint32_t ThingHash(const RecordEntry& e) {
  uint32_t h = 2166136261u;
  auto mix = [&h](uint32_t v) { h = (h ^ v) * 16777619u; };
  mix(e.Kind == kRecordShared ? kRecordFile : e.Kind);
  for (const TextUnit* p = e.Path; *p != 0; ++p) mix(TextFoldAscii(*p));
  if (e.Kind == kRecordValue) {
    mix(0xFFFF);
    for (const TextUnit* p = e.Name; *p != 0; ++p) mix(TextFoldAscii(*p));
  }
  return h;
}

bool EntryAt(const char* bytes, size_t size, size_t position, RecordEntry* entry) {
  RecordReader reader = {bytes, size, position, 0, 0, false};
  return NextRecordEntry(&reader, entry);
}

}  // namespace

bool MergeRecords(const char* earlier, size_t earlierSize, const char* current, size_t currentSize,
                  RecordText* out) {
  size_t fault;
  if (!CheckRecord(earlier, earlierSize, &fault) || !CheckRecord(current, currentSize, &fault))
    return false;
  RecordReader reader;
  RecordEntry entry, other;
  // The current entries go out first, and into the table as they do; those
  // beyond its room (a record of tens of thousands of lines) are looked
  // through one by one instead, from `unindexed` on.
  OpenRecord(current, currentSize, &reader);
  size_t slots = 16;
  while (slots < kMergeSlots && slots < 2 * static_cast<size_t>(reader.Size / 8)) slots *= 2;
  for (size_t i = 0; i < slots; ++i) gMergeSlots[i] = 0;
  size_t indexed = 0, unindexed = reader.Position;
  for (size_t line = reader.Position; NextRecordEntry(&reader, &entry); line = reader.Position) {
    if (!AppendRecordEntry(out, entry)) return false;
    if (unindexed != line || indexed >= slots / 2) continue;
    size_t slot = ThingHash(entry) & (slots - 1);
    while (gMergeSlots[slot] != 0) slot = (slot + 1) & (slots - 1);
    gMergeSlots[slot] = static_cast<uint32_t>(line + 1);
    ++indexed;
    unindexed = reader.Position;
  }
  OpenRecord(earlier, earlierSize, &reader);
  while (NextRecordEntry(&reader, &entry)) {
    bool replaced = false;
    for (size_t slot = ThingHash(entry) & (slots - 1); !replaced && gMergeSlots[slot] != 0;
         slot = (slot + 1) & (slots - 1))
      replaced = EntryAt(current, currentSize, gMergeSlots[slot] - 1, &other) &&
                 SameRecordedThing(entry, other);
    RecordReader rest = {current, currentSize, unindexed, 0, 0, false};
    while (!replaced && NextRecordEntry(&rest, &other)) replaced = SameRecordedThing(entry, other);
    if (!replaced && !AppendRecordEntry(out, entry)) return false;
  }
  return EndRecord(out);
}
