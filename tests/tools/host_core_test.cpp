// The host's own parsing: BMP headers from untrusted files, frame geometry,
// the command line, state files and system error texts. The plug-in is not involved.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/vexelhost/bmp.h"
#include "tools/vexelhost/frames.h"
#if defined(_WIN32)
#include "hostkit/win32_error.h"
#endif
#include "tools/vexelhost/options.h"
#include "tools/vexelhost/state_file.h"
#include "tools/vexelhost/utf16.h"

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

FrameGeometry Geometry(int32_t w, int32_t h) {
  FrameGeometry g;
  std::string problem;
  EXPECT_TRUE(MakeGeometry(w, h, &g, &problem)) << problem;
  return g;
}

TEST(FrameGeometryTest, RowsArePaddedToFourBytes) {
  struct Case {
    int32_t width;
    size_t step;
  } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {321, 964}, {640, 1920}};
  for (const Case& c : cases) {
    const FrameGeometry g = Geometry(c.width, 3);
    EXPECT_EQ(g.step, c.step) << "width " << c.width;
    EXPECT_EQ(g.packedRow, size_t(c.width) * 3) << "width " << c.width;
    EXPECT_EQ(g.bytes, c.step * 3) << "width " << c.width;
  }
}

TEST(FrameGeometryTest, RefusesEmptyNegativeAndOversizedFrames) {
  struct Case {
    int64_t width, height;
    const char* expected;
  } cases[] = {
      {0, 10, "must be positive"},
      {10, 0, "must be positive"},
      {-1, 10, "must be positive"},
      {10, -2147483648LL, "must be positive"},
      {2147483647, 2147483647, "more than the limit"},
      {2147483648LL, 1, "more than the limit"},
      {16384, 16384, "more than the limit"},  // 768 MiB
  };
  for (const Case& c : cases) {
    FrameGeometry g;
    std::string problem;
    EXPECT_FALSE(MakeGeometry(c.width, c.height, &g, &problem)) << c.width << "x" << c.height;
    EXPECT_NE(problem.find(c.expected), std::string::npos)
        << c.width << "x" << c.height << ": expected '" << c.expected << "', got '" << problem
        << "'";
  }
}

TEST(FrameGeometryTest, CompactRowsPacksPaddedRowsInPlace) {
  for (int32_t width : {1, 2, 3, 5, 7}) {
    const FrameGeometry g = Geometry(width, 4);
    std::vector<uint8_t> frame(g.bytes, 0xEE);  // 0xEE: padding, never to be kept
    std::vector<uint8_t> packed;
    for (size_t row = 0; row < 4; ++row) {
      for (size_t i = 0; i < g.packedRow; ++i) {
        const auto v = static_cast<uint8_t>(row * 50 + i + 1);
        frame[row * g.step + i] = v;
        packed.push_back(v);
      }
    }
    CompactRows(g, frame.data());
    frame.resize(packed.size());
    EXPECT_EQ(frame, packed) << "width " << width;
  }
}

// A file of the given header fields followed by `dataBytes` of pixels.
struct Bmp {
  int32_t width = 5;
  int32_t height = 3;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint16_t planes = 1;
  uint32_t infoSize = 40;
  uint32_t dataOffset = 54;
  char signature[2] = {'B', 'M'};

  std::vector<uint8_t> Head() const {
    std::vector<uint8_t> b(kBmpHeadBytes, 0);
    b[0] = static_cast<uint8_t>(signature[0]);
    b[1] = static_cast<uint8_t>(signature[1]);
    Put32(b, 10, dataOffset);
    Put32(b, 14, infoSize);
    Put32(b, 18, static_cast<uint32_t>(width));
    Put32(b, 22, static_cast<uint32_t>(height));
    Put16(b, 26, planes);
    Put16(b, 28, bits);
    Put32(b, 30, compression);
    return b;
  }
};

// The default file with some header fields changed.
Bmp Edited(void (*edit)(Bmp&)) {
  Bmp b;
  edit(b);
  return b;
}

