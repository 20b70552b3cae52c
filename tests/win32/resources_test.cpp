// The built setup program's resources, read back from the executable
// itself: every dialog template control by control against the wizard's
// tables, the language of every resource, icons, version and manifest.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "resource_ids.h"
#include "win32_test_util.h"

using testutil::Narrow;

namespace {

// What the tables say, in their own words.
constexpr DWORD kControl = WS_CHILD | WS_VISIBLE;
// Styles are compared with the template as whole DWORDs, so each constant spells out every bit,
// WS_CHILD and WS_VISIBLE included. BS_PUSHBUTTON is zero and adds nothing to the value.
constexpr DWORD kButton = kControl | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefault = kControl | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kCheck = kControl | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kText = kControl | WS_GROUP | SS_LEFT;
constexpr DWORD kIcon = kControl | SS_ICON;
constexpr DWORD kEdit = kControl | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// DS_SETFONT makes a template carry its font fields, which the dialog test reads without looking
// at the style first; a page lacking this bit would put the reader out of step. WS_VISIBLE is
// absent, so a page is created hidden.
constexpr DWORD kPage = WS_CHILD | DS_SETFONT | DS_FIXEDSYS | DS_CENTER;

// One expected control, its rectangle in dialog units. An id of -1 must be stored as the full
// 32-bit 0xFFFFFFFF.
struct Item {
  int id;
  std::wstring cls;
  std::wstring text;  // for an icon: "#<id>"
  short x, y, w, h;
  DWORD style, exStyle;
};

// Shared by all the pages, so a change here has to be made in each dialog template.
const Item kSeparator = {-1, L"Static", L"", 7, 161, 302, 1, kControl | SS_BLACKFRAME,
                         WS_EX_STATICEDGE | WS_EX_CLIENTEDGE};
Item Footer() {
  return {-1, L"Static", L"ondix.example", 7, 150, 302, 10, kText | SS_NOPREFIX | WS_DISABLED, 0};
}

// The order of the items matters: controls are matched to the template by position, and the tab
// order follows the same sequence.
struct Dialog {
  int id;
  short w, h;
  DWORD style;
  std::vector<Item> items;
};

// Builds the whole table anew on each call and returns it by value; a range-for over the result
// keeps it alive until the loop ends. The text "*legal" is a marker, not the expected wording: the
// dialog test checks that control by length and sentence count.
std::vector<Dialog> Expected() {
  const wchar_t* browseHint = L"单击\"浏览(B)...\"按钮你可以选择一个另外的";
  return {
      {IDD_WELCOME, 316, 186, kPage | DS_MODALFRAME | DS_SETFOREGROUND,
       {{-1, L"Static", L"#110", 14, 7, 21, 20, kIcon, 0},
        {-1, L"Static", L"安装程序向导准备安装软件到你的计算机中，点“下一步”进入安装...", 46, 11, 241, 19, kText, 0},
        {-1, L"Static", L"强烈建议退出其他应用程序.", 46, 39, 100, 8, kText, 0},
        {-1, L"Static", L"*legal", 46, 59, 241, 34, kText, 0},
        {1004, L"Button", L"下一步(&N)", 205, 165, 50, 14, kDefault, 0},
        {2, L"Button", L"取消(&C)", 259, 165, 50, 14, kButton, 0},
        kSeparator, Footer()}},
      {IDD_LICENCE, 316, 185, kPage | DS_MODALFRAME | DS_SYSMODAL,
       {{-1, L"Static", L"安装之前请仔细阅读安装协议:", 7, 7, 302, 13, kText, 0},
        {1001, L"RichEdit20W", L"", 7, 19, 302, 110,
         kControl | ES_MULTILINE | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0},
        {1010, L"Button", L"同意安装协议", 7, 135, 147, 14, kCheck, 0},
        {1003, L"Button", L"上一步(&P)", 147, 164, 50, 14, kButton, 0},
        {1004, L"Button", L"下一步(&N)", 205, 164, 50, 14, kDefault, 0},
        {2, L"Button", L"取消(&C)", 259, 164, 50, 14, kButton, 0},
        kSeparator, Footer()}},
      {IDD_FOLDER, 316, 185, kPage | DS_MODALFRAME,
       {{-1, L"Static", L"#107", 14, 7, 21, 20, kIcon, 0},
        {-1, L"Static", L"安装程序会安装软件到下列安装目录.", 46, 11, 132, 8, kText, 0},
        {-1, L"Static", std::wstring(browseHint) + L"安装目录.", 15, 34, 186, 8, kText, 0},
        {1011, L"Edit", L"", 18, 48, 219, 13, kEdit, 0},
        {3, L"Button", L"浏览(&B)...", 241, 47, 50, 14, kButton, 0},
        {1003, L"Button", L"上一步(&P)", 147, 164, 50, 14, kButton, 0},
        {1004, L"Button", L"下一步(&N)", 205, 164, 50, 14, kDefault, 0},
        {2, L"Button", L"取消(&C)", 259, 164, 50, 14, kButton, 0},
        kSeparator, Footer()}},
      {IDD_SHORTCUT, 316, 185, kPage | DS_SYSMODAL,
       {{-1, L"Static", L"#106", 14, 7, 21, 20, kIcon, 0},
        {-1, L"Static", L"安装程序会在开始菜单的下列文件夹设置程序启动的快捷方式.", 46, 11, 220, 8, kText, 0},
        {-1, L"Static", std::wstring(browseHint) + L"快捷方式目录.", 15, 34, 202, 8, kText, 0},
        {1011, L"Edit", L"", 18, 48, 219, 13, kEdit, 0},
        {3, L"Button", L"浏览(&B)...", 241, 47, 50, 14, kButton, 0},
        {1012, L"Button", L"创建桌面图标", 18, 75, 153, 13, kCheck, 0},
        {1003, L"Button", L"上一步(&P)", 147, 164, 50, 14, kButton, 0},
        {1006, L"Button", L"安装(&S)", 205, 164, 50, 14, kDefault, 0},
        {2, L"Button", L"取消(&C)", 259, 164, 50, 14, kButton, 0},
        kSeparator, Footer()}},
      {IDD_PROGRESS, 316, 185, kPage | DS_MODALFRAME,
       {{1007, L"Static", L"", 12, 27, 291, 15, kText, 0},
        {1008, L"msctls_progress32", L"", 12, 45, 291, 15, kControl | WS_BORDER | PBS_SMOOTH, 0},
        {2, L"Button", L"取消", 259, 164, 50, 14, kButton, 0},
        kSeparator, Footer()}},
      {IDD_FINISH, 316, 185, kPage | DS_MODALFRAME,
       {{-1, L"Static", L"安装程序在你的计算机上已经完成安装，你可以通过开始菜单的快捷方式或者桌面图标启动程序！", 25, 26, 266, 29, kText, 0},
        {1002, L"Button", L"立即启动程序", 25, 66, 153, 13, kCheck, 0},
        {1, L"Button", L"完成(&F)", 205, 164, 50, 14, kDefault, 0},
        kSeparator, Footer()}},
  };
}

// What the keyboard reaches on each page, from the tables the templates
// were just compared with: one default push button (the progress page has
// none), no access key twice, and the tab stops in reading order (a control
// wholly above another comes first; of two side by side, the left one).
TEST(DialogTables, OneDefaultButtonDistinctAccessKeysTabStopsInReadingOrder) {
  for (const Dialog& d : Expected()) {
    SCOPED_TRACE("dialog " + std::to_string(d.id));
    int defaults = 0;
    std::wstring keys;
    // These pointers lead into d.items, which stays unchanged while the page is examined.
    std::vector<const Item*> stops;
    for (const Item& x : d.items) {
      // Button types are numbers in the low bits, not flags, so the type is masked out and
      // compared whole. BS_AUTOCHECKBOX is 3 and BS_DEFPUSHBUTTON is 1: a plain bit test would
      // count every check box as a default button.
      if (x.cls == L"Button" && (x.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) ++defaults;
      size_t amp = x.text.find(L'&');
      // The length check passes over an ampersand that ends the text. Upper case makes &n and &N
      // the same key, as they are to the keyboard.
      if (amp != std::wstring::npos && amp + 1 < x.text.size()) {
        wchar_t key = towupper(x.text[amp + 1]);
        EXPECT_EQ(keys.find(key), std::wstring::npos) << "access key twice: " << Narrow(x.text);
        keys += key;
      }
      if (x.style & WS_TABSTOP) stops.push_back(&x);
    }
    EXPECT_EQ(defaults, d.id == IDD_PROGRESS ? 0 : 1);
    for (size_t i = 1; i < stops.size(); ++i) {
      const Item& a = *stops[i - 1];
      const Item& b = *stops[i];
      // On the folder page the edit field covers y 48 to 61 and the browse button 47 to 61.
      // Neither is above the other, but their rows overlap and 18 < 241, so the field rightly
      // comes first. Comparing y alone would reject that pair.
      bool above = a.y + a.h <= b.y;
      bool beside = a.y < b.y + b.h && b.y < a.y + a.h && a.x < b.x;
      EXPECT_TRUE(above || beside) << "control " << a.id << " before " << b.id;
    }
  }
}

// A reader of DLGTEMPLATEEX as the dialog manager reads it.
class TemplateReader {
 public:
  TemplateReader(const BYTE* p, DWORD size) : p_(p), end_(p + size) {}
  WORD Word() { return Take<WORD>(); }
  DWORD Dword() { return Take<DWORD>(); }
  short Short() { return static_cast<short>(Take<WORD>()); }
  BYTE Byte() { return Take<BYTE>(); }
  std::wstring String() {
    std::wstring s;
    // A read past the end yields 0 and clears ok_, so the loop ends on a template without a
    // terminator too.
    for (WORD c; (c = Word()) != 0 && ok_;) s += static_cast<wchar_t>(c);
    return s;
  }
  // A name or an ordinal (0xFFFF then the number, shown as "#n").
  std::wstring NameOrOrdinal() {
    // The first word decides the form: 0 is an empty name and takes no more than that word, 0xFFFF
    // announces an ordinal, and anything else is already the first character. The words FFFF 0080
    // become "#128".
    WORD first = Word();
    if (first == 0xFFFF) return L"#" + std::to_wstring(Word());
    std::wstring s;
    for (WORD c = first; c != 0 && ok_; c = Word()) s += static_cast<wchar_t>(c);
    return s;
  }
  // Each control starts on a multiple of four counted from the start of the template, so base must
  // be that start and not the current item. From offset 54 the cursor moves to 56.
  void AlignDword(const BYTE* base) {
    while ((p_ - base) % 4 != 0) ++p_;
  }
  void Skip(size_t n) { p_ += n; }
  // Two conditions, because AlignDword and Skip move the cursor without a check of their own; ok_
  // records only reads that came up short.
  bool ok() const { return ok_ && p_ <= end_; }

 private:
  // Copies the next value out and advances. When too few bytes are left it returns zero, leaves
  // the cursor where it is and marks the reader as failed for good. The remainder is compared as a
  // signed number, so a cursor already beyond the end counts as short too.
  template <typename T>
  T Take() {
    T v{};
    if (end_ - p_ < static_cast<ptrdiff_t>(sizeof(T))) {
      ok_ = false;
      return v;
    }
    // Copied rather than read through a cast pointer, since a field need not lie at an address
    // aligned for its type.
    memcpy(&v, p_, sizeof(T));
    p_ += sizeof(T);
    return v;
  }
  const BYTE* p_;
  const BYTE* end_;
  bool ok_ = true;
};

// Class names match without regard to case; the predefined ones may be
// stored as ordinals.
std::string ClassName(const std::wstring& raw) {
  if (raw == L"#128") return "BUTTON";
  if (raw == L"#129") return "EDIT";
  if (raw == L"#130") return "STATIC";
  std::string name = Narrow(raw);
  // toupper takes only values of unsigned char or EOF; a negative char passed directly would be
  // undefined behaviour.
  for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return name;
}

class SetupResources : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testutil::FromUnixPath(TAVIRO_SETUP_EXE);
    // Mapped as data only: the setup's entry point does not run and its imports are not loaded.
    module_ = LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }
  // Returns a pointer into the mapped module, valid until TearDown frees it, with nothing for the
  // caller to release. When the resource is not found the result is null and *size is left
  // untouched, so callers check the pointer first.
  const BYTE* Find(const wchar_t* type, int id, DWORD* size) {
    HRSRC r = FindResourceExW(module_, type, MAKEINTRESOURCEW(id), SETUP_RESOURCE_LANGUAGE);
    if (r == nullptr) return nullptr;
    *size = SizeofResource(module_, r);
    return static_cast<const BYTE*>(LockResource(LoadResource(module_, r)));
  }
  std::wstring path_;
  HMODULE module_ = nullptr;
};

