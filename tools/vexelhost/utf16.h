// Text from Windows' wide command line: UTF-16 code units, kept as they came
// for file names (which may hold any unit, a lone surrogate included) and
// turned into UTF-8 only to be shown.
#pragma once

#include <string>

// UTF-8 of the text; a unit that is half of no surrogate pair shows as U+FFFD.
std::string Utf8(const std::u16string& text);

// The text as bytes when every unit is ASCII (below U+0080); false otherwise.
bool AsAscii(const std::u16string& text, std::string* ascii);

#if defined(_WIN32)
// Windows' own wide strings hold the same 16-bit units.
inline std::wstring Wide(const std::u16string& text) {
  return std::wstring(text.begin(), text.end());
}
inline std::u16string Units(const std::wstring& text) {
  return std::u16string(text.begin(), text.end());
}
#endif
