// Folder helpers against real folders of the test prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "clear_folder.h"
#include "file_system.h"
#include "sha256.h"
#include "random_win.h"
#include "replace_steps.h"
#include "win32_test_util.h"

using testutil::Attributes;
using testutil::Exists;
using testutil::Narrow;

namespace {

// A scratch folder straight under C:\, so that walks start at the drive.
class FileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = L"C:\\taviro-fs-" + std::to_wstring(GetCurrentProcessId());
    testutil::RemoveTree(root_);
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
  }
  void TearDown() override { testutil::RemoveTree(root_); }
  std::wstring At(const std::wstring& relative) const { return root_ + L"\\" + relative; }
  void File(const std::wstring& relative) { ASSERT_TRUE(testutil::WriteFile(At(relative), "x")); }
  void Folder(const std::wstring& relative) {
    ASSERT_TRUE(CreateDirectoryW(At(relative).c_str(), nullptr));
  }
  std::wstring root_;
};

TEST_F(FileSystem, FolderExistsRemovesOneTrailingSeparator) {
  Folder(L"Apps");
  File(L"file.txt");
  struct Case {
    std::wstring path;
    bool exists;
  } const cases[] = {
      {At(L"Apps"), true},        {At(L"Apps\\"), true},       {At(L"Apps/"), true},
      {root_ + L"/Apps/", true},  {At(L"Apps\\\\"), false},    {At(L"Apps//"), false},
      {At(L"Apps\\/"), false},    {At(L"file.txt"), false},    {At(L"file.txt\\"), false},
      {At(L"missing"), false},    {L"", false},
      {At(std::wstring(300, L'a')), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderExists(c.path.c_str()), c.exists) << Narrow(c.path);
  }
}

TEST_F(FileSystem, EnsureFolderPathCreatesEveryLevelWithNormalAttributes) {
  std::wstring path = At(L"A\\B\\C\\");
  EXPECT_TRUE(EnsureFolderPath(path.c_str()));
  for (const wchar_t* level : {L"A", L"A\\B", L"A\\B\\C"}) {
    EXPECT_EQ(Attributes(At(level)), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY)) << Narrow(level);
  }
  // Two trailing separators: one is removed, the walk still creates it.
  EXPECT_TRUE(EnsureFolderPath(At(L"D\\E\\\\").c_str()));
  EXPECT_TRUE(FolderExists(At(L"D\\E").c_str()));
  // A doubled separator inside is passed over.
  EXPECT_TRUE(EnsureFolderPath(At(L"F\\\\G").c_str()));
  EXPECT_TRUE(FolderExists(At(L"F\\G").c_str()));
}

