// The container read from its packed form: the same entries and bytes as
// stored, damage found before anything could be written, the dictionary no
// larger than it must be. Every buffer handed to the reader is a heap block
// of exactly its size, so a read past it fails under ASan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "digest.h"
#include "packed_form.h"
#include "payload_stream.h"
#include "payload_writer.h"
#include "test_text.h"

namespace {

// Counts what the reader asks for, and what it holds at most.
struct Counting {
  static size_t held, peak, blocks;
  static void* Allocate(size_t bytes) {
    void* p = std::malloc(bytes + 16);
    if (p == nullptr) return nullptr;
    *static_cast<size_t*>(p) = bytes;
    held += bytes;
    ++blocks;
    if (held > peak) peak = held;
    return static_cast<char*>(p) + 16;
  }
  static void Release(void* block) {
    char* p = static_cast<char*>(block) - 16;
    held -= *reinterpret_cast<size_t*>(p);
    --blocks;
    std::free(p);
  }
};
size_t Counting::held, Counting::peak, Counting::blocks;
const PayloadMemory kCounting = {Counting::Allocate, Counting::Release};

std::vector<uint8_t> Noise(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() >> 24);
  return bytes;
}

// Half noise, half repetition: something for the dictionary to reach back to.
std::vector<uint8_t> Mixed(size_t n, unsigned seed) {
  std::vector<uint8_t> bytes = Noise(n, seed);
  for (size_t i = n / 2; i < n; ++i) bytes[i] = bytes[i - n / 2];
  return bytes;
}

std::vector<uint8_t> Container(const std::vector<PayloadFile>& files) {
  PayloadWriter writer;
  for (const PayloadFile& f : files) EXPECT_TRUE(writer.Add(f, nullptr));
  return writer.Bytes();
}

std::vector<uint8_t> Packed(const std::vector<uint8_t>& container,
                            uint32_t maxDictionary = kMaxDictionaryBytes) {
  std::vector<uint8_t> packed;
  std::string error;
  EXPECT_TRUE(PackContainer(container, &packed, &error, maxDictionary)) << error;
  return packed;
}

// A copy in a heap block of exactly its size.
struct Exact {
  std::unique_ptr<uint8_t[]> data;
  uint32_t size;
  explicit Exact(const std::vector<uint8_t>& bytes)
      : data(new uint8_t[bytes.empty() ? 1 : bytes.size()]),
        size(static_cast<uint32_t>(bytes.size())) {
    if (!bytes.empty()) memcpy(data.get(), bytes.data(), bytes.size());
  }
};

PayloadFault CheckFault(const std::vector<uint8_t>& embedded) {
  Exact exact(embedded);
  PayloadSummary summary;
  PayloadFault fault{};
  EXPECT_FALSE(CheckEmbeddedPayload(exact.data.get(), exact.size, &kCounting, &summary, &fault));
  EXPECT_EQ(Counting::blocks, 0u) << "the dictionary is given back";
  return fault;
}

// Every entry of `embedded` with its data read piece by piece, as the
// worker reads it.
struct Read {
  std::u16string name;
  std::vector<uint8_t> data;
};
// A source that hands out at most `window` bytes at a time, from a copy of
// its own, as the program's file is read.
struct SmallWindows {
  PayloadSource source;
  std::vector<uint8_t> bytes;
  uint32_t window;
  std::vector<uint8_t> held;
  static const uint8_t* Read(void* context, uint32_t offset, uint32_t want, uint32_t* got) {
    SmallWindows* w = static_cast<SmallWindows*>(context);
    *got = 0;
    if (offset >= w->bytes.size()) return nullptr;
    uint32_t n = std::min<uint32_t>({want, w->window, static_cast<uint32_t>(w->bytes.size() - offset)});
    w->held.assign(w->bytes.begin() + offset, w->bytes.begin() + offset + n);
    *got = n;
    return w->held.data();
  }
  SmallWindows(const std::vector<uint8_t>& b, uint32_t size) : source{Read, this}, bytes(b), window(size) {}
};

