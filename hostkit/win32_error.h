// Windows error codes as one line of text for the user.
#pragma once

#include <string>

// The system's text for a Win32 error code, with its number, in UTF-8 like
// `subject`. Texts with inserts ("%1 is not a valid application") get
// `subject` in their place.
std::string Win32ErrorText(unsigned long code, const std::string& subject = "");

// Windows' UTF-16 text in a code page: CP_UTF8 for messages, CP_ACP for
// the ANSI functions.
std::string Narrow(const std::wstring& text, unsigned codePage);

// Fills the inserts of a system message fetched without its arguments:
// %1 to %99 (with an optional !format!) become `subject` ("the file" when
// empty), and the escapes %%, %., %!, %n, %r, %t, %b and %0 their meaning.
std::string FillInserts(const std::string& text, const std::string& subject);
