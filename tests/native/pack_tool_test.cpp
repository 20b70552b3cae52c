// taviro-pack as a release engineer runs it: manifests in a scratch folder,
// the tool's output, its exit codes, and what it leaves on disk.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "payload_writer.h"

namespace fs = std::filesystem;

namespace {

// What one shell command gave: its exit code, or -1 when it did not end by exiting, and its two
// output streams kept apart, so a test can demand that a refused command printed nothing on stdout
// while its reason stands on stderr.
struct Result {
  int exit;
  std::string out, err;
};

// Reads a file byte for byte. A missing file gives the empty string, just as an empty file does,
// so tests that care whether a file was left behind ask fs::exists instead.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test its own scratch folder with three small source files. Tests write manifests or
// containers with Write, start the tool with Run, and read what it left with Slurp. Commands start
// inside the folder, so the names in manifests and arguments are relative to it.
class PackTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep test processes that run side by side out of
    // each other's folder.
    dir_ = fs::temp_directory_path() /
           ("taviro-pack-test-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so remains of an earlier run are cleared before the
    // folder is made; otherwise checks that no output exists could meet old files.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "files");
    // The sizes of these files, 4, 2 and 0 bytes, are built into the expected listings, offsets
    // and container sizes below; changing a text here changes those numbers.
    Write("files/a.dll", "AAAA");
    Write("files/Quelmar.exe", "MZ");
    Write("files/empty", "");
  }
  // GoogleTest calls this after a failed ASSERT in the test body as well, so the folder goes away
  // in that case too.
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces the whole file. The stream is a temporary that ends with the statement, so the bytes
  // are flushed and the file is closed before a following Run reads it. The folder must exist,
  // since ofstream creates none.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  // The path macro is a string literal joined with the quotes around it. The arguments reach the
  // shell as they are, so a test has to quote backslashes and empty values itself, as in
  // --install-dir ''.
  Result Run(const std::string& args) { return Shell("'" TAVIRO_PACK_PATH "' " + args); }

  // A command line run in the scratch folder.
  Result Shell(const std::string& command) {
    // popen hands back one stream, so stderr goes to a file in the scratch folder, which the next
    // command overwrites. The redirection belongs to the command after &&.
    std::string cmd =
        "cd '" + dir_.string() + "' && " + command + " 2>'" + (dir_ / "stderr").string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The pipe has been read to its end by now, so the command cannot be stuck writing to a full
    // pipe while pclose waits for it.
    int status = pclose(p);
    // The exit code may be taken from the status just when WIFEXITED holds. The stderr file is
    // read after pclose, when the command has finished writing it.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, Slurp(dir_ / "stderr")};
  }

  fs::path dir_;
};