std::vector<Read> ReadAllEntries(const std::vector<uint8_t>& embedded, size_t* pieces = nullptr,
                                 const PayloadSource* source = nullptr) {
  Exact exact(embedded);
  PayloadWalk walk;
  std::vector<Read> out;
  EXPECT_TRUE(BeginPayloadWalk(exact.data.get(), exact.size, &kCounting, &walk, nullptr, source));
  PayloadEntry e;
  for (int32_t i = 0; i < walk.EntryCount; ++i) {
    EXPECT_TRUE(NextPayloadEntry(&walk, &e, nullptr));
    Read r{std::u16string(e.FileName), {}};
    const uint8_t* piece;
    uint32_t got;
    while (ReadEntryData(&walk, &piece, &got)) {
      r.data.insert(r.data.end(), piece, piece + got);
      if (pieces != nullptr) ++*pieces;
    }
    EXPECT_EQ(r.data.size(), e.DataSize);
    out.push_back(r);
  }
  EXPECT_TRUE(PayloadStreamEnded(&walk.Stream) || !walk.Stream.Packed ||
              walk.Stream.Position == walk.Stream.Size);
  EndPayloadWalk(&walk);
  return out;
}

const std::vector<PayloadFile> kFiles = {
    {u"Quelmar.exe", u"", u"", u"1", u"", Mixed(300000, 1)},
    {u"empty.txt", u"", u"", u"1", u"Tmp", {}},
    {u"库.dll", u"true", u"", u"2", u"bin", Noise(5000, 2)},
    {u"vcredist_x86.exe", u"", u"", u"0", u"", Mixed(70000, 3)},
};

TEST(PayloadStream, PackedReadsAsTheStoredContainerEntryByEntry) {
  std::vector<uint8_t> container = Container(kFiles);
  std::vector<uint8_t> packed = Packed(container);
  EXPECT_LT(packed.size(), container.size() * 3 / 4) << "the repeated halves compress";
  ASSERT_TRUE(IsPackedPayload(packed.data(), static_cast<uint32_t>(packed.size())));
  EXPECT_FALSE(IsPackedPayload(container.data(), static_cast<uint32_t>(container.size())));

  // The same bytes, also through a dictionary far smaller than the
  // container, which the decoder goes round many times.
  for (uint32_t dictionary : {kMaxDictionaryBytes, 4096u, 65536u}) {
    SCOPED_TRACE(dictionary);
    std::vector<uint8_t> embedded = Packed(container, dictionary);
    std::vector<uint8_t> decoded;
    PayloadFault fault;
    ASSERT_TRUE(UnpackPayload(embedded, &decoded, &fault));
    EXPECT_EQ(decoded, container);
    std::vector<Read> entries = ReadAllEntries(embedded);
    ASSERT_EQ(entries.size(), kFiles.size());
    for (size_t i = 0; i < kFiles.size(); ++i) {
      EXPECT_EQ(entries[i].name, kFiles[i].FileName);
      EXPECT_TRUE(entries[i].data == kFiles[i].Data) << "entry " << i;
    }
  }
  // Read from a source a few bytes at a time, either form gives the same
  // entries; the check passes as in place.
  for (const std::vector<uint8_t>* embedded : {&container, &packed}) {
    for (uint32_t window : {1u, 7u, 4096u}) {
      SCOPED_TRACE(window);
      SmallWindows source(*embedded, window);
      std::vector<Read> entries = ReadAllEntries(*embedded, nullptr, &source.source);
      ASSERT_EQ(entries.size(), kFiles.size());
      for (size_t i = 0; i < kFiles.size(); ++i)
        EXPECT_TRUE(entries[i].data == kFiles[i].Data) << "entry " << i;
      Exact exact(*embedded);
      PayloadSummary s;
      EXPECT_TRUE(CheckEmbeddedPayload(exact.data.get(), exact.size, &kCounting, &s, nullptr,
                                       &source.source));
      EXPECT_EQ(s.EntryCount, static_cast<int32_t>(kFiles.size()));
    }
  }
  // A source whose bytes give out before the end (a read that fails): the
  // packed check fails, and a stored entry's data stops short.
  {
    SmallWindows source(std::vector<uint8_t>(packed.begin(), packed.end() - 100), 4096);
    Exact exact(packed);
    PayloadSummary s;
    PayloadFault fault{};
    EXPECT_FALSE(CheckEmbeddedPayload(exact.data.get(), exact.size, &kCounting, &s, &fault,
                                      &source.source));
    EXPECT_EQ(fault.Kind, kPayloadStreamDamaged);
  }
  {
    SmallWindows source(std::vector<uint8_t>(container.begin(), container.end() - 100), 4096);
    Exact exact(container);
    PayloadWalk walk;
    ASSERT_TRUE(BeginPayloadWalk(exact.data.get(), exact.size, &kCounting, &walk, nullptr,
                                 &source.source));
    PayloadEntry e;
    for (size_t i = 0; i < kFiles.size(); ++i) ASSERT_TRUE(NextPayloadEntry(&walk, &e, nullptr));
    uint32_t total = 0, got;
    const uint8_t* piece;
    while (ReadEntryData(&walk, &piece, &got)) total += got;
    EXPECT_EQ(total, e.DataSize - 100);
    EXPECT_TRUE(walk.Stream.Damaged);
    EndPayloadWalk(&walk);
  }

  // Stored, each entry's data is one piece, in place.
  size_t pieces = 0;
  std::vector<Read> stored = ReadAllEntries(container, &pieces);
  ASSERT_EQ(stored.size(), kFiles.size());
  EXPECT_EQ(pieces, 3u) << "one piece per entry with data";
}

