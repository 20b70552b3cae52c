// Target folders and paths, composed by plain concatenation as the setup
// program does it; over-long results are refused, never cut.
#include <gtest/gtest.h>

#include <cstdlib>

#include "payload_stream.h"
#include "payload_writer.h"
#include "target_path.h"
#include "test_text.h"

namespace {

PayloadEntry Entry(const std::u16string& location, const std::u16string& subfolder,
                   const std::u16string& name) {
  PayloadEntry e{};
  TextCopy(e.LocationCode, location.c_str());
  TextCopy(e.SubFolder, subfolder.c_str());
  TextCopy(e.FileName, name.c_str());
  e.Location = ParseLocationCode(e.LocationCode);
  return e;
}

const char16_t kDefaultDir[] = u"C:\\Program Files\\ONDIX_soft\\";
const char16_t kSystemDir[] = u"C:\\windows\\system32";

TEST(TargetPath, ComposesByLocation) {
  struct Case {
    const char16_t* location;
    const char16_t* subfolder;
    const char16_t* name;
    const char16_t* installDir;
    const char* folder;
    const char* path;
  } const cases[] = {
      {u"1", u"bin", u"a.dll", kDefaultDir, "C:\\Program Files\\ONDIX_soft\\bin\\",
       "C:\\Program Files\\ONDIX_soft\\bin\\a.dll"},
      // An empty sub-folder still gets its separator: doubled, as the
      // file functions read it as one.
      {u"1", u"", u"Quelmar.exe", kDefaultDir, "C:\\Program Files\\ONDIX_soft\\\\",
       "C:\\Program Files\\ONDIX_soft\\\\Quelmar.exe"},
      {u"1", u"a\\b", u"x", kDefaultDir, "C:\\Program Files\\ONDIX_soft\\a\\b\\",
       "C:\\Program Files\\ONDIX_soft\\a\\b\\x"},
      // A typed folder without its "\" runs into the sub-folder...
      {u"1", u"bin", u"a.dll", u"D:\\Apps", "D:\\Appsbin\\", "D:\\Appsbin\\a.dll"},
      // ...but not into a file of an empty sub-folder.
      {u"1", u"", u"Quelmar.exe", u"D:\\Apps", "D:\\Apps\\", "D:\\Apps\\Quelmar.exe"},
      {u"1", u"Tmp", u"note.txt", u"", "Tmp\\", "Tmp\\note.txt"},
      {u"+1", u"", u"u.exe", u"", "\\", "\\u.exe"},
      {u"2", u"bin", u"msvcr90.dll", kDefaultDir, "C:\\windows\\system32\\",
       "C:\\windows\\system32\\msvcr90.dll"},
      {u" 2", u"", u"x.dll", u"", "C:\\windows\\system32\\", "C:\\windows\\system32\\x.dll"},
      {u"", u"bin", u"Microsoft.VC90.CRT.manifest", kDefaultDir, "", "Microsoft.VC90.CRT.manifest"},
      {u"0", u"", u"vcredist_x86.exe", kDefaultDir, "", "vcredist_x86.exe"},
      {u"a", u"bin", u"x", kDefaultDir, "", "x"},
      {u"-1", u"bin", u"x", kDefaultDir, "", "x"},
      {u"12", u"bin", u"x", kDefaultDir, "", "x"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& k = cases[i];
    PayloadEntry e = Entry(k.location, k.subfolder, k.name);
    TextUnit folder[kTargetPathUnits], path[kTargetPathUnits];
    EXPECT_TRUE(ComposeTargetFolder(e, k.installDir, kSystemDir, folder)) << "case " << i;
    EXPECT_TRUE(ComposeTargetPath(e, k.installDir, kSystemDir, path)) << "case " << i;
    EXPECT_EQ(Utf8(folder), k.folder) << "case " << i;
    EXPECT_EQ(Utf8(path), k.path) << "case " << i;
  }
}

TEST(TargetPath, RefusesWhatDoesNotFitInsteadOfCutting) {
  struct Guarded {
    TextUnit text[kTargetPathUnits];
    TextUnit guard[4] = {0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF};
  };
  // installDir + "bin" + "\" is 251 + 3 + 1 = 255 units: the longest fit.
  std::u16string dir = u"D:\\" + std::u16string(247, u'd') + u"\\";
  ASSERT_EQ(dir.size(), 251u);
  struct Case {
    std::u16string installDir;
    std::u16string subfolder;
    std::u16string name;
    bool folderFits, pathFits;
  } const cases[] = {
      {dir, u"bin", u"", true, true},
      {dir, u"bin", u"x", true, false},
      {dir + u"d", u"bin", u"", false, false},
      {dir.substr(0, 250), u"bin", u"x", true, true},
      {std::u16string(255, u'd'), u"", u"", false, false},
      {std::u16string(255, u'd'), std::u16string(254, u's'), std::u16string(199, u'n'), false, false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& k = cases[i];
    PayloadEntry e = Entry(u"1", k.subfolder, k.name);
    Guarded folder, path;
    for (TextUnit& u : folder.text) u = 0xBEEF;
    for (TextUnit& u : path.text) u = 0xBEEF;
    EXPECT_EQ(ComposeTargetFolder(e, k.installDir.c_str(), kSystemDir, folder.text), k.folderFits)
        << "case " << i;
    EXPECT_EQ(ComposeTargetPath(e, k.installDir.c_str(), kSystemDir, path.text), k.pathFits)
        << "case " << i;
    if (!k.pathFits) {
      EXPECT_EQ(path.text[0], 0) << "case " << i << ": a refused path is empty";
    }
    EXPECT_EQ(folder.guard[0], 0xBEEF);
    EXPECT_EQ(path.guard[0], 0xBEEF);
  }

  // The system folder is an input like any other; an unknown (empty) one
  // must not make "\x.dll" of a system library.
  std::u16string longSystem(255, u's');
  PayloadEntry e = Entry(u"2", u"", u"x.dll");
  TextUnit out[kTargetPathUnits];
  EXPECT_FALSE(ComposeTargetFolder(e, u"", longSystem.c_str(), out));
  EXPECT_EQ(out[0], 0);
  EXPECT_FALSE(ComposeTargetPath(e, u"", u"", out));
  EXPECT_EQ(out[0], 0);
}

// What the folder page asks of a container: bytes by where they land, and
// whether the longest install-folder path fits a given folder. Only
// location-1 entries count for the fit: a long system-folder name does not
// refuse a folder.
}  // namespace

namespace {

const PayloadMemory kHeap = {[](size_t bytes) { return std::malloc(bytes); }, std::free};

// The limits Windows keeps and Wine does not, at their boundaries, in the
// check the folder page makes: a folder the setup creates fits 248 units,
// a folder that gets a file 246, a file's path 255.
TEST(TargetPath, TheSystemsPathLimitsAtTheirBoundaries) {
  auto container = [](const std::vector<PayloadFile>& files) {
    PayloadWriter writer;
    for (const PayloadFile& f : files) EXPECT_TRUE(writer.Add(f, nullptr));
    return writer.Bytes();
  };
  auto file = [](const std::u16string& name, const char16_t* location, const char16_t* sub) {
    return PayloadFile{name, u"", u"", location, sub, {'x'}};
  };
  // A folder of `units` units without its "\", then the "\".
  auto dir = [](size_t units) { return u"D:\\" + std::u16string(units - 3, u'd') + u"\\"; };
  const std::vector<uint8_t> noInstallFiles = container({file(u"hook.dll", u"2", u"")});
  const std::vector<uint8_t> inTheFolder = container({file(u"a", u"1", u"")});
  const std::vector<uint8_t> inASubFolder = container({file(u"a.dll", u"1", u"bin")});
  // On a folder of 10 units: "D:\ddddddd\" + 100 + "\" + 143 = 255.
  const std::u16string sub(100, u's');
  const std::vector<uint8_t> longName = container({file(std::u16string(143, u'n'), u"1", sub.c_str())});
  const std::vector<uint8_t> longerName = container({file(std::u16string(144, u'n'), u"1", sub.c_str())});
  struct Case {
    const char* what;
    const std::vector<uint8_t>* payload;
    std::u16string installDir;
    bool fits;
  } const cases[] = {
      {"created folder at 248", &noInstallFiles, dir(248), true},
      {"created folder at 249", &noInstallFiles, dir(249), false},
      {"file's folder at 246", &inTheFolder, dir(246), true},
      {"file's folder at 247", &inTheFolder, dir(247), false},
      {"sub-folder at 246", &inASubFolder, dir(242), true},  // + "\bin"
      {"sub-folder at 247", &inASubFolder, dir(243), false},
      {"path at 255", &longName, dir(10), true},
      {"path at 256", &longerName, dir(10), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // From the whole check's summary, as the folder page has it.
    PayloadSummary summary;
    ASSERT_TRUE(CheckEmbeddedPayload(k.payload->data(), static_cast<uint32_t>(k.payload->size()),
                                     &kHeap, &summary, nullptr));
    EXPECT_EQ(InstallDirTargetsFit(&summary, k.installDir.c_str()), k.fits);
  }
  EXPECT_EQ(FolderUnits(u"D:\\a\\\\"), 4u);
  EXPECT_TRUE(TargetFitsSystemLimits((dir(246) + u"\\").c_str(), (dir(246) + u"x").c_str()));
  EXPECT_FALSE(TargetFitsSystemLimits(dir(247).c_str(), (dir(247) + u"x").c_str()));
}

}  // namespace