// Walks the template field by field. Every read moves the cursor, so even the values that are not
// checked must be read, and in this order, or all later fields would be misread.
TEST_F(SetupResources, EveryDialogMatchesItsTable) {
  for (const Dialog& d : Expected()) {
    SCOPED_TRACE("dialog " + std::to_string(d.id));
    DWORD size = 0;
    const BYTE* base = Find(RT_DIALOG, d.id, &size);
    ASSERT_NE(base, nullptr);
    TemplateReader r(base, size);
    EXPECT_EQ(r.Word(), 1);       // dlgVer
    EXPECT_EQ(r.Word(), 0xFFFF);  // an extended template
    r.Dword();                    // help id
    EXPECT_EQ(r.Dword(), 0u) << "extended style";
    EXPECT_EQ(r.Dword(), d.style) << "style";
    // Kept until the header has been read, then asserted against the table, because the loop below
    // indexes the expected items and relies on both sides having the same number.
    WORD count = r.Word();
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), d.w);
    EXPECT_EQ(r.Short(), d.h);
    // An empty menu name or class is stored as a single zero word; an empty class selects the
    // system's own dialog class.
    EXPECT_EQ(r.NameOrOrdinal(), L"") << "no menu";
    EXPECT_EQ(r.NameOrOrdinal(), L"") << "the dialog class";
    EXPECT_EQ(r.String(), L"") << "no caption";
    EXPECT_EQ(r.Word(), 8) << "points";
    EXPECT_EQ(r.Word(), 0) << "weight";
    EXPECT_EQ(r.Byte(), 0) << "italic";
    EXPECT_EQ(r.Byte(), DEFAULT_CHARSET);
    EXPECT_EQ(r.String(), L"MS Shell Dlg");
    ASSERT_EQ(count, d.items.size());
    for (size_t i = 0; i < d.items.size(); ++i) {
      const Item& x = d.items[i];
      SCOPED_TRACE("control " + std::to_string(i + 1));
      r.AlignDword(base);
      r.Dword();  // help id
      EXPECT_EQ(r.Dword(), x.exStyle) << "extended style";
      EXPECT_EQ(r.Dword(), x.style) << "style";
      EXPECT_EQ(r.Short(), x.x);
      EXPECT_EQ(r.Short(), x.y);
      EXPECT_EQ(r.Short(), x.w);
      EXPECT_EQ(r.Short(), x.h);
      EXPECT_EQ(static_cast<int>(r.Dword()), x.id);
      // Both sides go through ClassName, so a stored ordinal #130 equals "Static" in the table.
      EXPECT_EQ(ClassName(r.NameOrOrdinal()), ClassName(x.cls));
      // Read before the branch so that the cursor advances in both cases. An icon control has the
      // ordinal of its icon here, which comes out as "#110" and compares directly with the table.
      std::wstring text = r.NameOrOrdinal();
      if (x.text == L"*legal") {
        // Two sentences, 50 characters: protected by law; copies prosecuted.
        EXPECT_EQ(text.size(), 50u) << Narrow(text);
        EXPECT_EQ(std::count(text.begin(), text.end(), L'。'), 2) << Narrow(text);
      } else {
        EXPECT_EQ(Narrow(text), Narrow(x.text));
      }
      // In an extended template this count leaves out the count word itself, so 0 means that
      // nothing follows.
      r.Skip(r.Word());  // creation data
    }
    EXPECT_TRUE(r.ok()) << "the template ends where its size says";
  }
}