TEST(PayloadStream, CheckSummarisesBothFormsAlike) {
  std::vector<PayloadFile> files = {
      {u"a.dll", u"", u"", u"1", u"bin", std::vector<uint8_t>(1000, 'x')},
      {u"Quelmar.exe", u"", u"", u"1", u"", std::vector<uint8_t>(20, 'x')},
      // the longest tail: "Tmp\deep\note.txt", 17
      {u"note.txt", u"", u"", u"1", u"Tmp\\deep", std::vector<uint8_t>(3, 'x')},
      {std::u16string(150, u'h'), u"", u"", u"2", u"", std::vector<uint8_t>(400, 'x')},
      {u"run.exe", u"", u"", u"0", u"", std::vector<uint8_t>(50, 'x')},
      {u"odd.bin", u"", u"", u"7", u"", std::vector<uint8_t>(6, 'x')},
  };
  std::vector<uint8_t> container = Container(files);
  std::vector<uint8_t> packed = Packed(container);
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);  // stored, packed decoded whole, packed by its index alone
    Exact exact(way == 0 ? container : packed);
    PayloadSummary s;
    PayloadFault fault;
    if (way < 2) {
      ASSERT_TRUE(CheckEmbeddedPayload(exact.data.get(), exact.size, &kCounting, &s, &fault))
          << fault.Kind;
    } else {
      ASSERT_TRUE(SummarizePackedIndex(exact.data.get(), exact.size, &s, &fault)) << fault.Kind;
    }
    EXPECT_EQ(s.EntryCount, 6);
    EXPECT_EQ(s.Needs.InstallDirBytes, 1023u);
    EXPECT_EQ(s.Needs.SystemDirBytes, 400u);
    EXPECT_EQ(s.Needs.CurrentDirBytes, 56u);
    EXPECT_EQ(s.LongestInstallDirTail, 17u);
    std::u16string fits = u"D:\\" + std::u16string(234, u'd') + u"\\";  // 238 + 17 = 255
    EXPECT_TRUE(InstallDirTargetsFit(&s, fits.c_str()));
    EXPECT_FALSE(InstallDirTargetsFit(&s, (u"d" + fits).c_str()));
    EXPECT_TRUE(InstallDirTargetsFit(nullptr, (u"d" + fits).c_str()));
  }
}

