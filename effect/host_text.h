// HostLog's formatter. The C99 printf family would bring 20 KB of the
// runtime into the plug-in for one log line, so this one does the
// conversions the effect's texts use, with the C library's results.
#pragma once

#include <cstdarg>
#include <cstddef>

constexpr int kHostTextFieldLimit = 4096;

// Conversions d, i, u, x, X, c, s and %%; flags '-' (all) and '0' (integers);
// a decimal width and precision; the length 'l' on the integer conversions.
// A null string prints "(null)".
//
// Writes at most size - 1 characters and a terminating zero (nothing when
// size is 0) and returns the length of the whole text, as vsnprintf does.
// Returns -1, with a text cut short in the buffer, for anything else
// (floating point, '*', '#', '+', ' ', n, p, o, other lengths) and for a
// width or precision over kHostTextFieldLimit: HostLog then sends nothing.
// tests/release/check_log_formats.py holds every HostLog format in the
// sources to this set; keep the two alike.
int FormatHostText(char* buffer, std::size_t size, const char* format, va_list args);