// Two lower-case digits a byte, the form sha256sum prints, so 0x0A becomes "0a". The loop variable
// is unsigned because a plain char of 0xFF could widen to a negative int and print as "ffffffff",
// cut to the buffer's two digits.
std::string Hex(const std::string& bytes) {
  std::string out;
  char two[3];
  for (unsigned char b : bytes) {
    snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// Three entries without a [product] table. The first and third take their names from their source
// files, the second has a name beyond ASCII. Its location " 2" and flag "TRUE" are there to show
// that texts are stored as written, not tidied up.
const char kManifest[] =
    "[[file]]\n"
    "source = \"files/a.dll\"\n"
    "location = \"1\"\n"
    "subfolder = \"bin\"\n"
    "register = \"true\"\n"
    "\n"
    "[[file]]\n"
    "source = \"files/empty\"\n"
    "name = \"说明.txt\"\n"
    "location = \" 2\"\n"
    "hidden = \"TRUE\"\n"
    "\n"
    "[[file]]\n"
    "source = \"files/Quelmar.exe\"\n"
    "location = \"1\"\n";

// Packs the same manifest in both forms and follows it through the reading commands. The numbers
// hang together: a 4-byte count, a 940-byte header for each of 3 entries, and 4 + 0 + 2 bytes of
// data make 2830, which verify reports for the packed form as well.
TEST_F(PackTool, PackThenListPlanAndVerify) {
  Write("m.toml", kManifest);
  Result pack = Run("pack m.toml -o out.dat --depfile out.d");
  ASSERT_EQ(pack.exit, 0) << pack.err;
  const uintmax_t packed = fs::file_size(dir_ / "out.dat");
  EXPECT_LT(packed, 4 + 3 * 940 + 4 + 0 + 2u) << "packed by default";
  ASSERT_EQ(Run("pack m.toml -o stored.dat --store").exit, 0);
  EXPECT_EQ(fs::file_size(dir_ / "stored.dat"), 4 + 3 * 940 + 4 + 0 + 2u);
  EXPECT_NE(Slurp(dir_ / "out.d").find("out.dat: "), std::string::npos);
  EXPECT_NE(Slurp(dir_ / "out.d").find("files/Quelmar.exe"), std::string::npos);
  // With no inputs the build tool takes the depfile for missing and repacks
  // on every build: the manifest itself is always one.
  Write("empty.toml", "");
  // A manifest without [product] may list no files and still pack; with [product] the same lack is
  // refused, as the "no files" case further down shows.
  ASSERT_EQ(Run("pack empty.toml -o empty.dat --depfile empty.d").exit, 0);
  EXPECT_EQ(Slurp(dir_ / "empty.d"), "empty.dat: empty.toml\n");

  // The digest beside the container, as coreutils computes it.
  Result sum = Shell("sha256sum out.dat");
  ASSERT_EQ(sum.exit, 0);
  // sha256sum prints 64 hex digits before the file's name. The file beside the container holds the
  // 32 raw bytes, hence the Hex call in the comparison.
  const std::string hex = sum.out.substr(0, 64);
  EXPECT_EQ(Hex(Slurp(dir_ / "out.dat.sha256")), hex);

  Result list = Run("list out.dat");
  EXPECT_EQ(list.exit, 0) << list.err;
  // The columns are number, size, name, location as written, location as read, subfolder, register
  // and hidden. Row 2 shows the two location columns apart: the text " 2" keeps its blank and
  // reads as 2.
  EXPECT_EQ(list.out,
            "1\t4\ta.dll\t1\t1\tbin\ttrue\t\n"
            "2\t0\t说明.txt\t 2\t2\t\t\tTRUE\n"
            "3\t2\tQuelmar.exe\t1\t1\t\t\t\n"
            "sha256\t" + hex + "\tmatches the recorded digest\n");

  Result plan = Run("plan out.dat --install-dir 'D:\\Apps\\'");
  EXPECT_EQ(plan.exit, 0) << plan.err;
  EXPECT_EQ(plan.out,
            "1\tD:\\Apps\\bin\\\tD:\\Apps\\bin\\a.dll\n"
            "2\tC:\\windows\\system32\\\tC:\\windows\\system32\\说明.txt\n"
            "3\tD:\\Apps\\\\\tD:\\Apps\\\\Quelmar.exe\n");

  Result other = Run("plan out.dat --install-dir '' --system-dir 'E:\\sys'");
  EXPECT_EQ(other.out, "1\tbin\\\tbin\\a.dll\n2\tE:\\sys\\\tE:\\sys\\说明.txt\n3\t\\\t\\Quelmar.exe\n");

  Result verify = Run("verify out.dat");
  EXPECT_EQ(verify.exit, 0);
  EXPECT_NE(verify.out.find("well-formed, 3 entries, 2830 bytes, packed in " +
                            std::to_string(packed) + " bytes, sha256 " + hex +
                            " (matches the recorded digest)"),
            std::string::npos)
      << verify.out;
  // Both forms list the same entries; each has the digest of its own bytes.
  Result stored = Run("list stored.dat");
  // The comparison stops before the sha256 line, because the two files differ in their bytes and
  // so in their digests, though their entries are the same.
  EXPECT_EQ(stored.out.substr(0, stored.out.find("sha256")), list.out.substr(0, list.out.find("sha256")));
  EXPECT_NE(Run("verify stored.dat").out.find("2830 bytes, stored, sha256"), std::string::npos);
}

// A container whose bytes no longer match its digest is refused by every
// command that reads it; one without a digest beside it is only said to
// have none, but a setup program without one is refused, as the setup
// program refuses it.
TEST_F(PackTool, DigestIsCheckedByEveryReader) {
  // The stored form is used for most cases because its offsets can be worked out by hand; the
  // packed one serves the last case, where a bit is flipped near the end of the stream.
  Write("m.toml", kManifest);
  ASSERT_EQ(Run("pack m.toml -o out.dat --store").exit, 0);
  ASSERT_EQ(Run("pack m.toml -o packed.dat").exit, 0);
  std::string packed = Slurp(dir_ / "packed.dat");
  packed[packed.size() - 2] ^= 0x20;
  const std::string bytes = Slurp(dir_ / "out.dat");
  const std::string digest = Slurp(dir_ / "out.dat.sha256");
  // Returns a copy of the stored container with the given bits of one byte inverted, leaving the
  // original for the next case.
  auto flipped = [&](size_t at, char bit) {
    std::string b = bytes;
    b[at] ^= bit;
    return b;
  };
  // Offsets in the stored container: 4 + 940 = 944 is the first data byte of entry 1. Entry 3's
  // header starts at 4 + 2 * 940 + 4 = 1888, and 4 bytes into it, at 1892, its name begins. These
  // changes leave the structure readable, so it takes the digest to notice them.
  struct Case {
    const char* what;
    std::string container, digest;
    int exit;
    const char* message;
  } const cases[] = {
      {"data bit", flipped(4 + 940, 0x01), digest, 1, "does not match"},
      {"last bit", flipped(bytes.size() - 1, char(0x80)), digest, 1, "does not match"},
      {"header bit", flipped(4 + 2 * 940 + 4 + 4, 0x04), digest, 1, "does not match"},
      {"digest cut", bytes, digest.substr(1), 1, "holds 31 bytes, not a SHA-256"},
      {"no digest", bytes, "", 0, "no recorded digest"},
      // Packed: the stream as written, checked by the digest of its own bytes.
      {"packed stream bit", packed, Slurp(dir_ / "packed.dat.sha256"), 1, "damaged payload: "},
  };
  for (const Case& k : cases) {
    Write("c.dat", k.container);
    // The cases share one container name, so the digest of the case before must go first; without
    // this the "no digest" case would be checked against a digest left over from another.
    fs::remove(dir_ / "c.dat.sha256");
    if (!k.digest.empty()) Write("c.dat.sha256", k.digest);
    for (const char* command : {"verify c.dat", "list c.dat", "plan c.dat --install-dir x"}) {
      SCOPED_TRACE(std::string(k.what) + ": " + command);
      Result r = Run(command);
      EXPECT_EQ(r.exit, k.exit) << r.err;
      if (k.exit != 0) {
        // An empty stdout means the digest was checked before the first row was printed, so a
        // damaged container gives no partial listing that a script could take for a result.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("c.dat: damaged payload: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
      } else if (std::string(command).substr(0, 4) != "plan") {
        // With exit code 0 the remark about the digest stands on stdout for verify and list; plan
        // is left out of this check, and for it the exit code is what counts.
        EXPECT_NE(r.out.find(k.message), std::string::npos) << r.out;
      }
    }
  }
  Result program = Run("verify '" TAVIRO_FIXTURES "/small-setup.exe'");
  EXPECT_EQ(program.exit, 1);
  EXPECT_NE(program.err.find("damaged payload: no digest (resource DAT/115)"), std::string::npos)
      << program.err;
}

// The folder has 247 units without its final "\", one more than a folder that gets a file may
// have, so entries 1 and 3 do not fit. Entry 2 goes to the system folder and is still planned. The
// rows keep their numbers, with "-" for a path that cannot be used, and the exit code is 1.
TEST_F(PackTool, PlanMarksPathsThatDoNotFit) {
  Write("m.toml", kManifest);
  ASSERT_EQ(Run("pack m.toml -o out.dat").exit, 0);
  std::string dir = "C:\\" + std::string(244, 'd') + "\\";  // 248 units
  Result plan = Run("plan out.dat --install-dir '" + dir + "'");
  EXPECT_EQ(plan.exit, 1);
  EXPECT_EQ(plan.out, "1\t-\t-\n2\tC:\\windows\\system32\\\tC:\\windows\\system32\\说明.txt\n3\t-\t-\n");
  EXPECT_NE(plan.err.find("entry 1 (a.dll)"), std::string::npos) << plan.err;
  EXPECT_NE(plan.err.find("entry 3 (Quelmar.exe)"), std::string::npos) << plan.err;
}

// The limits Windows keeps, at their boundaries: the installation folder
// fits 248 units as a folder to create, a folder that gets a file 246, a
// path 255.
TEST_F(PackTool, PlanKeepsTheSystemsPathLimits) {
  // One entry whose name is given outright, so its length can be set without making a source file
  // of that length.
  auto manifest = [](const std::string& name, const char* location, const std::string& sub) {
    return "[[file]]\nsource = \"files/a.dll\"\nname = \"" + name + "\"\nlocation = \"" +
           location + "\"\nsubfolder = \"" + sub + "\"\n";
  };
  // A folder of `units` units without its "\", then the "\".
  auto dir = [](size_t units) { return "C:\\" + std::string(units - 3, 'd') + "\\"; };
  const std::string sub(100, 's');
  // The limits are tried apart from each other. Location 2 sends the file to the system folder, so
  // just the limit of 248 on the installation folder can fail. A short folder with a long
  // subfolder and name reaches the path limit while the folder, 111 units, stays far below 246.
  struct Case {
    const char* what;
    std::string manifest, installDir;
    const char* err;  // in the messages; "" for none (the entry is planned)
  } const cases[] = {
      {"created folder at 248", manifest("a", "2", ""), dir(248), ""},
      {"created folder at 249", manifest("a", "2", ""), dir(249), "--install-dir: longer than 248 units"},
      {"file's folder at 246", manifest("a", "1", ""), dir(246), ""},
      {"file's folder at 247", manifest("a", "1", ""), dir(247),
       "entry 1 (a): target folder longer than 246 units"},
      // "C:\ddddddd\" + 100 + "\" + 143 = 255
      {"path at 255", manifest(std::string(143, 'n'), "1", sub), dir(10), ""},
      {"path at 256", manifest(std::string(144, 'n'), "1", sub), dir(10),
       "target path longer than 255 units"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Write("m.toml", k.manifest);
    ASSERT_EQ(Run("pack m.toml -o out.dat").exit, 0);
    Result plan = Run("plan out.dat --install-dir '" + k.installDir + "'");
    if (k.err[0] == 0) {
      EXPECT_EQ(plan.exit, 0) << plan.err;
      // A planned row has the folder's drive letter after the tab, where a row that does not fit
      // has "-"; so "1\tC" is enough to tell that entry 1 was planned.
      EXPECT_EQ(plan.out.substr(0, 3), "1\t" + k.installDir.substr(0, 1)) << plan.out;
    } else {
      EXPECT_EQ(plan.exit, 1);
      EXPECT_NE(plan.err.find(k.err), std::string::npos) << plan.err;
    }
  }
}

TEST_F(PackTool, ManifestErrorsNameTheLineAndLeaveNoOutput) {
  struct Case {
    const char* what;
    std::string manifest;
    const char* message;
  } const cases[] = {
      {"unknown key", "[[file]]\nsource = \"files/a.dll\"\n\nsorce = \"x\"\n", "m.toml:4: unknown key 'sorce'"},
      {"unknown table", "[[file]]\nsource = \"files/a.dll\"\n[extra]\n", "m.toml:3: unknown key 'extra'"},
      {"missing source file", "[[file]]\nlocation = \"1\"\nsource = \"files/none.dll\"\n",
       "m.toml:3: cannot read source file"},
      {"no source", "\n[[file]]\nlocation = \"1\"\n", "m.toml:2: [[file]] without 'source'"},
      {"number for a text", "[[file]]\nsource = \"files/a.dll\"\nname = 1\n",
       "m.toml:3: 'name' must be a text"},
      {"location too long", "[[file]]\nsource = \"files/a.dll\"\nlocation = \"123\"\n",
       "m.toml:3: location \"123\" does not fit its field: at most 2 UTF-16 units"},
      {"flag too long", "[[file]]\nsource = \"files/a.dll\"\nregister = \"truee\"\n",
       "m.toml:3: register \"truee\" does not fit its field: at most 4"},
      {"name too long", "[[file]]\nsource = \"files/a.dll\"\nname = \"" + std::string(200, 'n') + "\"\n",
       "m.toml:3: name \"nnn"},
      {"default name too long", "[[file]]\nsource = \"files/" + std::string(200, 'n') + "\"\n",
       "m.toml:2: name"},
      {"NUL in a text", "[[file]]\nsource = \"files/a.dll\"\nsubfolder = \"a\\u0000b\"\n",
       "m.toml:3: subfolder"},
      {"syntax", "[[file]]\nsource = \"files/a.dll\n", "m.toml:2:"},
  };
  // This file has to exist, or the case of the default name that is too long would stop at the
  // missing source file before its length is looked at.
  Write("files/" + std::string(200, 'n'), "x");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Write("m.toml", k.manifest);
    Result r = Run("pack m.toml -o out.dat --depfile out.d");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.dat"));
    EXPECT_FALSE(fs::exists(dir_ / "out.dat.sha256"));
    EXPECT_FALSE(fs::exists(dir_ / "out.d"));
    // Also no temporary file with ".tmp." in its name may stay in the folder after a refusal.
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos);
  }
}

// A product's manifest: its settings, then its files. Line numbers below
// count from here: [product] is line 1, main_program line 7, uninstaller
// line 8, runtime_installer line 9; the files start at line 13.
const char kProduct[] =
    "[product]\n"
    "name = \"Vendra\"\n"
    "version = \"3.1.4\"\n"
    "publisher = \"Kestrel \\\"Works\\\"\"\n"
    "title = \"Vendra安装程序\"\n"
    "default_folder = 'Program Files\\Kestrel\\'\n"
    "main_program = \"Vendra.exe\"\n"
    "uninstaller = \"Remove.exe\"\n"
    "runtime_installer = \"rt.exe\"\n"
    "default_group = \"Kestrel\\\\Vendra\"\n"
    "licence = \"files/licence.rtf\"\n"
    "\n";
const char kProductFiles[] =
    "[[file]]\n"
    "source = \"files/Quelmar.exe\"\n"
    "name = \"vendra.EXE\"\n"
    "location = 1\n"
    "[[file]]\n"
    "source = \"files/a.dll\"\n"
    "name = \"Remove.exe\"\n"
    "location = \"1\"\n"
    "register = true\n"
    "hidden = false\n"
    "[[file]]\n"
    "source = \"files/empty\"\n"
    "name = \"rt.exe\"\n"
    "location = 0\n";

TEST_F(PackTool, ProductHeaderCarriesTheSettingsAndFlagsAreStoredAsTexts) {
  Write("files/licence.rtf", "{\\rtf1 }");
  Write("m.toml", std::string(kProduct) + kProductFiles);
  Result pack = Run("pack m.toml -o out.dat --depfile out.d --product-header product.h");
  ASSERT_EQ(pack.exit, 0) << pack.err;
  const std::string header = Slurp(dir_ / "product.h");
  for (const char* line : {
           "#define TAVIRO_PRODUCT_NAME L\"Vendra\"\n",
           "#define TAVIRO_SETUP_TITLE L\"Vendra\\u5B89\\u88C5\\u7A0B\\u5E8F\"\n",
           "#define TAVIRO_DEFAULT_FOLDER L\"Program Files\\\\Kestrel\\\\\"\n",
           "#define TAVIRO_DEFAULT_GROUP L\"Kestrel\\\\Vendra\"\n",
           "#define TAVIRO_PUBLISHER L\"Kestrel \\\"Works\\\"\"\n",
           "#define TAVIRO_URL_SCHEME L\"\"\n",
           "#define TAVIRO_RUNTIME_LIBRARY_1 L\"\"\n",
           "#define TAVIRO_RC_PUBLISHER \"Kestrel \"\"Works\"\"\"\n",
           "#define TAVIRO_RC_COPYRIGHT \"Copyright (C) Kestrel \"\"Works\"\"\"\n",
           "#define TAVIRO_RC_SETUP_TITLE \"Vendra安装程序\"\n",
           "#define TAVIRO_RC_UNINSTALLER_TITLE \"Vendra 卸载程序\"\n",
           "#define TAVIRO_RC_VERSION_NUMBERS 3, 1, 4, 0\n",
           "#define TAVIRO_RC_FILE_VERSION \"3.1.4.0\"\n",
           "#define TAVIRO_RC_PRODUCT_VERSION \"3.1.4\"\n",
           "#define TAVIRO_RC_FOOTER \"\"\n",
       })
    EXPECT_NE(header.find(line), std::string::npos) << line << header;
  // The licence path is written in full, so the header does not depend on the folder from which
  // the build later uses it.
  EXPECT_NE(header.find("#define TAVIRO_RC_LICENCE_FILE \"" + (dir_ / "files/licence.rtf").string()),
            std::string::npos);
  EXPECT_EQ(header.find("ICON_FILE"), std::string::npos) << "no icon named: the program's own";
  EXPECT_NE(Slurp(dir_ / "out.d").find("files/licence.rtf"), std::string::npos);

  // true is "true", false the empty text, a number its digits.
  Result list = Run("list out.dat");
  EXPECT_EQ(list.out.substr(0, list.out.find("sha256")),
            "1\t2\tvendra.EXE\t1\t1\t\t\t\n"
            "2\t4\tRemove.exe\t1\t1\t\ttrue\t\n"
            "3\t0\trt.exe\t0\t0\t\t\t\n");

  // The setup program's file name, for the build.
  Result name = Run("setup-name m.toml");
  EXPECT_EQ(name.exit, 0) << name.err;
  EXPECT_EQ(name.out, "Vendra-3.1.4-setup.exe\n");

  // A setup program is built only from a manifest that names its product.
  Write("bare.toml", kProductFiles);
  Result bareName = Run("setup-name bare.toml");
  EXPECT_EQ(bareName.exit, 1);
  EXPECT_EQ(bareName.out, "");
  EXPECT_NE(bareName.err.find("bare.toml: no [product] table"), std::string::npos) << bareName.err;
  // The product table is demanded here because of --product-header; kManifest packs without one
  // when no header is asked for.
  Result bare = Run("pack bare.toml -o bare.dat --product-header bare.h");
  EXPECT_EQ(bare.exit, 1);
  EXPECT_NE(bare.err.find("bare.toml: no [product] table"), std::string::npos) << bare.err;
  EXPECT_FALSE(fs::exists(dir_ / "bare.h"));
}

// The build supplies the uninstaller: a manifest names only its file name.
// It is packed after the last file of location 1 (before what runs at the
// end), unless a [[file]] is the uninstaller; `header` writes the same
// header from the [product] table alone.
TEST_F(PackTool, TheBuildsUninstallerIsPackedUnderTheProductsNameUnlessTheManifestListsOne) {
  Write("files/licence.rtf", "{\\rtf1 }");
  Write("files/uninstaller.exe", "MZuninst");
  const std::string listed = kProductFiles;
  // Cuts out the second entry, from its [[file]] up to that of the third, leaving vendra.EXE and
  // rt.exe and thus no entry for the uninstaller.
  const std::string unlisted = listed.substr(0, listed.find("[[file]]\nsource = \"files/a.dll\"")) +
                               listed.substr(listed.find("[[file]]\nsource = \"files/empty\""));
  // The supplied program is 8 bytes long and the listed Remove.exe 4, so the size column tells
  // which was packed. In the last case a.dll follows rt.exe, and the uninstaller comes after it as
  // entry 4, because its place depends on the last file of location 1.
  struct Case {
    const char* what;
    std::string files;
    const char* arguments;
    const char* listing;
  } const cases[] = {
      {"supplied", unlisted, " --uninstaller files/uninstaller.exe",
       "1\t2\tvendra.EXE\t1\t1\t\t\t\n2\t8\tRemove.exe\t1\t1\t\t\t\n3\t0\trt.exe\t0\t0\t\t\t\n"},
      {"listed", listed, " --uninstaller files/uninstaller.exe",
       "1\t2\tvendra.EXE\t1\t1\t\t\t\n2\t4\tRemove.exe\t1\t1\t\ttrue\t\n3\t0\trt.exe\t0\t0\t\t\t\n"},
      {"last of location 1", unlisted + "[[file]]\nsource = \"files/a.dll\"\nlocation = 1\n",
       " --uninstaller files/uninstaller.exe",
       "1\t2\tvendra.EXE\t1\t1\t\t\t\n2\t0\trt.exe\t0\t0\t\t\t\n3\t4\ta.dll\t1\t1\t\t\t\n"
       "4\t8\tRemove.exe\t1\t1\t\t\t\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Write("m.toml", kProduct + k.files);
    Result pack = Run(std::string("pack m.toml -o out.dat --depfile out.d --product-header p.h") +
                      k.arguments);
    ASSERT_EQ(pack.exit, 0) << pack.err;
    Result list = Run("list out.dat");
    EXPECT_EQ(list.out.substr(0, list.out.find("sha256")), k.listing);
    // The supplied program is a dependency just when it was packed: where the manifest lists its
    // own uninstaller, the depfile must not name the other one, or the build would repack for a
    // file it does not use.
    EXPECT_EQ(Slurp(dir_ / "out.d").find("files/uninstaller.exe") != std::string::npos,
              k.files != listed);
  }

  Result header = Run("header m.toml -o alone.h --depfile alone.d");
  ASSERT_EQ(header.exit, 0) << header.err;
  // p.h comes from the last case above, and m.toml is still that case's manifest, so both headers
  // are made from the same [product] table.
  EXPECT_EQ(Slurp(dir_ / "alone.h"), Slurp(dir_ / "p.h"));
  EXPECT_NE(Slurp(dir_ / "alone.d").find("files/licence.rtf"), std::string::npos);

  struct Refused {
    const char* what;
    std::string manifest;
    const char* arguments;
    const char* message;
  } const refused[] = {
      {"none supplied", kProduct + unlisted, "pack m.toml -o out.dat",
       "m.toml:8: uninstaller \"Remove.exe\" is no [[file]] at location 1"},
      {"supplied program missing", kProduct + unlisted,
       "pack m.toml -o out.dat --uninstaller files/none.exe",
       "m.toml:8: cannot read the uninstaller the build supplies: files/none.exe"},
      {"header without a product", unlisted, "header m.toml -o out.h", "m.toml: no [product] table"},
  };
  for (const Refused& k : refused) {
    SCOPED_TRACE(k.what);
    // The successful runs above left an out.dat, which would spoil the check that a refusal writes
    // none.
    fs::remove(dir_ / "out.dat");
    Write("m.toml", k.manifest);
    Result r = Run(k.arguments);
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.dat"));
    EXPECT_FALSE(fs::exists(dir_ / "out.h"));
  }
}

TEST_F(PackTool, ManifestsThatWouldInstallBadlyAreRefusedWithTheirLine) {
  Write("files/licence.rtf", "{\\rtf1 }");
  // Changes the first match only, so "location = 1" with its line break hits the main program's
  // entry; the next one is written with quotes. A text that is not found fails the test, since
  // otherwise a case would run on an unchanged manifest after kProduct or kProductFiles is edited.
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string product = kProduct, files = kProductFiles;
  struct Case {
    const char* what;
    std::string manifest;
    const char* message;
  } const cases[] = {
      {"no main program", replace(product, "\"Vendra.exe\"", "\"Taviro.exe\"") + files,
       "m.toml:7: main_program \"Taviro.exe\" is no [[file]] at location 1 with an empty "
       "subfolder: there would be no links"},
      {"no uninstaller", replace(product, "\"Remove.exe\"", "\"uninst.exe\"") + files,
       "m.toml:8: uninstaller \"uninst.exe\" is no [[file]] at location 1 with an empty subfolder: "
       "there would be no uninstall entry"},
      {"main program in a subfolder",
       product + replace(files, "location = 1\n", "location = 1\nsubfolder = \"bin\"\n"),
       "m.toml:7: main_program \"Vendra.exe\" is no [[file]] at location 1"},
      {"main program in the system folder", product + replace(files, "location = 1\n", "location = 2\n"),
       "m.toml:7: main_program"},
      {"runtime installer not run", product + replace(files, "location = 0\n", "location = \"2\"\n"),
       "m.toml:9: runtime_installer \"rt.exe\" is no [[file]] at location 0 of that exact name"},
      {"no files", product, "m.toml:1: the manifest lists no [[file]]"},
      {"entry without location", product + replace(files, "location = 0\n", ""),
       "m.toml:23: [[file]] without 'location' (1: the installation folder"},
      {"location 3", product + replace(files, "location = 0\n", "location = \"3\"\n"),
       "m.toml:26: location \"3\" reads 3: a file goes to 1"},
      {"location -1", product + replace(files, "location = 0\n", "location = -1\n"),
       "m.toml:26: location \"-1\" reads -1"},
      {"same target twice",
       product + files + "[[file]]\nsource = \"files/a.dll\"\nname = \"RT.EXE\"\nlocation = \"0\"\n",
       "m.toml:27: [[file]] \"RT.EXE\" has the same target as the [[file]] of line 23"},
      {"flag of another type", product + replace(files, "hidden = false", "hidden = 1"),
       "m.toml:22: 'hidden' must be a text in double quotes or true/false"},
      {"missing setting", replace(product, "publisher = \"Kestrel \\\"Works\\\"\"\n", "") + files,
       "m.toml:1: [product] without 'publisher'"},
      {"unknown setting", replace(product, "title", "titel") + files,
       "m.toml:5: unknown key 'titel' in [product]"},
      {"product name with a separator", replace(product, "\"Vendra\"", "\"Ven\\\\dra\"") + files,
       "m.toml:2: name \"Ven\\dra\" is not a plain file name"},
      {"version", replace(product, "3.1.4", "3.1.70000") + files,
       "m.toml:3: version \"3.1.70000\" is not 1 to 4 numbers"},
      {"folder without its separator", replace(product, "Kestrel\\'", "Kestrel'") + files,
       "m.toml:6: default_folder \"Program Files\\Kestrel\" is not a relative folder ending in \\"},
      {"scheme that is a key path", product + "url_scheme = \"a\\\\b\"\n" + files,
       "m.toml:13: url_scheme \"a\\b\" is not a URL scheme"},
      {"scheme starting with a digit", product + "url_scheme = \"1vendra\"\n" + files,
       "m.toml:13: url_scheme \"1vendra\" is not a URL scheme: a letter, then"},
      {"scheme starting with +", product + "url_scheme = \"+vendra\"\n" + files,
       "m.toml:13: url_scheme \"+vendra\" is not a URL scheme"},
      {"scheme with _", product + "url_scheme = \"ven_dra\"\n" + files,
       "m.toml:13: url_scheme \"ven_dra\" is not a URL scheme"},
      {"scheme with its colon", product + "url_scheme = \"vendra:\"\n" + files,
       "m.toml:13: url_scheme \"vendra:\" is not a URL scheme"},
      {"scheme with a letter beyond ASCII", product + "url_scheme = \"vendré\"\n" + files,
       "m.toml:13: url_scheme \"vendré\" is not a URL scheme"},
      {"Windows path in double quotes",
       replace(product, "\"Kestrel\\\\Vendra\"", "\"Kestrel\\Vendra\"") + files,
       "m.toml:10: Error while parsing string: unknown escape sequence '\\V' (Windows paths go "
       "in single quotes"},
      {"the web's scheme", product + "url_scheme = \"HTTP\"\n" + files,
       "m.toml:13: url_scheme \"HTTP\" is not a scheme of the product's own"},
      {"a scheme of the system's applications", product + "url_scheme = \"ms-settings\"\n" + files,
       "m.toml:13: url_scheme \"ms-settings\" is not a scheme of the product's own"},
      {"web address", product + "web = \"ftp://kestrel.example\"\n" + files,
       "m.toml:13: web \"ftp://kestrel.example\" is not an address that starts with https://"},
      {"title too long", replace(product, "Vendra安装程序", std::string(100, 't')) + files,
       "m.toml:5: title \"ttt"},
      {"control character", replace(product, "\"Vendra\"", "\"Ven\\tdra\"") + files,
       "m.toml:2: name holds a control character"},
      {"more runtime libraries than kept",
       product + "runtime_libraries = [\"a.dll\", \"b.dll\", \"c.dll\", \"d.dll\"]\n" + files,
       "m.toml:13: runtime_libraries names more than 3 libraries"},
      {"no licence file", replace(product, "files/licence.rtf", "files/none.rtf") + files,
       "m.toml:11: cannot read licence file"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Write("m.toml", k.manifest);
    Result r = Run("pack m.toml -o out.dat --product-header product.h");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.dat"));
    EXPECT_FALSE(fs::exists(dir_ / "product.h"));
  }
}

// The licence and the icons are checked for what the build and the
// licence page make of them, so a wrong file stops here with its line, not
// later in the resource compiler or as an empty licence page.
TEST_F(PackTool, LicenceAndIconFilesMustBeOfTheirKind) {
  Write("files/licence.rtf", "{\\rtf1 }");
  // An ICO directory of one image: reserved 0, type 1, count 1; then the
  // entry (16 x 16, 32 bits, 8 bytes at offset 22) and its bytes.
  const std::string ico("\0\0\1\0\1\0" "\x10\x10\0\0\1\0\x20\0" "\x08\0\0\0" "\x16\0\0\0" "imagebyt", 30);
  // Each refused icon differs from the good one in a single respect: type 2 instead of 1, count 0,
  // or 29 bytes where the entry needs 22 + 8 = 30. The zero count is built with std::string(1,
  // '\0'), as "\0" given as a C string is empty and would remove the byte instead of replacing it.
  struct Case {
    const char* what;
    const char* key;
    std::string bytes;
    const char* message;  // "" for accepted
  } const cases[] = {
      {"RTF licence", "licence", "{\\rtf1\\ansi\\ansicpg936 x}", ""},
      {"plain-text licence", "licence", "Licence agreement\n",
       "is not an RTF document (an RTF document starts with {\\rtf)"},
      {"empty licence", "licence", "", "is not an RTF document"},
      {"ICO icon", "shortcut_icon", ico, ""},
      {"PNG as an icon", "folder_icon", "\x89PNG\r\n\x1a\n" + std::string(40, 'p'),
       "is not an ICO file"},
      {"cursor as an icon", "setup_icon", std::string(ico).replace(2, 1, "\2"), "is not an ICO file"},
      {"icon of no image", "setup_icon", std::string(ico).replace(4, 1, std::string(1, '\0')),
       "is not an ICO file"},
      {"icon cut inside its image", "setup_icon", ico.substr(0, ico.size() - 1), "is not an ICO file"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // An accepted case leaves both outputs behind, so they are removed before a later case checks
    // that none were written.
    fs::remove(dir_ / "out.dat");
    fs::remove(dir_ / "product.h");
    Write("files/given", k.bytes);
    std::string product = kProduct;
    if (std::string(k.key) == "licence")
      product.replace(product.find("files/licence.rtf"), 17, "files/given");
    else
      product += std::string(k.key) + " = 'files/given'\n";
    Write("m.toml", product + kProductFiles);
    Result r = Run("pack m.toml -o out.dat --product-header product.h");
    if (k.message[0] == 0) {
      EXPECT_EQ(r.exit, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.exit, 1);
    const std::string line = std::string(k.key) == "licence" ? "m.toml:11: " : "m.toml:13: ";
    EXPECT_NE(r.err.find(line + k.key + " " + (dir_ / "files/given").string() + " " + k.message),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.dat"));
    EXPECT_FALSE(fs::exists(dir_ / "product.h"));
  }
}

// The damaged copies are made from the stored form and have no digest beside them, so it is the
// check of the structure that has to refuse them. Entry 3's data starts at 4 + 3 * 940 + 4 + 0 =
// 2828 and needs 2 bytes: one byte fewer runs past the end, and one byte more is left over at
// 2830.
TEST_F(PackTool, MalformedContainersAreNamedByEntryAndOffset) {
  Write("m.toml", kManifest);
  ASSERT_EQ(Run("pack m.toml -o out.dat --store").exit, 0);
  std::string bytes = Slurp(dir_ / "out.dat");
  Write("cut.dat", bytes.substr(0, bytes.size() - 1));
  Write("short.dat", "\x01\x00");
  Write("tail.dat", bytes + "x");
  struct Case {
    const char* file;
    const char* message;
  } const cases[] = {
      {"cut.dat", "entry 3, offset 2828: the entry's data runs past the end"},
      {"short.dat", "too short to hold the entry count"},
      {"tail.dat", "offset 2830: bytes follow the last entry"},
  };
  for (const Case& k : cases) {
    for (const char* command : {"verify", "list", "plan --install-dir x"}) {
      SCOPED_TRACE(std::string(command) + " " + k.file);
      // plan takes the file before its option, so its arguments are put together apart from the
      // other two commands.
      std::string args = std::string(command).substr(0, 4) == "plan"
                             ? std::string("plan ") + k.file + " --install-dir x"
                             : std::string(command) + " " + k.file;
      Result r = Run(args);
      EXPECT_EQ(r.exit, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(Run("verify missing.dat").exit, 1);
}

TEST_F(PackTool, NamesThatLeaveTheirFolderAreRefusedWithTheirLine) {
  // Backslashes are escaped twice, once for C++ and once for the manifest's double-quoted text:
  // four here are two in the file and one in the value that the message shows.
  struct Case {
    std::string key, value;
    const char* message;
  } const cases[] = {
      {"name", "..\\\\..\\\\evil.txt", "name \"..\\..\\evil.txt\" is not a plain file name: it holds a separator"},
      {"name", "C:\\\\evil.txt", "is not a plain file name: a \":\""},
      {"name", "a:b.txt", "a \":\" (a drive or an alternate data stream)"},
      {"name", "NUL.txt", "a device name"},
      {"name", "a.txt ", "ends in a dot or a space"},
      {"subfolder", "..\\\\..\\\\..\\\\windows", "subfolder \"..\\..\\..\\windows\" is not a plain relative folder: a \".\" or \"..\" level"},
      {"subfolder", "C:\\\\x", "is not a plain relative folder: a \":\""},
      {"subfolder", "\\\\windows", "a leading, trailing or doubled"},
      {"subfolder", "bin/x", "it holds a separator"},
      {"name", "", "m.toml:6: name \"\" is not a plain file name: it is empty"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key + " = " + k.value);
    // The bad entry is the second one, its key on line 6.
    Write("m.toml", "[[file]]\nsource = \"files/a.dll\"\nlocation = \"1\"\n[[file]]\n"
                    "source = \"files/Quelmar.exe\"\n" + k.key + " = \"" + k.value + "\"\n" +
                    "location = \"1\"\n");
    Result r = Run("pack m.toml -o out.dat");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("m.toml:6: " + k.key), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.dat"));
  }
  // A name taken from the source file's own name is checked as well.
  Write("files/CON.dll", "x");
  Write("m.toml", "[[file]]\nsource = \"files/CON.dll\"\n");
  Result r = Run("pack m.toml -o out.dat");
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("m.toml:2: name \"CON.dll\" is not a plain file name: a device name"),
            std::string::npos)
      << r.err;
}

// A container made elsewhere with names that escape: every command that
// reads it says which entry and why, and plan prints no path.
TEST_F(PackTool, ContainersWithEscapingNamesAreNamedByEntryAndReason) {
  struct Case {
    std::u16string name, subfolder;
    const char* message;
  } const cases[] = {
      {u"..\\..\\evil.txt", u"", "entry 2, offset 949: the FileName \"..\\..\\evil.txt\" is not plain: it holds a separator"},
      {u"x.txt", u"..\\..\\..\\windows", "entry 2, offset 1375: the SubFolder \"..\\..\\..\\windows\" is not plain: a \".\" or \"..\" level"},
      {u"a:b.txt", u"", "entry 2, offset 949: the FileName \"a:b.txt\" is not plain: a \":\""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    // The container is built with PayloadWriter directly, because the pack command refuses such
    // names before anything is written.
    PayloadWriter writer;
    ASSERT_TRUE(writer.Add(PayloadFile{u"a.dll", u"", u"", u"1", u"bin", {'A'}}, nullptr));
    // Entry 1 takes 940 bytes and 1 of data after the 4-byte count, so entry 2 starts at 945. Its
    // name lies 4 bytes in, at 949, and its subfolder 430 bytes in, at 1375, the offsets the
    // messages must give.
    ASSERT_TRUE(writer.Add(PayloadFile{k.name, u"", u"", u"1", k.subfolder, {'B'}}, nullptr));
    std::vector<uint8_t> bytes = writer.Bytes();
    Write("bad.dat", std::string(bytes.begin(), bytes.end()));
    for (const char* command : {"verify bad.dat", "list bad.dat", "plan bad.dat --install-dir 'D:\\A\\'"}) {
      SCOPED_TRACE(command);
      Result r = Run(command);
      EXPECT_EQ(r.exit, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    }
  }
}

// A container that holds no file (a count of 0 or less, with or without
// bytes after it) is damaged for every command that reads it.
TEST_F(PackTool, ContainersWithoutEntriesAreRefused) {
  PayloadWriter writer;
  ASSERT_TRUE(writer.Add(PayloadFile{u"a.dll", u"", u"", u"1", u"bin", {'A'}}, nullptr));
  std::vector<uint8_t> whole = writer.Bytes();
  // The count is judged before what follows it: spare bytes after a count of 0 are not reported as
  // trailing, and a count of -1 is refused even though a whole entry stands behind it.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } const cases[] = {
      {"count 0 alone", {0, 0, 0, 0}},
      {"count 0, then bytes", {0, 0, 0, 0, 'x', 'y'}},
      {"count -1, then a whole entry", [&] {
         std::vector<uint8_t> b = whole;
         // Four bytes of 0xFF are -1 as a signed 32-bit number.
         b[0] = b[1] = b[2] = b[3] = 0xFF;
         return b;
       }()},
  };
  for (const Case& k : cases) {
    Write("none.dat", std::string(k.bytes.begin(), k.bytes.end()));
    for (const char* command : {"verify none.dat", "list none.dat", "plan none.dat --install-dir x"}) {
      SCOPED_TRACE(std::string(k.what) + ": " + command);
      Result r = Run(command);
      EXPECT_EQ(r.exit, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("offset 0: the entry count is 0 or less"), std::string::npos) << r.err;
    }
  }
}

TEST_F(PackTool, ProgramWithoutPayloadResourceIsRefused) {
  // The file starts with MZ like a Windows program, but the rest is zero. The offset of the PE
  // header, kept at 0x3C, therefore points back to the start, where no PE signature stands, so the
  // refusal comes before any resource could be looked up.
  std::string pe(0x200, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  Write("fake.exe", pe);
  Result r = Run("list fake.exe");
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("not a PE file"), std::string::npos) << r.err;
}

}  // namespace