// Innermost of three nested enumerations: types, then names, then languages. The last parameter
// carries the address of the result vector through all of them, and each resource is added as
// "type/name/language".
BOOL CALLBACK EachLanguage(HMODULE, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR seen) {
  auto* v = reinterpret_cast<std::vector<std::string>*>(seen);
  // A numeric type or name arrives as a small integer in the pointer itself; reading it as a
  // string would access an invalid address.
  std::string t = IS_INTRESOURCE(type) ? std::to_string(reinterpret_cast<uintptr_t>(type)) : Narrow(type);
  std::string n = IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<uintptr_t>(name)) : Narrow(name);
  v->push_back(t + "/" + n + "/" + std::to_string(language));
  return TRUE;
}
BOOL CALLBACK EachName(HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR seen) {
  EnumResourceLanguagesW(m, type, name, EachLanguage, seen);
  return TRUE;
}
BOOL CALLBACK EachType(HMODULE m, LPWSTR type, LONG_PTR seen) {
  EnumResourceNamesW(m, type, EachName, seen);
  return TRUE;
}

TEST_F(SetupResources, EveryResourceIsChinesePrc) {
  std::vector<std::string> all;
  EnumResourceTypesW(module_, EachType, reinterpret_cast<LONG_PTR>(&all));
  // Also keeps the loop below from passing on an empty list, should the enumeration find nothing.
  ASSERT_GE(all.size(), 6u + 3u + 2u);
  // The slash is kept in the comparison so that the whole number must match. 2052 is 0x0804:
  // primary language 4 plus sublanguage 2 shifted left by 10.
  for (const std::string& r : all) EXPECT_EQ(r.substr(r.rfind('/')), "/2052") << r;
  for (const char* wanted : {"DAT/114/2052", "DAT/115/2052", "RTF/113/2052", "24/1/2052",
                             "16/1/2052", "14/106/2052", "14/107/2052", "14/110/2052"})
    EXPECT_NE(std::find(all.begin(), all.end(), wanted), all.end()) << wanted;
}