TEST(BmpHeadTest, AcceptsBothRowOrdersAndLargerHeaders) {
  struct Case {
    const char* name;
    Bmp bmp;
    bool topDown;
  } cases[] = {
      {"bottom-up", Bmp{}, false},
      {"top-down", Edited([](Bmp& b) { b.height = -3; }), true},
      {"V5 header, gap before pixels", Edited([](Bmp& b) {
         b.infoSize = 124;
         b.dataOffset = 200;
       }),
       false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> head = c.bmp.Head();
    BmpLayout layout;
    std::string problem;
    ASSERT_TRUE(ParseBmpHead(head.data(), head.size(), c.bmp.dataOffset + 48, &layout, &problem))
        << c.name << ": " << problem;
    EXPECT_EQ(layout.topDown, c.topDown) << c.name;
    EXPECT_EQ(layout.dataOffset, c.bmp.dataOffset) << c.name;
    EXPECT_EQ(layout.geometry.width, 5) << c.name;
    EXPECT_EQ(layout.geometry.height, 3) << c.name;
    EXPECT_EQ(layout.geometry.step, 16u) << c.name;
  }
}

TEST(BmpHeadTest, RefusesWhatItCannotReadWithTheReason) {
  struct Case {
    const char* name;
    Bmp bmp;
    uint64_t fileLength;  // 0: exactly what the header needs
    size_t headLength;    // 0: the whole head
    const char* expected;
  } cases[] = {
      {"no signature", Edited([](Bmp& b) { b.signature[0] = 'P'; }), 0, 0, "not a BMP file"},
      {"file shorter than the headers", Bmp{}, 30, 30,
       "the BMP headers need 54 bytes, the file has 30"},
      {"core header", Edited([](Bmp& b) { b.infoSize = 12; }), 0, 0, "info header of 12 bytes"},
      {"32 bits", Edited([](Bmp& b) { b.bits = 32; }), 0, 0, "not a 24-bit BMP: 32 bits per pixel"},
      {"8 bits", Edited([](Bmp& b) { b.bits = 8; }), 0, 0, "8 bits per pixel"},
      {"RLE8", Edited([](Bmp& b) { b.compression = 1; }), 0, 0, "compressed BMP: method 1 (RLE8)"},
      {"bit fields", Edited([](Bmp& b) { b.compression = 3; }), 0, 0, "method 3 (bit fields)"},
      {"two planes", Edited([](Bmp& b) { b.planes = 2; }), 0, 0, "2 planes"},
      {"zero width", Edited([](Bmp& b) { b.width = 0; }), 0, 0, "must be positive"},
      {"negative width", Edited([](Bmp& b) { b.width = -5; }), 0, 0, "must be positive"},
      {"zero height", Edited([](Bmp& b) { b.height = 0; }), 0, 0, "must be positive"},
      {"most negative height", Edited([](Bmp& b) { b.height = INT32_MIN; }), 0, 0,
       "more than the limit"},
      {"huge frame", Edited([](Bmp& b) {
         b.width = INT32_MAX;
         b.height = INT32_MAX;
       }),
       0, 0, "more than the limit"},
      {"offset inside the headers", Edited([](Bmp& b) { b.dataOffset = 40; }), 0, 0,
       "offset 40 lies inside the headers (54 bytes)"},
      {"offset past a V5 header's start", Edited([](Bmp& b) {
         b.infoSize = 124;
         b.dataOffset = 54;
       }),
       0, 0, "lies inside the headers (138 bytes)"},
      {"pixels cut short", Bmp{}, 54 + 47, 0,
       "5x3 pixels need 48 bytes at offset 54, the file has 101 bytes"},
      {"offset beyond the end", Edited([](Bmp& b) { b.dataOffset = 0xFFFFFFF0u; }), 1000, 0,
       "truncated"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> head = c.bmp.Head();
    const uint64_t length = c.fileLength != 0 ? c.fileLength : 54 + 48;
    const size_t headLength = c.headLength != 0 ? c.headLength : head.size();
    BmpLayout layout;
    std::string problem;
    EXPECT_FALSE(ParseBmpHead(head.data(), headLength, length, &layout, &problem)) << c.name;
    EXPECT_NE(problem.find(c.expected), std::string::npos)
        << c.name << ": expected '" << c.expected << "', got '" << problem << "'";
  }
}

TEST(BmpHeadTest, WrittenHeadReadsBackAsTheSameFrame) {
  for (bool topDown : {false, true}) {
    for (int32_t width : {1, 2, 3, 4, 37}) {
      const FrameGeometry g = Geometry(width, 7);
      const std::vector<uint8_t> head = MakeBmpHead(g, topDown);
      BmpLayout layout;
      std::string problem;
      ASSERT_TRUE(ParseBmpHead(head.data(), head.size(), head.size() + g.bytes, &layout, &problem))
          << "width " << width << ": " << problem;
      EXPECT_EQ(layout.topDown, topDown) << "width " << width;
      EXPECT_EQ(layout.dataOffset, kBmpHeadBytes) << "width " << width;
      EXPECT_EQ(layout.geometry.width, width);
      EXPECT_EQ(layout.geometry.height, 7);
      // The file size field covers the headers and every padded row.
      const uint32_t fileSize = uint32_t(head[2]) | uint32_t(head[3]) << 8 |
                                uint32_t(head[4]) << 16 | uint32_t(head[5]) << 24;
      EXPECT_EQ(fileSize, kBmpHeadBytes + g.bytes) << "width " << width;
    }
  }
}

// The command line as Windows hands it over, shown in failures as UTF-8.
std::string Line(const std::vector<std::u16string>& args) {
  std::string line;
  for (const std::u16string& a : args) line += (line.empty() ? "" : " ") + Utf8(a);
  return line;
}

TEST(OptionsTest, AcceptsTheDocumentedForms) {
  struct Case {
    std::vector<std::u16string> args;
    Options expected;
  };
  auto make = [](auto edit) {
    Options o;
    o.input = u"in.bmp";
    o.output = u"out.bmp";
    edit(o);
    return o;
  };
  const Case cases[] = {
      {{u"in.bmp", u"out.bmp"}, make([](Options&) {})},
      {{u"--channel", u"Green", u"in.bmp", u"out.bmp"},
       make([](Options& o) { o.channels = {"Green"}; })},
      {{u"--channel=blue", u"--trace", u"in.bmp", u"out.bmp"}, make([](Options& o) {
         o.channels = {"blue"};
         o.trace = true;
       })},
      {{u"--plugin", u"x.dll", u"--state", u"s.bin", u"--dialog", u"in.bmp", u"out.bmp"},
       make([](Options& o) {
         o.plugin = u"x.dll";
         o.state = u"s.bin";
         o.dialog = true;
       })},
      {{u"--size", u"640x360", u"-", u"-"}, make([](Options& o) {
         o.raw = true;
         o.width = 640;
         o.height = 360;
         o.input = u"-";
         o.output = u"-";
       })},
      {{u"--", u"-odd.bmp", u"out.bmp"}, make([](Options& o) { o.input = u"-odd.bmp"; })},
      // Names in any script, and units that pair with nothing, stay as given.
      {{u"--plugin=日本.dll", u"--state", u"Ελ.bin", u"ǒut.bmp", u"ｏｕｔ.bmp"},
       make([](Options& o) {
         o.plugin = u"日本.dll";
         o.state = u"Ελ.bin";
         o.input = u"ǒut.bmp";
         o.output = u"ｏｕｔ.bmp";
       })},
      {{std::u16string(u"a\xD800.bmp"), u"𝔘.bmp"}, make([](Options& o) {
         o.input = std::u16string(u"a\xD800.bmp");
         o.output = u"𝔘.bmp";
       })},
      // Repeated: every value kept for the plug-in to judge, or the last one.
      {{u"--channel", u"red", u"--channel=blue", u"--size", u"5x5", u"--size=7x3", u"--plugin",
        u"a.dll", u"--plugin", u"b.dll", u"--state", u"a.bin", u"--state=b.bin", u"in.bmp",
        u"out.bmp"},
       make([](Options& o) {
         o.channels = {"red", "blue"};
         o.raw = true;
         o.width = 7;
         o.height = 3;
         o.plugin = u"b.dll";
         o.state = u"b.bin";
       })},
  };
  for (const Case& c : cases) {
    Options o;
    std::string problem;
    const std::string line = Line(c.args);
    ASSERT_TRUE(ParseOptions(c.args, &o, &problem)) << line << ": " << problem;
    EXPECT_TRUE(o.input == c.expected.input) << line << ": input " << Utf8(o.input);
    EXPECT_TRUE(o.output == c.expected.output) << line << ": output " << Utf8(o.output);
    EXPECT_EQ(o.channels, c.expected.channels) << line;
    EXPECT_TRUE(o.plugin == c.expected.plugin) << line << ": plugin " << Utf8(o.plugin);
    EXPECT_TRUE(o.state == c.expected.state) << line << ": state " << Utf8(o.state);
    EXPECT_EQ(o.raw, c.expected.raw) << line;
    EXPECT_EQ(o.width, c.expected.width) << line;
    EXPECT_EQ(o.height, c.expected.height) << line;
    EXPECT_EQ(o.trace, c.expected.trace) << line;
    EXPECT_EQ(o.dialog, c.expected.dialog) << line;
    EXPECT_TRUE(o == c.expected) << line << ": a field not shown above differs";
  }
}

TEST(OptionsTest, RefusesMistakesWithTheReasonWhereverTheyStand) {
  struct Case {
    std::vector<std::u16string> args;
    const char* expected;  // the whole reason
  } cases[] = {
      {{u"--colour", u"red", u"a", u"b"}, "unknown option '--colour'"},
      {{u"-c", u"a", u"b"}, "unknown option '-c'"},
      {{u"--ｓize=5x5", u"-", u"-"}, "unknown option '--ｓize'"},
      {{u"a"}, "expected INPUT and OUTPUT"},
      {{u"a", u"b", u"c"}, "too many operands: expected INPUT and OUTPUT"},
      {{u"a", u"b", u"--channel"}, "option '--channel' needs a value"},
      {{u"--channel=", u"a", u"b"}, "option '--channel' needs a non-empty value"},
      {{u"--trace=1", u"a", u"b"}, "option '--trace' takes no value"},
      {{u"--size", u"640", u"-", u"-"}, "--size '640': expected WIDTHxHEIGHT, e.g. 640x360"},
      {{u"--size", u"640x-3", u"-", u"-"}, "--size '640x-3': expected WIDTHxHEIGHT, e.g. 640x360"},
      {{u"--size", u"12345678901x2", u"-", u"-"},
       "--size '12345678901x2': expected WIDTHxHEIGHT, e.g. 640x360"},
      {{u"--size", u"0x360", u"-", u"-"},
       "--size 0x360: width and height must be positive, got 0x360"},
      {{u"--size", u"-", u"-"}, "--size '-': expected WIDTHxHEIGHT, e.g. 640x360"},
      {{u"-", u"out.bmp"}, "'-' reads or writes raw bgr24 frames and needs --size WxH"},
      {{u"in.bmp", u"-"}, "'-' reads or writes raw bgr24 frames and needs --size WxH"},
      // Only ASCII digits and letters count: the fullwidth forms, which the
      // ANSI code page maps to them, and look-alikes from other scripts do not.
      {{u"--size", u"５x5", u"-", u"-"}, "--size '５x5': expected WIDTHxHEIGHT, e.g. 640x360"},
      {{u"--size=5ｘ5", u"-", u"-"}, "--size '5ｘ5': expected WIDTHxHEIGHT, e.g. 640x360"},
      {{u"--size", u"٥x5", u"-", u"-"}, "--size '٥x5': expected WIDTHxHEIGHT, e.g. 640x360"},
      {{u"--channel", u"ｒｅｄ", u"a", u"b"},
       "--channel 'ｒｅｄ': a channel name is ASCII letters, e.g. green"},
      {{u"--channel=rеd", u"a", u"b"},  // a Cyrillic e
       "--channel 'rеd': a channel name is ASCII letters, e.g. green"},
      // A bad value before or after a good one is still refused.
      {{u"--size", u"５x5", u"--size", u"5x5", u"-", u"-"},
       "--size '５x5': expected WIDTHxHEIGHT, e.g. 640x360"},
      {{u"--size", u"5x5", u"--size", u"0x5", u"-", u"-"},
       "--size 0x5: width and height must be positive, got 0x5"},
      {{u"--channel", u"red", u"--channel", u"ｒed", u"a", u"b"},
       "--channel 'ｒed': a channel name is ASCII letters, e.g. green"},
  };
  for (const Case& c : cases) {
    Options o;
    std::string problem;
    const std::string line = Line(c.args);
    EXPECT_FALSE(ParseOptions(c.args, &o, &problem)) << line;
    EXPECT_EQ(problem, c.expected) << line;
  }
}

// Up to 512 MiB a frame: at width 1 a row takes 4 bytes, at height 1 the
// row rounds 3 x width up to a multiple of 4. Numbers past 2^31 are refused
// before any product, which would otherwise wrap.
TEST(OptionsTest, SizeLimitsInEachDimension) {
  struct Case {
    const char16_t* size;
    const char* refusal;  // null: accepted
  } cases[] = {
      {u"178956970x1", nullptr},
      {u"178956971x1",
       "--size 178956971x1: a frame of 178956971x1 pixels needs 536870916 bytes, more than the "
       "limit of 536870912"},
      {u"1x134217728", nullptr},
      {u"1x134217729",
       "--size 1x134217729: a frame of 1x134217729 pixels needs 536870916 bytes, more than the "
       "limit of 536870912"},
      {u"2147483647x1",
       "--size 2147483647x1: a frame of 2147483647x1 pixels needs 6442450944 bytes, more than "
       "the limit of 536870912"},
      {u"2147483649x1",
       "--size 2147483649x1: a frame of 2147483649x1 pixels is more than the limit of 536870912 "
       "bytes"},
      {u"1x2147483649",
       "--size 1x2147483649: a frame of 1x2147483649 pixels is more than the limit of 536870912 "
       "bytes"},
      {u"9999999999x9999999999",
       "--size 9999999999x9999999999: a frame of 9999999999x9999999999 pixels is more than the "
       "limit of 536870912 bytes"},
      {u"0000000007x0000000005", nullptr},
  };
  for (const Case& c : cases) {
    const std::vector<std::u16string> args = {u"--size", c.size, u"-", u"-"};
    Options o;
    std::string problem;
    const bool ok = ParseOptions(args, &o, &problem);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(ok) << Line(args) << ": " << problem;
    } else {
      EXPECT_FALSE(ok) << Line(args) << ": accepted as " << o.width << "x" << o.height;
      EXPECT_EQ(problem, c.refusal) << Line(args);
    }
  }
}

TEST(OptionsTest, ChannelNamesMatchInAnyLetterCase) {
  EXPECT_TRUE(SameName("GREEN", "Green"));
  EXPECT_TRUE(SameName("blue", "Blue"));
  EXPECT_FALSE(SameName("Gree", "Green"));
  EXPECT_FALSE(SameName("Greens", "Green"));
}

TEST(Utf16Test, ShownAsUtf8WithLoneSurrogatesReplaced) {
  struct Case {
    std::u16string text;
    const char* utf8;
  } cases[] = {
      {u"plain.bmp", "plain.bmp"},
      {u"Zo\u00EB", "Zo\xC3\xAB"},
      {u"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {u"\U0001D518", "\xF0\x9D\x94\x98"},
      {std::u16string(u"a\xD835z"), "a\xEF\xBF\xBDz"},  // a high half alone
      {std::u16string(u"\xDD18"), "\xEF\xBF\xBD"},      // a low half alone
      {std::u16string(u"\xD835"), "\xEF\xBF\xBD"},      // a high half at the end
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(c.text), c.utf8) << c.utf8;
  std::string ascii = "unchanged";
  EXPECT_FALSE(AsAscii(u"r\u00E9d", &ascii));
  EXPECT_EQ(ascii, "unchanged");
  EXPECT_TRUE(AsAscii(u"red", &ascii));
  EXPECT_EQ(ascii, "red");
}

TEST(StateTest, AcceptsTheThreeChannelsOnly) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t channel;       // when accepted
    const char* expected;  // when refused
  } cases[] = {
      {{0, 0, 0, 0}, 0, nullptr},
      {{1, 0, 0, 0}, 1, nullptr},
      {{2, 0, 0, 0}, 2, nullptr},
      {{3, 0, 0, 0}, 0, "it holds 3, not a channel (0 red, 1 green, 2 blue)"},
      {{7, 0, 0, 0}, 0, "it holds 7, not a channel"},
      {{0, 0, 0, 1}, 0, "it holds 16777216, not a channel"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0, "it holds -1, not a channel"},
      {{0, 0, 0, 0x80}, 0, "it holds -2147483648, not a channel"},
      {{}, 0, "expected 4 bytes, found 0"},
      {{2, 0, 0}, 0, "expected 4 bytes, found 3"},
      {{2, 0, 0, 0, 0}, 0, "expected 4 bytes, found more"},
  };
  for (const Case& c : cases) {
    int32_t channel = -99;
    std::string problem;
    const bool ok = ParseState(c.bytes.data(), c.bytes.size(), &channel, &problem);
    std::string name;
    for (uint8_t b : c.bytes) name += std::to_string(b) + " ";
    if (c.expected == nullptr) {
      EXPECT_TRUE(ok) << name << ": " << problem;
      EXPECT_EQ(channel, c.channel) << name;
    } else {
      EXPECT_FALSE(ok) << name << ": accepted as " << channel;
      EXPECT_NE(problem.find(c.expected), std::string::npos)
          << name << ": expected '" << c.expected << "', got '" << problem << "'";
    }
  }
}