// A packed payload that is cut, grown, or says other sizes than its stream
// holds is refused whole by the check, before a single entry could be
// written; the dictionary is given back each time.
TEST(PayloadStream, DamagedStreamIsRefusedByTheCheck) {
  std::vector<uint8_t> good = Packed(Container(kFiles));
  auto with = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(&b);
    return b;
  };
  auto putU32 = [](std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  const uint32_t decoded = static_cast<uint32_t>(Container(kFiles).size());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    PayloadFaultKind kind;
  } const cases[] = {
      {"only the signature", std::vector<uint8_t>(good.begin(), good.begin() + 4),
       kPayloadPackedHeader},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + kPackedHeaderSize - 1),
       kPayloadPackedHeader},
      {"no stream", std::vector<uint8_t>(good.begin(), good.begin() + PackedStreamOffset(kFiles.size())),
       kPayloadStreamDamaged},
      {"stream cut by one byte", std::vector<uint8_t>(good.begin(), good.end() - 1),
       kPayloadStreamDamaged},
      {"stream cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
       kPayloadStreamDamaged},
      {"a byte after the stream", with([](std::vector<uint8_t>* b) { b->push_back(0); }),
       kPayloadStreamDamaged},
      {"decoded size one more", with([&](auto* b) { putU32(b, 8, decoded + 1); }),
       kPayloadStreamDamaged},
      {"decoded size one less", with([&](auto* b) { putU32(b, 8, decoded - 1); }),
       kPayloadStreamDamaged},
      {"unknown method", with([&](auto* b) { putU32(b, 4, 2); }), kPayloadPackedHeader},
      {"properties out of range", with([](auto* b) { (*b)[12] = 225; }), kPayloadPackedHeader},
      {"dictionary over 64 MiB",
       with([&](auto* b) { putU32(b, 13, kMaxDictionaryBytes + 1); }), kPayloadPackedHeader},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(CheckFault(k.bytes).Kind, k.kind);
  }
}

// The index that taviro-pack writes says of each entry what its header
// says, and its data's SHA-256; an index that says anything else is refused:
// by its own sums before a byte is decoded where they do not add up, else
// at the entry whose header it misdescribes.
TEST(PayloadStream, TheIndexDescribesEachEntryAndIsHeldToIt) {
  std::vector<uint8_t> good = Packed(Container(kFiles));
  Exact exact(good);
  ASSERT_TRUE(CheckPackedHeader(exact.data.get(), exact.size, nullptr));
  for (uint32_t i = 0; i < kFiles.size(); ++i) {
    SCOPED_TRACE(i);
    PackedIndexRecord r = ReadPackedIndexRecord(exact.data.get(), i);
    EXPECT_EQ(r.DataSize, kFiles[i].Data.size());
    EXPECT_EQ(r.Location, std::stoi(std::string(kFiles[i].LocationCode.begin(), kFiles[i].LocationCode.end())));
    EXPECT_EQ(r.SubFolderUnits, kFiles[i].SubFolder.size());
    EXPECT_EQ(r.FileNameUnits, kFiles[i].FileName.size());
    Digest d = Sha256(kFiles[i].Data);
    EXPECT_TRUE(std::equal(d.begin(), d.end(), r.Sha256));
  }
  auto record = [](uint32_t i, uint32_t field) {
    return static_cast<size_t>(kPackedIndexOffset + i * kPackedIndexRecordSize + field);
  };
  auto with = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(&b);
    return b;
  };
  auto swapU32 = [](std::vector<uint8_t>* b, size_t x, size_t y) {
    for (int k = 0; k < 4; ++k) std::swap((*b)[x + k], (*b)[y + k]);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool sumsHold;  // SummarizePackedIndex passes; the entry is where it fails
    PayloadFaultKind decoded;  // the whole check's fault
  } const cases[] = {
      {"a size one more", with([&](auto* b) { ++(*b)[record(2, kIndexDataSizeOffset)]; }), false,
       kPayloadPackedIndex},
      // The stream then starts elsewhere.
      {"no entries", with([&](auto* b) { (*b)[kPackedIndexCountOffset] = 0; }), false,
       kPayloadStreamDamaged},
      {"a name of no units", with([&](auto* b) { (*b)[record(0, kIndexFileNameUnitsOffset)] = 0; }),
       false, kPayloadPackedIndex},
      {"two sizes swapped", with([&](auto* b) {
         swapU32(b, record(0, kIndexDataSizeOffset), record(2, kIndexDataSizeOffset));
       }),
       true, kPayloadPackedIndex},
      {"another location", with([&](auto* b) { (*b)[record(1, kIndexLocationOffset)] = 2; }), true,
       kPayloadPackedIndex},
      {"a longer sub-folder, a shorter name", with([&](auto* b) {
         ++(*b)[record(1, kIndexSubFolderUnitsOffset)];
         --(*b)[record(1, kIndexFileNameUnitsOffset)];
       }),
       true, kPayloadPackedIndex},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Exact e(k.bytes);
    PayloadSummary s;
    PayloadFault fault{};
    EXPECT_EQ(SummarizePackedIndex(e.data.get(), e.size, &s, &fault), k.sumsHold);
    EXPECT_EQ(fault.Kind, k.sumsHold ? kPayloadNoFault : kPayloadPackedIndex);
    EXPECT_EQ(CheckFault(k.bytes).Kind, k.decoded);
  }
  // A digest that is not the data's: taviro-pack's own reading refuses it.
  std::vector<uint8_t> decoded;
  PayloadFault fault{};
  EXPECT_FALSE(UnpackPayload(with([&](auto* b) { (*b)[record(3, kIndexSha256Offset)] ^= 1; }),
                             &decoded, &fault));
  EXPECT_EQ(fault.Kind, kPayloadPackedIndex);
}