// Every image of every group, as the group lists it: its size, its depth and
// whether it is stored as PNG (32 bpp from 32 px up, read by the loader
// since Vista).
struct IconImage {
  int size, depth;
  bool png;
  // The order used for sorting leaves png out, while equality includes it: a wrong format shows up
  // as a mismatch, not as a different order.
  bool operator<(const IconImage& o) const {
    return size != o.size ? size < o.size : depth < o.depth;
  }
  bool operator==(const IconImage& o) const {
    return size == o.size && depth == o.depth && png == o.png;
  }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IconImage. A failure then prints "32px/32/png" instead of raw bytes.
void PrintTo(const IconImage& i, std::ostream* os) {
  *os << i.size << "px/" << i.depth << (i.png ? "/png" : "/dib");
}

// Images are listed by size, then depth, because the test sorts what it finds that way before
// comparing.
struct IconGroupCase {
  int id;
  std::vector<IconImage> images;
};

const IconGroupCase kIconGroups[] = {
    {IDI_SETUP, {{16, 32, false}, {32, 4, false}, {32, 32, true}, {48, 32, true}, {64, 32, true},
                  {96, 32, true}}},
    {IDI_SHORTCUT, {{16, 32, false}, {24, 32, false}, {32, 32, true}, {48, 32, true}, {256, 32, true}}},
    {IDI_FOLDER, {{32, 32, true}, {48, 32, true}, {96, 32, true}}},
};

TEST_F(SetupResources, IconGroupsHoldTheirSizesDepthsAndFormats) {
  for (const IconGroupCase& c : kIconGroups) {
    SCOPED_TRACE(c.id);
    DWORD size = 0;
    const BYTE* group = Find(RT_GROUP_ICON, c.id, &size);
    ASSERT_NE(group, nullptr);
    // The group starts with three words, the count being the third. Entries of 14 bytes follow
    // from offset 6, so the third entry begins at 6 + 28 = 34; within an entry the width is at 0,
    // the depth at 6 and the RT_ICON id at 12.
    WORD count = *reinterpret_cast<const WORD*>(group + 4);
    std::vector<IconImage> images;
    for (WORD i = 0; i < count; ++i) {
      const BYTE* e = group + 6 + 14 * i;  // GRPICONDIRENTRY
      DWORD imageSize = 0;
      const BYTE* image = Find(RT_ICON, *reinterpret_cast<const WORD*>(e + 12), &imageSize);
      ASSERT_NE(image, nullptr) << "image " << i;
      // The signature comparison below reads eight bytes.
      ASSERT_GE(imageSize, 8u);
      // The width is a single byte, which cannot hold 256; that size is stored as 0.
      images.push_back({e[0] == 0 ? 256 : e[0], *reinterpret_cast<const WORD*>(e + 6),
                        memcmp(image, "\x89PNG\r\n\x1a\n", 8) == 0});
    }
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, c.images);
  }
}

