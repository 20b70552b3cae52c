// What an uninstallation may remove, whatever its record says: the
// product's folder, its system-folder files, its links where links go, its
// own keys; nothing else.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "owned_places.h"
#include "win32_test_util.h"

using testutil::Narrow;

namespace {

// The path of a shell folder on this machine, so the cases hold wherever Windows keeps it. The
// buffer starts zeroed, so a failed lookup gives an empty string, not stack contents.
std::wstring Special(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // FALSE: the folder is only looked up, not created.
  SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
  return path;
}

RecordEntry Entry(RecordKind kind, const std::wstring& path) {
  RecordEntry e{};
  e.Kind = kind;
  // EXPECT, not ASSERT: gtest's ASSERT macros return without a value, which a function returning
  // an entry cannot do.
  EXPECT_TRUE(TextCopy(e.Path, path.c_str())) << Narrow(path);
  return e;
}

TEST(OwnedPlaces, OnlyWhatTheProductOwnsMayBeRemoved) {
  const wchar_t* keys[] = {L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Taviro",
                           L"HKLM\\Software\\Classes\\Ondix"};
  OwnedPlaces places;
  // The folder ends in a separator here and has none in the second call below; both spellings must
  // be taken. The group is two levels deep, so its parent "Apps" can be tested apart from it.
  ASSERT_TRUE(FindOwnedPlaces(L"C:\\Tools\\Taviro\\", L"Apps\\Tavirov2.0", keys, 2, &places));
  wchar_t system[MAX_PATH];
  // The system folder comes back without a trailing separator, so the cases add their own.
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring sys = system, programs = Special(CSIDL_PROGRAMS),
                     common = Special(CSIDL_COMMON_PROGRAMS), desktop = Special(CSIDL_DESKTOPDIRECTORY),
                     commonDesktop = Special(CSIDL_COMMON_DESKTOPDIRECTORY);
  // The kind picks the rule: C:\Tools\Taviro is refused as a file and accepted as a folder. Names
  // must match by whole components: C:\Tools\TaviroX begins with the product's folder name yet
  // lies outside it, as OndixOther does beside Ondix. Case is ignored, in paths and keys alike.
  // Shared files are refused even inside the product's folder.
  struct Case {
    RecordKind kind;
    std::wstring path;
    bool owned;
  } const cases[] = {
      {kRecordFile, L"C:\\Tools\\Taviro\\Quelmar.exe", true},
      {kRecordFile, L"c:\\tools\\TAVIRO\\bin\\QmCore.dll", true},
      {kRecordRegistered, L"C:\\Tools\\Taviro\\bin\\QmCore.dll", true},
      {kRecordFile, sys + L"\\QuelmarHook.dll", true},
      {kRecordRegistered, sys + L"\\QuelmarHook.dll", true},
      {kRecordFile, L"C:\\Tools\\Taviro", false},  // the folder itself is no file
      {kRecordFile, L"C:\\Tools\\TaviroX\\a.dll", false},
      {kRecordFile, L"C:\\Tools\\a.dll", false},
      {kRecordFile, L"C:\\victim\\a.txt", false},
      {kRecordFile, L"C:\\windows\\victim-sys.txt", false},
      {kRecordFile, sys + L"\\drivers\\x.sys", false},
      {kRecordRegistered, L"C:\\victim\\evil.dll", false},
      {kRecordShared, sys + L"\\msvcr90.dll", false},
      {kRecordShared, L"C:\\Tools\\Taviro\\a.dll", false},
      {kRecordFolder, L"C:\\Tools\\Taviro", true},
      {kRecordFolder, L"C:\\Tools\\Taviro\\bin", true},
      {kRecordFolder, L"C:\\Tools", true},  // made on the way to it
      {kRecordFolder, L"C:\\Tool", false},
      {kRecordFolder, L"C:\\victim", false},
      {kRecordFolder, programs + L"\\Apps", true},
      {kRecordFolder, programs + L"\\Apps\\Tavirov2.0", true},
      {kRecordFolder, common + L"\\Apps\\Tavirov2.0", true},
      {kRecordFolder, programs + L"\\Apps\\Other", false},
      {kRecordFolder, programs + L"\\Apps\\Tavirov2.0\\deeper", false},
      {kRecordFolder, programs + L"\\Ap", false},
      {kRecordLink, desktop + L"\\Taviro.lnk", true},
      {kRecordLink, commonDesktop + L"\\Taviro.lnk", true},
      {kRecordLink, programs + L"\\Apps\\Tavirov2.0\\Taviro.lnk", true},
      {kRecordLink, common + L"\\Apps\\Tavirov2.0\\御载Taviro.lnk", true},
      {kRecordLink, programs + L"\\Taviro.lnk", true},
      {kRecordLink, programs + L"\\Apps\\Taviro.lnk", false},
      {kRecordLink, programs + L"\\Other\\Taviro.lnk", false},
      {kRecordLink, desktop + L"\\sub\\Taviro.lnk", false},
      {kRecordLink, L"C:\\victim\\a.lnk", false},
      {kRecordLink, L"C:\\Tools\\Taviro\\a.lnk", false},
      {kRecordKey, keys[0], true},
      {kRecordKey, L"HKLM\\Software\\Classes\\Ondix\\Shell\\open\\command", true},
      {kRecordValue, L"hklm\\software\\classes\\ondix", true},
      {kRecordKey, L"HKLM\\Software\\Classes\\OndixOther", false},
      {kRecordKey, L"HKLM\\Software\\Classes", false},
      {kRecordKey, L"HKLM\\Software\\Microsoft\\VictimKey", false},
      {kRecordValue, L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", false},
      {kRecordKey, L"HKCU\\Software\\Classes\\Ondix", false},
  };
  // EXPECT lets the remaining cases run after a mismatch; the message gives the kind's number and
  // the path, since all cases share this line.
  for (const Case& c : cases)
    EXPECT_EQ(IsOwned(places, Entry(c.kind, c.path)), c.owned) << c.kind << " " << Narrow(c.path);

  // Without a group, only the Programs folders themselves hold links.
  ASSERT_TRUE(FindOwnedPlaces(L"C:\\Tools\\Taviro", L"", keys, 2, &places));
  // The same object is filled again, so the group from the first call must not linger in it.
  EXPECT_TRUE(IsOwned(places, Entry(kRecordLink, programs + L"\\Taviro.lnk")));
  EXPECT_FALSE(IsOwned(places, Entry(kRecordLink, programs + L"\\Apps\\Tavirov2.0\\Taviro.lnk")));
  // "Apps" was accepted above only as the way to the group; with no group it belongs to someone
  // else.
  EXPECT_FALSE(IsOwned(places, Entry(kRecordFolder, programs + L"\\Apps")));
}

}  // namespace