// Damage inside the decoded container is found as it is in a stored one:
// the same fault, at the same entry and offset.
TEST(PayloadStream, ContainerFaultsInsideAPackedStreamAreTheReadersOwn) {
  std::vector<uint8_t> base = Container({kFiles[1], kFiles[2]});
  auto putU32 = [](std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  const uint32_t second = 4 + kEntryHeaderSize;
  std::vector<std::vector<uint8_t>> damaged;
  std::vector<PayloadFaultKind> kinds;
  damaged.push_back(base), putU32(&damaged.back(), 0, 3);               // a third entry's header
  kinds.push_back(kPayloadHeaderPastEnd);
  damaged.push_back(base), damaged.back().push_back(7);                  // trailing byte
  kinds.push_back(kPayloadTrailingBytes);
  damaged.push_back(base), putU32(&damaged.back(), second, 5001);        // data past the end
  kinds.push_back(kPayloadDataPastEnd);
  damaged.push_back(base);                                               // FileName "."
  for (size_t i = 4; i < 8; ++i) damaged.back()[second + i] = i == 4 ? '.' : 0;
  kinds.push_back(kPayloadBadName);
  damaged.push_back(base);                                               // unterminated SubFolder
  for (size_t i = 0; i < 510; ++i) damaged.back()[4 + 430 + i] = 'a';
  kinds.push_back(kPayloadUnterminated);
  damaged.push_back(std::vector<uint8_t>(base.begin(), base.begin() + 3));  // no count
  kinds.push_back(kPayloadNoCount);
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    PayloadFault viaStored = CheckFault(damaged[i]);
    PayloadFault viaPacked = CheckFault(Packed(damaged[i]));
    EXPECT_EQ(viaStored.Kind, kinds[i]);
    EXPECT_EQ(viaPacked.Kind, viaStored.Kind);
    EXPECT_EQ(viaPacked.EntryIndex, viaStored.EntryIndex);
    EXPECT_EQ(viaPacked.Offset, viaStored.Offset);
  }
}