// Each image loaded at its own size and drawn, on white and on black: a
// picture that fails to decode loads as nothing or draws nothing opaque.
TEST_F(SetupResources, EveryIconImageLoadsAndDraws) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The memory DC does not depend on the screen DC once created, so the latter is given back at
  // once.
  ReleaseDC(nullptr, screen);
  for (const IconGroupCase& c : kIconGroups) {
    for (const IconImage& image : c.images) {
      SCOPED_TRACE(testing::Message() << "icon " << c.id << ", " << image.size << " px");
      const int s = image.size;
      // Chosen by size alone: the 4-bit and 32-bit images of 32 px in IDI_SETUP lead to the same
      // request. Loaded without LR_SHARED, the icon belongs to the test, which destroys it below.
      HICON icon = static_cast<HICON>(
          LoadImageW(module_, MAKEINTRESOURCEW(c.id), IMAGE_ICON, s, s, LR_DEFAULTCOLOR));
      ASSERT_NE(icon, nullptr);
      ICONINFO info = {};
      ASSERT_TRUE(GetIconInfo(icon, &info));
      BITMAP bm = {};
      // A monochrome icon has no colour bitmap, so its mask supplies the width. GetIconInfo hands
      // out copies of both bitmaps, which must be deleted here for each icon.
      GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
      if (info.hbmColor) DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
      EXPECT_EQ(bm.bmWidth, s) << "a different image was picked";

      BITMAPINFO bi = {};
      bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      bi.bmiHeader.biWidth = s;
      bi.bmiHeader.biHeight = -s;  // top row first
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      std::vector<DWORD> drawn[2];
      for (int k = 0; k < 2; ++k) {
        void* bits = nullptr;
        HBITMAP target = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(target, nullptr);
        HGDIOBJ old = SelectObject(dc, target);
        memset(bits, k == 0 ? 0xFF : 0x00, static_cast<size_t>(s) * s * 4);
        EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon, s, s, 0, nullptr, DI_NORMAL));
        // GDI may batch drawing calls; without the flush the pixels read directly from memory
        // could predate the drawing.
        GdiFlush();
        const DWORD* px = static_cast<const DWORD*>(bits);
        // The pixel memory belongs to the bitmap and goes with it, so it is copied before the
        // deletion. The bitmap is first taken out of the DC, since one still selected cannot be
        // deleted.
        drawn[k].assign(px, px + s * s);
        SelectObject(dc, old);
        DeleteObject(target);
      }
      // Opaque pixels come out the same on both backgrounds; the drawings
      // here cover well over a third of their square.
      size_t opaque = 0;
      // The top byte is no colour and is masked off. An untouched pixel stays FFFFFF on white and
      // 000000 on black, so it does not count; at 48 px more than 768 of 2304 pixels have to
      // match.
      for (size_t i = 0; i < drawn[0].size(); ++i)
        if ((drawn[0][i] & 0xFFFFFF) == (drawn[1][i] & 0xFFFFFF)) ++opaque;
      EXPECT_GT(opaque, drawn[0].size() / 3);
      DestroyIcon(icon);
    }
  }
  DeleteDC(dc);
}

