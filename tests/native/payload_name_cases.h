// One table of payload names: what the container check refuses and why,
// and the plain names that must still pass. Read by the reader's tests (run
// natively and under the sanitizers) and written out as fuzzing seeds.
#pragma once

#include <string>

#include "payload_format.h"

struct PayloadNameCase {
  std::u16string FileName;
  std::u16string SubFolder;
  PayloadNameFault Expected;  // kNameOk: the entry is well-formed
  const char* Field;          // the field refused, for a fault
};

inline const PayloadNameCase kPayloadNameCases[] = {
    // Plain names still pass.
    {u"Quelmar.exe", u"", kNameOk, nullptr},
    {u"QmCore.dll", u"bin", kNameOk, nullptr},
    {u"note.txt", u"Tmp\\deep\\x", kNameOk, nullptr},
    {u"说明 文件.txt", u"程序 文件\\数据", kNameOk, nullptr},
    {u"a.b.c", u"v2.0\\x.y", kNameOk, nullptr},
    {u".hidden", u".config", kNameOk, nullptr},
    {u"CONSOLE.txt", u"NULL\\COM10\\LPT0\\COM", kNameOk, nullptr},  // devices only by their names
    {u"nu l", u"aux1", kNameOk, nullptr},
    {u"$x~!@#%^&()[]{}',;=+", u"a-b_c", kNameOk, nullptr},
    {std::u16string(199, u'n'), std::u16string(254, u's'), kNameOk, nullptr},
    // Out of the folder.
    {u"..\\..\\evil.txt", u"", kNameSeparator, "FileName"},
    {u"C:\\evil.txt", u"", kNameColon, "FileName"},
    {u"\\\\?\\C:\\evil.txt", u"", kNameSeparator, "FileName"},
    {u"a/b.txt", u"", kNameSeparator, "FileName"},
    {u"x.txt", u"..\\..\\..\\windows", kNameDotLevel, "SubFolder"},
    {u"x.txt", u"bin\\..\\..", kNameDotLevel, "SubFolder"},
    {u"x.txt", u".", kNameDotLevel, "SubFolder"},
    {u"..", u"", kNameDotLevel, "FileName"},
    {u".", u"", kNameDotLevel, "FileName"},
    {u"x.txt", u"C:\\x", kNameColon, "SubFolder"},
    {u"x.txt", u"\\windows", kNameEmptyLevel, "SubFolder"},
    {u"x.txt", u"\\\\server\\share", kNameEmptyLevel, "SubFolder"},
    {u"x.txt", u"bin\\", kNameEmptyLevel, "SubFolder"},
    {u"x.txt", u"bin\\\\x", kNameEmptyLevel, "SubFolder"},
    {u"x.txt", u"bin/x", kNameSeparator, "SubFolder"},
    {u"x.txt", u"/etc", kNameSeparator, "SubFolder"},
    // Streams and characters no name may hold.
    {u"a:b.txt", u"", kNameColon, "FileName"},
    {u"a.txt:$DATA", u"", kNameColon, "FileName"},
    {u"x.txt", u"bin:s", kNameColon, "SubFolder"},
    {u"a<b", u"", kNameForbiddenUnit, "FileName"},
    {u"a>b", u"", kNameForbiddenUnit, "FileName"},
    {u"a\"b", u"", kNameForbiddenUnit, "FileName"},
    {u"a|b", u"", kNameForbiddenUnit, "FileName"},
    {u"a?b", u"", kNameForbiddenUnit, "FileName"},
    {u"a*b", u"", kNameForbiddenUnit, "FileName"},
    {u"a\tb", u"", kNameForbiddenUnit, "FileName"},
    {u"a\x1f", u"", kNameForbiddenUnit, "FileName"},
    {u"x.txt", u"bin\\a\nb", kNameForbiddenUnit, "SubFolder"},
    // Devices, with or without an extension, in any case.
    {u"CON", u"", kNameDevice, "FileName"},
    {u"nul.txt", u"", kNameDevice, "FileName"},
    {u"Aux.tar.gz", u"", kNameDevice, "FileName"},
    {u"prn", u"", kNameDevice, "FileName"},
    {u"COM1", u"", kNameDevice, "FileName"},
    {u"com9.log", u"", kNameDevice, "FileName"},
    {u"LPT1", u"", kNameDevice, "FileName"},
    {u"lpt9.x", u"", kNameDevice, "FileName"},
    {u"NUL .txt", u"", kNameDevice, "FileName"},
    {u"conout$", u"", kNameDevice, "FileName"},
    {u"CONIN$.log", u"", kNameDevice, "FileName"},
    {u"x.txt", u"conin$", kNameDevice, "SubFolder"},
    {u"x.txt", u"bin\\CON", kNameDevice, "SubFolder"},
    {u"x.txt", u"nul.d\\bin", kNameDevice, "SubFolder"},
    // A dot or space at the end, which the file system drops.
    {u"a.txt.", u"", kNameEndsInDotOrSpace, "FileName"},
    {u"a.txt ", u"", kNameEndsInDotOrSpace, "FileName"},
    {u"...", u"", kNameEndsInDotOrSpace, "FileName"},
    {u"x.txt", u"Apps ", kNameEndsInDotOrSpace, "SubFolder"},
    {u"x.txt", u"bin.\\x", kNameEndsInDotOrSpace, "SubFolder"},
    // A file needs a name.
    {u"", u"bin", kNameEmpty, "FileName"},
};
