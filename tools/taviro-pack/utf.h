// UTF-8 on the command line and in files, UTF-16 in the container.
#pragma once

#include <string>

// False for text that is not valid UTF-8 (the result is then undefined).
bool Utf8ToUtf16(const std::string& in, std::u16string* out);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& in);