TEST_F(SetupResources, VersionAndManifestSayWhatTheProgramIs) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, info.data()));
  // The numbers are the CMake project's version.
  const std::string version = TAVIRO_PROJECT_VERSION;
  const std::string fileVersion = version + ".0";
  const std::string productVersion = version.substr(0, version.rfind('.'));
  for (auto [key, value] : {std::pair<const wchar_t*, const char*>{L"ProductName", "Taviro"},
                            {L"FileDescription", "Taviro安装程序"},
                            {L"LegalCopyright", "Copyright (C) ONDIX_soft"},
                            {L"FileVersion", fileVersion.c_str()},
                            {L"ProductVersion", productVersion.c_str()}}) {
    wchar_t* text = nullptr;
    UINT length = 0;
    // The block name is the language 0804 followed by the code page 04b0, which is 1200, Unicode.
    std::wstring query = std::wstring(L"\\StringFileInfo\\080404b0\\") + key;
    // The text returned points into info and is not a copy, so the buffer has to outlive its use.
    ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length))
        << Narrow(key);
    EXPECT_EQ(Narrow(text), value);
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedLength = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength));
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(sscanf(TAVIRO_PROJECT_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
  // Two 16-bit parts share each DWORD: 1.2.3 gives 0x00010002 here and 0x00030000 in the lower
  // half, whose last part is the zero appended to the file version.
  EXPECT_EQ(fixed->dwFileVersionMS, major << 16 | minor);
  EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);

  DWORD manifestSize = 0;
  const BYTE* manifest = Find(RT_MANIFEST, 1, &manifestSize);
  ASSERT_NE(manifest, nullptr);
  // Resource data carries no terminating zero, so the string is built from its size.
  std::string xml(reinterpret_cast<const char*>(manifest), manifestSize);
  // A plain text search, not an XML parse: the spelling and quotes must match exactly. "<dpiAware"
  // is left open so that the tag may carry attributes.
  for (const char* needed : {"requireAdministrator", "Microsoft.Windows.Common-Controls",
                             "version=\"6.0.0.0\"", "supportedOS", "<dpiAware",
                             ">true</dpiAware>"})
    EXPECT_NE(xml.find(needed), std::string::npos) << needed;
}

}  // namespace