TEST_F(FileSystem, EnsureFolderPathLeavesExistingFoldersAsTheyAre) {
  Folder(L"Locked");
  // Wine keeps no read-only bit on folders; hidden and system it keeps.
  const DWORD special = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(SetFileAttributesW(At(L"Locked").c_str(), special));
  ASSERT_EQ(Attributes(At(L"Locked")), special);
  for (const wchar_t* form : {L"Locked", L"Locked\\", L"Locked/"}) {
    EXPECT_TRUE(EnsureFolderPath(At(form).c_str())) << Narrow(form);
    EXPECT_EQ(Attributes(At(L"Locked")), special) << Narrow(form);
  }
  // Below it, only the new folder gets normal attributes.
  EXPECT_TRUE(EnsureFolderPath(At(L"Locked\\New\\").c_str()));
  EXPECT_EQ(Attributes(At(L"Locked")), special);
  EXPECT_EQ(Attributes(At(L"Locked\\New")), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(FileSystem, EnsureFolderPathRefusesWhatItCannotWalk) {
  // Only "\" separates levels: with A missing, "A/B" is one creation that fails.
  std::wstring slashes = root_ + L"/A/B";
  EXPECT_FALSE(EnsureFolderPath(slashes.c_str()));
  EXPECT_FALSE(Exists(At(L"A")));
  EXPECT_FALSE(EnsureFolderPath(L""));
  // Longer than 255 units: refused before anything is created.
  std::wstring tooLong = At(L"Long\\") + std::wstring(256, L'x');
  EXPECT_FALSE(EnsureFolderPath(tooLong.c_str()));
  EXPECT_FALSE(Exists(At(L"Long")));
  // A file where a folder should be.
  File(L"plain");
  EXPECT_FALSE(EnsureFolderPath(At(L"plain\\sub").c_str()));
}

TEST_F(FileSystem, ClearFolderDeletesFilesAtAllDepthsAndKeepsFolders) {
  Folder(L"t");
  Folder(L"t\\sub");
  Folder(L"t\\sub\\deeper");
  File(L"t\\a.txt");
  File(L"t\\sub\\b.txt");
  File(L"t\\sub\\deeper\\c.txt");
  File(L"t\\hidden.txt");
  SetFileAttributesW(At(L"t\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(ClearFolder(At(L"t").c_str()), 1);
  for (const wchar_t* gone : {L"t\\a.txt", L"t\\sub\\b.txt", L"t\\sub\\deeper\\c.txt", L"t\\hidden.txt"})
    EXPECT_FALSE(Exists(At(gone))) << Narrow(gone);
  EXPECT_TRUE(FolderExists(At(L"t\\sub\\deeper").c_str()));
}

// The first failed deletion ends its own level: what the listing returned
// before it is gone, what it returns after it remains.
TEST_F(FileSystem, ClearFolderStopsItsLevelAtAReadOnlyFile) {
  Folder(L"t");
  for (const wchar_t* name : {L"f1", L"f2", L"f3", L"f4", L"f5"}) File(std::wstring(L"t\\") + name);
  for (const wchar_t* name : {L"s1", L"s2", L"s3"}) {
    Folder(std::wstring(L"t\\") + name);
    File(std::wstring(L"t\\") + name + L"\\inner");
  }
  std::vector<std::wstring> order = testutil::Listing(At(L"t"));
  ASSERT_EQ(order.size(), 8u);
  // Make the file in the middle of the listing read-only.
  size_t stop = order.size() / 2;
  while (stop < order.size() && order[stop][0] != L'f') ++stop;
  ASSERT_LT(stop, order.size());
  ASSERT_TRUE(SetFileAttributesW(At(L"t\\" + order[stop]).c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_EQ(ClearFolder(At(L"t").c_str()), 0);
  for (size_t i = 0; i < order.size(); ++i) {
    std::wstring name = order[i];
    std::wstring file = name[0] == L'f' ? At(L"t\\" + name) : At(L"t\\" + name + L"\\inner");
    bool expectKept = i >= stop;
    EXPECT_EQ(Exists(file), expectKept) << "listing position " << i << ": " << Narrow(name);
  }
}

TEST_F(FileSystem, ClearFolderFailureInASubFolderStaysThere) {
  Folder(L"t");
  Folder(L"t\\sub");
  File(L"t\\sub\\locked");
  File(L"t\\a");
  File(L"t\\b");
  File(L"t\\c");
  ASSERT_TRUE(SetFileAttributesW(At(L"t\\sub\\locked").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ClearFolder(At(L"t").c_str()), 1);
  EXPECT_TRUE(Exists(At(L"t\\sub\\locked")));
  for (const wchar_t* gone : {L"t\\a", L"t\\b", L"t\\c"}) EXPECT_FALSE(Exists(At(gone)));
  EXPECT_EQ(ClearFolder(At(L"t\\sub").c_str()), 0);
}

TEST_F(FileSystem, ClearFolderOnWhatCannotBeListedDeletesNothing) {
  File(L"file.txt");
  EXPECT_EQ(ClearFolder(At(L"missing").c_str()), 1);
  EXPECT_EQ(ClearFolder(At(L"file.txt").c_str()), 1);
  EXPECT_TRUE(Exists(At(L"file.txt")));
  // A folder whose listing pattern (folder + "\*.*") passes 255 units.
  std::wstring tooLong = root_ + L"\\" + std::wstring(252 - root_.size() - 1, L'x');
  ASSERT_EQ(tooLong.size(), 252u);
  ASSERT_TRUE(CreateDirectoryW(tooLong.c_str(), nullptr));
  ASSERT_TRUE(testutil::WriteFile(tooLong + L"\\f", "x"));
  EXPECT_EQ(ClearFolder(tooLong.c_str()), 1);
  EXPECT_TRUE(Exists(tooLong + L"\\f"));
}

}  // namespace

namespace {

// The rename as Windows makes it: it refuses to replace a read-only, hidden
// or system file (Wine replaces it; Windows answers "access denied").
int __stdcall WindowsLikeRename(void* file, const wchar_t* to) {
  DWORD target = GetFileAttributesW(to);
  if (target != INVALID_FILE_ATTRIBUTES &&
      (target & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return RenameOverByHandle(file, to);
}

int __stdcall FailingRename(void*, const wchar_t*) {
  SetLastError(ERROR_DISK_FULL);
  return 0;
}

struct RenameInUse {
  explicit RenameInUse(ReplacingRename rename) { gReplacingRename = rename; }
  ~RenameInUse() { gReplacingRename = RenameOverByHandle; }
};

}  // namespace

// An earlier file with the attributes that stop the system from replacing
// it is replaced all the same, through the rename Windows makes and the one
// Wine makes; nothing but the target is left in the folder.
TEST_F(FileSystem, ReplaceFileSafelyReplacesWhatAnAttributeProtects) {
  const DWORD kNormal = FILE_ATTRIBUTE_NORMAL, kRO = FILE_ATTRIBUTE_READONLY,
              kHidden = FILE_ATTRIBUTE_HIDDEN, kSystem = FILE_ATTRIBUTE_SYSTEM;
  const DWORD earlier[] = {0, kNormal, kHidden, kSystem, kRO, kHidden | kSystem | kRO};
  for (ReplacingRename rename : {WindowsLikeRename, RenameOverByHandle}) {
    RenameInUse use(rename);
    for (DWORD attributes : earlier) {
      SCOPED_TRACE(attributes);
      Folder(L"r");
      std::wstring target = At(L"r\\target.dll");
      if (attributes != 0) {  // 0: no earlier file
        ASSERT_TRUE(testutil::WriteFile(target, "earlier"));
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), attributes));
      }
      EXPECT_EQ(ReplaceFileSafely(target.c_str(), "new bytes", 9), 0u);
      EXPECT_EQ(testutil::ReadAll(target), "new bytes");
      EXPECT_EQ(Attributes(target) & (kRO | kHidden | kSystem), 0u);
      EXPECT_EQ(testutil::Listing(At(L"r")), std::vector<std::wstring>{L"target.dll"});
      testutil::RemoveTree(At(L"r"));
    }
  }
}

// A rename that fails leaves the earlier file as it was, attributes and all,
// and takes its temporary file away; so does a folder that is not there.
TEST_F(FileSystem, ReplaceFileSafelyFailsWithoutATrace) {
  RenameInUse use(FailingRename);
  Folder(L"r");
  std::wstring target = At(L"r\\target.dll");
  ASSERT_TRUE(testutil::WriteFile(target, "earlier"));
  // Hidden first: for an owner who is not root, Wine keeps the hidden
  // attribute only where it is set while the file may still be written.
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  ASSERT_EQ(Attributes(target) & ~FILE_ATTRIBUTE_ARCHIVE,
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ReplaceFileSafely(target.c_str(), "new bytes", 9), static_cast<uint32_t>(ERROR_DISK_FULL));
  EXPECT_EQ(testutil::ReadAll(target), "earlier");
  EXPECT_EQ(Attributes(target) & ~FILE_ATTRIBUTE_ARCHIVE,
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(testutil::Listing(At(L"r")), std::vector<std::wstring>{L"target.dll"});

  EXPECT_NE(ReplaceFileSafely(At(L"missing\\target.dll").c_str(), "x", 1), 0u);
  EXPECT_FALSE(Exists(At(L"missing")));
}

namespace {

int gFlushes;
int __stdcall CountedFlush(void* file) {
  ++gFlushes;
  return FlushFileBuffers(file);
}
int __stdcall LostFlush(void*) {
  ++gFlushes;
  SetLastError(ERROR_IO_DEVICE);
  return 0;
}

struct FlushInUse {
  explicit FlushInUse(ReplacingFlush flush) {
    gReplacingFlush = flush;
    gFlushes = 0;
  }
  ~FlushInUse() { gReplacingFlush = FlushFileBuffers; }
};

// Random bytes that make the names tvr00000.tmp, tvr11111.tmp, ... in turn.
int gNamesGiven;
int __stdcall CountingSource(void* buffer, unsigned long bytes) {
  memset(buffer, gNamesGiven++, bytes);
  return 1;
}

struct SourceInUse {
  SourceInUse() : saved(gRandomSource) {
    gNamesGiven = 0;
    gRandomSource = CountingSource;
  }
  ~SourceInUse() { gRandomSource = saved; }
  RandomSource saved;
};

}  // namespace

// The new file is flushed before it replaces an earlier one; a flush that
// fails is a failed write: the earlier file stays and no temporary is left.
// The same with the rename as Windows makes it, which refuses what Wine
// lets pass.
TEST_F(FileSystem, ReplaceFileSafelyFlushesBeforeTheMove) {
  for (ReplacingRename rename : {WindowsLikeRename, RenameOverByHandle}) {
    RenameInUse renaming(rename);
    Folder(L"r");
    std::wstring target = At(L"r\\target.dll");
    ASSERT_TRUE(testutil::WriteFile(target, "earlier"));
    {
      FlushInUse use(CountedFlush);
      EXPECT_EQ(ReplaceFileSafely(target.c_str(), "new bytes", 9), 0u);
      EXPECT_EQ(gFlushes, 1);
      EXPECT_EQ(testutil::ReadAll(target), "new bytes");
    }
    {
      FlushInUse use(LostFlush);
      EXPECT_EQ(ReplaceFileSafely(target.c_str(), "newer", 5), static_cast<uint32_t>(ERROR_IO_DEVICE));
      EXPECT_EQ(gFlushes, 1);
      EXPECT_EQ(testutil::ReadAll(target), "new bytes");
      EXPECT_EQ(testutil::Listing(At(L"r")), std::vector<std::wstring>{L"target.dll"});
    }
    testutil::RemoveTree(At(L"r"));
  }
}

// What someone planted under the temporary file's name, a link to a file of
// theirs or a file, is passed over, never written through or replaced: the
// next name is taken, and the target gets its bytes.
TEST_F(FileSystem, ReplaceFileSafelyPassesOverWhatIsPlantedUnderItsTemporaryName) {
  SourceInUse names;
  Folder(L"r");
  ASSERT_TRUE(testutil::WriteFile(At(L"victim.txt"), "the victim's"));
  ASSERT_TRUE(CreateHardLinkW(At(L"r\\tvr00000.tmp").c_str(), At(L"victim.txt").c_str(), nullptr));
  ASSERT_TRUE(testutil::WriteFile(At(L"r\\tvr11111.tmp"), "planted"));
  const std::wstring target = At(L"r\\target.dll");
  EXPECT_EQ(ReplaceFileSafely(target.c_str(), "new bytes", 9), 0u);
  EXPECT_EQ(testutil::ReadAll(target), "new bytes");
  EXPECT_EQ(testutil::ReadAll(At(L"victim.txt")), "the victim's");
  EXPECT_EQ(testutil::ReadAll(At(L"r\\tvr11111.tmp")), "planted");
  std::vector<std::wstring> left = testutil::Listing(At(L"r"));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::wstring>{L"target.dll", L"tvr00000.tmp", L"tvr11111.tmp"}));
  EXPECT_EQ(gNamesGiven, 3);
}

namespace {

// Bytes handed out in pieces of a fixed size, as the decoder hands them.
struct InPieces {
  const std::string* bytes;
  size_t piece, at;
};
bool NextOfPieces(void* context, const void** piece, uint32_t* size) {
  InPieces* p = static_cast<InPieces*>(context);
  size_t n = std::min(p->piece, p->bytes->size() - p->at);
  *piece = p->bytes->data() + p->at;
  *size = static_cast<uint32_t>(n);
  p->at += n;
  return n != 0;
}

uint64_t FileIndex(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info = {};
  GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  return static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
}

}  // namespace

// A file in place with the new bytes is left as it is (the same file, no
// flush, no temporary); one that differs anywhere, the first byte, a byte
// past the compared pieces' edges, the last byte, or its size, is replaced
// whole and flushed first. Either way the digest is that of the new bytes.
TEST_F(FileSystem, InstallFileFromLeavesWhatIsInPlaceAndReplacesWhatDiffers) {
  std::string bytes(200000, 0);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  auto changedAt = [&](size_t at) {
    std::string c = bytes;
    c[at] ^= 1;
    return c;
  };
  struct Case {
    const char* name;
    bool earlier;
    std::string inPlace;
    bool unchanged;
  } const cases[] = {
      {"the same", true, bytes, true},
      {"the first byte", true, changedAt(0), false},
      {"past the first compared piece", true, changedAt(70000), false},
      {"the last byte", true, changedAt(bytes.size() - 1), false},
      {"shorter", true, bytes.substr(1), false},
      {"none", false, "", false},
  };
  uint8_t expected[32];
  ASSERT_TRUE(ComputeSha256(reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<uint32_t>(bytes.size()), expected, nullptr, nullptr));
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1} << 20, size_t{100000}, size_t{4096}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      Folder(L"r");
      const std::wstring target = At(L"r\\target.dll");
      if (c.earlier) {
        ASSERT_TRUE(testutil::WriteFile(target, c.inPlace));
      }
      const uint64_t before = c.earlier ? FileIndex(target) : 0;
      InPieces source = {&bytes, piece, 0};
      uint8_t digest[33];
      digest[32] = 0xA5;
      bool unchanged = !c.unchanged;
      FlushInUse use(CountedFlush);
      EXPECT_EQ(InstallFileFrom(target.c_str(), FileContents{NextOfPieces, &source},
                                static_cast<uint32_t>(bytes.size()), nullptr, digest, &unchanged),
                0u);
      EXPECT_EQ(unchanged, c.unchanged);
      EXPECT_TRUE(testutil::ReadAll(target) == bytes);
      EXPECT_EQ(memcmp(digest, expected, 32), 0);
      EXPECT_EQ(digest[32], 0xA5);
      EXPECT_EQ(gFlushes, c.earlier && !c.unchanged ? 1 : 0);
      if (c.unchanged) {
        EXPECT_EQ(FileIndex(target), before) << "the file in place was replaced";
      }
      EXPECT_EQ(testutil::Listing(At(L"r")), std::vector<std::wstring>{L"target.dll"});
      testutil::RemoveTree(At(L"r"));
    }
  }
}

// A file that differs still needs its flush: one that fails fails the
// write and leaves the file in place byte for byte; so do bytes that give
// out before their size, and bytes that do not match their digest.
TEST_F(FileSystem, InstallFileFromFailsWithoutATrace) {
  Folder(L"r");
  const std::wstring target = At(L"r\\target.dll");
  const std::string earlier = "earlier bytes", later = "later bytes!!";
  ASSERT_TRUE(testutil::WriteFile(target, earlier));
  uint8_t digest[32];
  bool unchanged = true;
  {
    FlushInUse use(LostFlush);
    InPieces source = {&later, 4, 0};
    EXPECT_EQ(InstallFileFrom(target.c_str(), FileContents{NextOfPieces, &source},
                              static_cast<uint32_t>(later.size()), nullptr, digest, &unchanged),
              static_cast<uint32_t>(ERROR_IO_DEVICE));
    EXPECT_FALSE(unchanged);
  }
  const std::string cut = earlier.substr(0, 5);
  InPieces source = {&cut, 4, 0};
  EXPECT_EQ(InstallFileFrom(target.c_str(), FileContents{NextOfPieces, &source},
                            static_cast<uint32_t>(earlier.size()), nullptr, digest, &unchanged),
            static_cast<uint32_t>(ERROR_INVALID_DATA));
  EXPECT_FALSE(unchanged);
  // Bytes that are not what their recorded digest says, the same as the
  // file in place or not, are put nowhere.
  uint8_t wrong[32] = {};
  for (const std::string* bytes : {&earlier, &later}) {
    InPieces whole = {bytes, 64, 0};
    EXPECT_EQ(InstallFileFrom(target.c_str(), FileContents{NextOfPieces, &whole},
                              static_cast<uint32_t>(bytes->size()), wrong, digest, &unchanged),
              static_cast<uint32_t>(ERROR_CRC));
    EXPECT_FALSE(unchanged);
  }
  EXPECT_EQ(testutil::ReadAll(target), earlier);
  EXPECT_EQ(testutil::Listing(At(L"r")), std::vector<std::wstring>{L"target.dll"});
}