// A count of 0 or less is a damaged count in either form; packed, a cut
// stream is the fault named, whatever its bytes gave.
TEST(PayloadStream, NoEntriesIsDamageInEitherForm) {
  std::vector<uint8_t> none = Container({kFiles[0]});
  none[0] = none[1] = none[2] = none[3] = 0;
  std::vector<uint8_t> packed = Packed(none);
  EXPECT_EQ(CheckFault(none).Kind, kPayloadNoEntries);
  EXPECT_EQ(CheckFault(packed).Kind, kPayloadNoEntries);
  EXPECT_EQ(CheckFault(std::vector<uint8_t>(packed.begin(), packed.end() - 3)).Kind,
            kPayloadStreamDamaged);
}

uint32_t HeaderDictionary(const std::vector<uint8_t>& packed) {
  const uint8_t* p = packed.data() + kPackedPropertiesOffset + 1;
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void SetHeaderDictionary(std::vector<uint8_t>* packed, uint32_t bytes) {
  for (int i = 0; i < 4; ++i)
    (*packed)[kPackedPropertiesOffset + 1 + i] = static_cast<uint8_t>(bytes >> (8 * i));
}

// The reader holds the dictionary the container needs, not the one the
// header asks for: a stream made elsewhere may ask for the largest there is.
TEST(PayloadStream, DictionaryIsNoLargerThanTheContainer) {
  std::vector<uint8_t> container = Container({kFiles[2]});
  std::vector<uint8_t> packed = Packed(container);
  std::vector<uint8_t> asking = packed;
  SetHeaderDictionary(&asking, kMaxDictionaryBytes);
  for (const std::vector<uint8_t>* embedded : {&packed, &asking}) {
    SCOPED_TRACE(HeaderDictionary(*embedded));
    Exact exact(*embedded);
    Counting::peak = 0;
    PayloadSummary s;
    PayloadFault fault{};
    ASSERT_TRUE(CheckEmbeddedPayload(exact.data.get(), exact.size, &kCounting, &s, &fault))
        << fault.Kind;
    // The dictionary (the container's 5,944 bytes) and the decoder's
    // probabilities (about 14 KiB for the properties the packer uses).
    EXPECT_LE(Counting::peak, container.size() + (16u << 10));
    EXPECT_EQ(Counting::held, 0u);
  }
}

// The packer keeps the dictionary the header states within the limit it is
// given, also a limit the header cannot state exactly (it states 2^n and
// 3 * 2^n bytes), and within the container when that is smaller.
TEST(PayloadStream, PackerKeepsTheDictionaryWithinItsLimit) {
  std::vector<uint8_t> container = Container({kFiles[0], kFiles[3]});  // 371,884 bytes
  struct Case {
    uint32_t limit, stated;
  } const cases[] = {
      {4096, 4096},
      {65536, 65536},
      {100000, 98304},  // between 3 * 2^15 and 2^17
      {kMaxDictionaryBytes, 393216},  // the container's size, as the header states it
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.limit);
    std::vector<uint8_t> packed = Packed(container, k.limit);
    EXPECT_EQ(HeaderDictionary(packed), k.stated);
    std::vector<uint8_t> decoded;
    PayloadFault fault;
    ASSERT_TRUE(UnpackPayload(packed, &decoded, &fault));
    EXPECT_TRUE(decoded == container);
  }
}

