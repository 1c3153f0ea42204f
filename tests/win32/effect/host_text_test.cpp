// HostLog's own formatter against the C library's printf, which HostLog
// used before: the same text and length for every conversion it does, and
// a refusal (nothing sent) for every one it does not.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "effect/host_text.h"
#include "fake_host.h"
#include "plugin/plug_in.h"

namespace {

struct Formatted {
  int length;
  std::string text;
};

Formatted Ours(std::size_t size, const char* format, ...) {
  std::string buffer(size + 1, '\x7f');  // one guard byte past the size
  va_list args;
  va_start(args, format);
  const int length = FormatHostText(&buffer[0], size, format, args);
  va_end(args);
  EXPECT_EQ(buffer[size], '\x7f') << "wrote past the size for \"" << format << "\"";
  return {length, buffer.substr(0, buffer.find('\0'))};
}

// The format is data here, as in a table.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

template <typename... Args>
void ExpectAsPrintf(const char* format, Args... args) {
  for (std::size_t size : {std::size_t{280}, std::size_t{4}, std::size_t{1}}) {
    std::string theirs(size, '\0');
    const int length = std::snprintf(&theirs[0], size, format, args...);
    theirs.resize(theirs.find('\0'));
    const Formatted ours = Ours(size, format, args...);
    EXPECT_EQ(ours.length, length) << "\"" << format << "\", size " << size;
    EXPECT_EQ(ours.text, theirs) << "\"" << format << "\", size " << size;
  }
}

TEST(HostText, IntegersAsPrintf) {
  for (int v : {0, 1, -1, 7, -42, 640, 100000, INT_MAX, INT_MIN}) {
    for (const char* f : {"%d", "%i", "%5d", "%-5d|", "%05d", "%-05d|", "%.3d", "%8.3d", "%-8.3d|",
                          "%08.3d", "%.0d", "%3.0d|", "%012d", "%.12d"}) {
      ExpectAsPrintf(f, v);
    }
    ExpectAsPrintf("%ld", static_cast<long>(v));
  }
  for (unsigned v : {0u, 1u, 9u, 10u, 0xBEEFu, 0x80000000u, UINT_MAX}) {
    for (const char* f : {"%u", "%x", "%X", "%08x", "%-8X|", "%.5x", "%10.6u", "%.0x", "%06.0x"}) {
      ExpectAsPrintf(f, v);
    }
    ExpectAsPrintf("%lu %lx", static_cast<unsigned long>(v), static_cast<unsigned long>(v));
  }
}

TEST(HostText, TextAsPrintf) {
  for (const char* s : {"", "a", "abc", "VideoInput", "Vexelchroma"}) {
    for (const char* f : {"%s", "[%5s]", "[%-5s]", "%.2s", "[%8.3s]", "%.0s", "%.20s"}) {
      ExpectAsPrintf(f, s);
    }
  }
  ExpectAsPrintf("%s", static_cast<const char*>(nullptr));
  ExpectAsPrintf("%c%c%c", 'a', 'B', '~');
  ExpectAsPrintf("[%3c][%-3c]", 'x', 'y');
  ExpectAsPrintf("100%% of %d%%", 3);
  ExpectAsPrintf("plain text");
  ExpectAsPrintf("");
  ExpectAsPrintf("Cambiato Frame di Ingresso: %d x %d", 640, 480);
  ExpectAsPrintf("Cambiato Frame di Ingresso: %d x %d", INT_MIN, INT_MIN);
}

TEST(HostText, CountsTheWholeTextWhateverTheSize) {
  const std::string long_text(1000, 'y');
  ExpectAsPrintf("%s", long_text.c_str());
  ExpectAsPrintf("%300d|%-300s|", 5, "z");
  char untouched = 'k';
  va_list none{};
  EXPECT_EQ(FormatHostText(&untouched, 0, "abc", none), 3);
  EXPECT_EQ(untouched, 'k');
}

TEST(HostText, RefusesWhatItCannotFormat) {
  // The C library prints these; formatted here they would come out wrong or
  // read the wrong arguments, so they are refused and HostLog sends nothing.
  // clang-format off
  const char* const refused[] = {
      "%f", "%.1f", "%e", "%g", "%a", "%E", "%G", "%lf",     // floating point
      "%p", "%n", "%o", "%q", "%", "abc %",                  // other conversions
      "%*d", "%.*s", "%#x", "%+d", "% d", "%05s", "%03c", "%.2c", "%5%",  // fields, flags
      "%lld", "%hd", "%hhd", "%zu", "%jd", "%ls", "%lc",     // other lengths
      "%4097d", "%.4097s", "%99999999999d",                  // fields too wide
      "ok %d then %f",
  };
  // clang-format on
  for (const char* f : refused) {
    EXPECT_EQ(Ours(280, f, 1, 2, 3).length, -1) << "\"" << f << "\"";
  }
  EXPECT_EQ(Ours(280, "%4096d", 1).length, 4096) << "the largest width allowed";
}

class HostLogRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    effect = new PlugIn(reinterpret_cast<HostCallback>(&FakeHost::Callback), 0, nullptr);
    host.Adopt(effect);
  }
  void TearDown() override { effect->Destroy(1); }
  FakeHost host;
  PlugIn* effect = nullptr;
};

TEST_F(HostLogRefusal, SendsNothingAndReturnsOne) {
  // Valid for the C library, so the compiler's format check lets them by.
  EXPECT_EQ(effect->HostLog("%.1f fps", 29.97), 1);
  EXPECT_EQ(effect->HostLog("at %p", static_cast<void*>(effect)), 1);
  EXPECT_EQ(effect->HostLog("%lld frames", 5LL), 1);
  EXPECT_EQ(effect->HostLog("%+d", 5), 1);
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{});
  EXPECT_EQ(effect->HostLog("%d%%", 5), 2) << "and what it can do still goes";
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{MessageLog});
}

}  // namespace