// Win32's own texts: the Windows tree only.
#if defined(_WIN32)
TEST(ErrorTextTest, InsertsGetTheSubject) {
  struct Case {
    const char* text;
    const char* subject;
    const char* expected;
  } cases[] = {
      {"Bad EXE format for %1.", "fake.dll", "Bad EXE format for fake.dll."},
      {"%1 is not a valid Win32 application.", "x.dll", "x.dll is not a valid Win32 application."},
      {"Cannot open %1!s! for %2", "f", "Cannot open f for f"},
      {"Insert %12 here", "f", "Insert f here"},
      {"No subject: %1", "", "No subject: the file"},
      {"100%% sure%.", "f", "100% sure."},
      {"Line%nbreak%ttab", "f", "Line break tab"},
      {"Stop here%0 not this", "f", "Stop here"},
      {"Odd %q and a trailing %", "f", "Odd %q and a trailing %"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FillInserts(c.text, c.subject), c.expected) << c.text;
  }
}

TEST(ErrorTextTest, SystemTextsCarryNoInsertsAndTheirNumber) {
  // 193: a file that is no program; its text has an insert on Windows and Wine.
  for (unsigned long code : {2ul, 5ul, 193ul, 112ul}) {
    const std::string text = Win32ErrorText(code, "thing.dll");
    EXPECT_EQ(text.find('%'), std::string::npos) << code << ": " << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << code << ": " << text;
    const std::string number = " (error " + std::to_string(code) + ")";
    ASSERT_GE(text.size(), number.size()) << text;
    EXPECT_EQ(text.substr(text.size() - number.size()), number) << text;
  }
  EXPECT_NE(Win32ErrorText(193, "thing.dll").find("thing.dll"), std::string::npos)
      << Win32ErrorText(193, "thing.dll");
}
#endif

}  // namespace