// The last bytes of a range coder's output settle its final state: changed,
// every byte of the container may still decode alike, but the stream no
// longer ends cleanly where the container does. That is damage too.
TEST(PayloadStream, StreamWhoseEndIsChangedIsDamaged) {
  const std::vector<uint8_t> good = Packed(Container(kFiles));
  struct Case {
    size_t fromEnd;
    uint8_t flip;
  } const cases[] = {{1, 0x01}, {1, 0x80}, {2, 0x01}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "byte " << k.fromEnd << " from the end ^ " << int(k.flip));
    std::vector<uint8_t> changed = good;
    changed[changed.size() - k.fromEnd] ^= k.flip;
    // Every entry still reads with its bytes...
    Exact exact(changed);
    PayloadWalk walk;
    ASSERT_TRUE(BeginPayloadWalk(exact.data.get(), exact.size, &kCounting, &walk, nullptr));
    PayloadEntry e;
    for (const PayloadFile& f : kFiles) {
      ASSERT_TRUE(NextPayloadEntry(&walk, &e, nullptr));
      std::vector<uint8_t> data;
      const uint8_t* piece;
      uint32_t got;
      while (ReadEntryData(&walk, &piece, &got)) data.insert(data.end(), piece, piece + got);
      EXPECT_TRUE(data == f.Data) << "entry " << (&f - kFiles.data());
    }
    // ...but the stream did not end as it must.
    EXPECT_FALSE(PayloadStreamEnded(&walk.Stream));
    EndPayloadWalk(&walk);
    EXPECT_EQ(CheckFault(changed).Kind, kPayloadStreamDamaged);
    std::vector<uint8_t> decoded;
    PayloadFault fault{};
    EXPECT_FALSE(UnpackPayload(changed, &decoded, &fault));
    EXPECT_EQ(fault.Kind, kPayloadStreamDamaged);
  }
}

// A write made again (Retry) reads the entry's data again from its first
// byte, decoding from the stream's start where it has to.
TEST(PayloadStream, RewindReadsTheSameDataAgain) {
  std::vector<uint8_t> packed = Packed(Container(kFiles), 4096);
  Exact exact(packed);
  PayloadWalk walk;
  ASSERT_TRUE(BeginPayloadWalk(exact.data.get(), exact.size, &kCounting, &walk, nullptr));
  PayloadEntry e;
  ASSERT_TRUE(NextPayloadEntry(&walk, &e, nullptr));
  ASSERT_TRUE(NextPayloadEntry(&walk, &e, nullptr));  // the first entry's data passed over
  ASSERT_TRUE(NextPayloadEntry(&walk, &e, nullptr));
  ASSERT_EQ(std::u16string(e.FileName), u"库.dll");
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    std::vector<uint8_t> data;
    const uint8_t* piece;
    uint32_t got;
    // The first attempt stops half-way, as a write that failed.
    while ((attempt != 0 || data.size() < 2000) && ReadEntryData(&walk, &piece, &got))
      data.insert(data.end(), piece, piece + got);
    if (attempt != 0) {
      EXPECT_TRUE(data == kFiles[2].Data);
    }
    ASSERT_TRUE(RewindEntryData(&walk));
  }
  ASSERT_TRUE(NextPayloadEntry(&walk, &e, nullptr));
  EXPECT_EQ(std::u16string(e.FileName), u"vcredist_x86.exe");
  EndPayloadWalk(&walk);
}

TEST(PayloadStream, PayloadTooLargeToStartIsRefusedWithItsSizes) {
  EXPECT_EQ(TooLargeToStart(kMaxEmbeddedBytes, 3000000000u, false), "");
  std::string refused = TooLargeToStart(kMaxEmbeddedBytes + 1, 3000000000u, false);
  EXPECT_NE(refused.find("1879048193 bytes as written"), std::string::npos) << refused;
  EXPECT_NE(refused.find("the container 3000000000 bytes, packed"), std::string::npos) << refused;
  EXPECT_NE(refused.find("more than 1879048192 bytes (1792 MiB)"), std::string::npos) << refused;
  EXPECT_NE(TooLargeToStart(kMaxEmbeddedBytes + 1, kMaxEmbeddedBytes + 1, true).find("stored"),
            std::string::npos);
}

TEST(PayloadStream, SignatureCannotBeAStoredContainersCount) {
  // Read as an EntryCount, the signature asks for more headers than a
  // container of 4 GiB could hold.
  EXPECT_GT(static_cast<int32_t>(kPackedSignature), 0);
  EXPECT_GT(kPackedSignature, (UINT32_MAX - 4) / kEntryHeaderSize);
}

}  // namespace
