#include "host_text.h"

#include <climits>
#include <cstdint>

namespace {

// Counts every character and keeps those that fit, with room for the zero.
class Output {
 public:
  Output(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}
  void Put(char c) {
    if (length_ + 1 < size_) buffer_[length_] = c;
    ++length_;
  }
  void Repeat(char c, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Put(c);
  }
  void Finish() {
    if (size_ != 0) buffer_[length_ < size_ ? length_ : size_ - 1] = '\0';
  }
  int Length() const { return length_ > INT_MAX ? INT_MAX : static_cast<int>(length_); }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t length_ = 0;
};

struct Conversion {
  bool left = false;
  bool zero = false;
  int width = 0;
  int precision = -1;  // none given
};

// A decimal field of at most kHostTextFieldLimit; false when it is larger.
bool ReadNumber(const char*& p, int& value) {
  value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    if (value > kHostTextFieldLimit) return false;
  }
  return true;
}

void Pad(Output& out, const Conversion& conv, std::size_t length, char fill = ' ') {
  const std::size_t width = static_cast<std::size_t>(conv.width);
  if (width > length) out.Repeat(fill, width - length);
}

void PutString(Output& out, const Conversion& conv, const char* text) {
  if (text == nullptr) text = "(null)";
  std::size_t length = 0;
  while ((conv.precision < 0 || length < static_cast<std::size_t>(conv.precision)) &&
         text[length] != '\0') {
    ++length;
  }
  if (!conv.left) Pad(out, conv, length);
  for (std::size_t i = 0; i < length; ++i) out.Put(text[i]);
  if (conv.left) Pad(out, conv, length);
}

void PutChar(Output& out, const Conversion& conv, char c) {
  if (!conv.left) Pad(out, conv, 1);
  out.Put(c);
  if (conv.left) Pad(out, conv, 1);
}

void PutInteger(Output& out, const Conversion& conv, uint32_t magnitude, bool negative,
                unsigned base, const char* digitChars) {
  char digits[10];  // 4294967295 has 10 decimal digits, 8 hexadecimal
  std::size_t count = 0;
  // Precision 0 prints no digit for the value 0.
  while (magnitude != 0 || (count == 0 && conv.precision != 0)) {
    digits[count++] = digitChars[magnitude % base];
    magnitude /= base;
  }
  const std::size_t precision = conv.precision < 0 ? 0 : static_cast<std::size_t>(conv.precision);
  const std::size_t zeros = precision > count ? precision - count : 0;
  const std::size_t length = (negative ? 1 : 0) + zeros + count;
  // '0' pads after the sign, and only when no precision is given.
  const bool zeroPad = conv.zero && !conv.left && conv.precision < 0;
  if (!conv.left && !zeroPad) Pad(out, conv, length);
  if (negative) out.Put('-');
  if (zeroPad) Pad(out, conv, length, '0');
  out.Repeat('0', zeros);
  while (count != 0) out.Put(digits[--count]);
  if (conv.left) Pad(out, conv, length);
}

// False at the first conversion outside the set.
bool Format(Output& out, const char* format, va_list args) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    ++p;
    Conversion conv;
    for (;; ++p) {
      if (*p == '-') {
        conv.left = true;
      } else if (*p == '0') {
        conv.zero = true;
      } else {
        break;
      }
    }
    if (!ReadNumber(p, conv.width)) return false;
    if (*p == '.') {
      ++p;
      if (!ReadNumber(p, conv.precision)) return false;
    }
    const bool longInteger = *p == 'l';
    if (longInteger) ++p;  // long is 32 bits here, as int
    switch (*p) {
      case 'd':
      case 'i': {
        const int32_t value =
            longInteger ? static_cast<int32_t>(va_arg(args, long)) : va_arg(args, int32_t);
        const uint32_t magnitude =
            value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        PutInteger(out, conv, magnitude, value < 0, 10, kLower);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const uint32_t value = longInteger ? static_cast<uint32_t>(va_arg(args, unsigned long))
                                           : va_arg(args, uint32_t);
        const unsigned base = *p == 'u' ? 10 : 16;
        PutInteger(out, conv, value, false, base, *p == 'X' ? kUpper : kLower);
        break;
      }
      case 'c':
        if (longInteger || conv.zero || conv.precision >= 0) return false;
        PutChar(out, conv, static_cast<char>(va_arg(args, int)));
        break;
      case 's':
        if (longInteger || conv.zero) return false;
        PutString(out, conv, va_arg(args, const char*));
        break;
      case '%':
        if (longInteger || conv.left || conv.zero || conv.width != 0 || conv.precision >= 0) {
          return false;
        }
        out.Put('%');
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

int FormatHostText(char* buffer, std::size_t size, const char* format, va_list args) {
  Output out(buffer, size);
  const bool supported = Format(out, format, args);
  out.Finish();
  return supported ? out.Length() : -1;
}
