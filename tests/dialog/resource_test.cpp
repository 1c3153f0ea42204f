// The resources as they came out of the resource compiler, read back from
// the built DLL: the dialog template byte by byte, and the version.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/dialog_world.h"
#include "version/vx_version.h"

namespace {

// Reads a little-endian resource; past the end it yields zeros and says so.
class Reader {
 public:
  Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  size_t offset() const { return at_; }
  bool overrun() const { return overrun_; }
  uint8_t Byte() { return static_cast<uint8_t>(Take(1)); }
  uint16_t Word16() { return static_cast<uint16_t>(Take(2)); }
  uint32_t Dword() { return Take(4); }
  int16_t Short() { return static_cast<int16_t>(Word16()); }
  void AlignDword() { at_ = (at_ + 3) & ~size_t{3}; }
  // A zero-terminated UTF-16 text; anything past ASCII shows as '?'.
  std::string Text() {
    std::string text;
    for (uint16_t c = Word16(); c != 0 && !overrun_; c = Word16()) {
      text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
  }
  // sz_Or_Ord: 0xFFFF then an ordinal, else a text (none and empty are both
  // a lone zero).
  std::string NameOrOrdinal() {
    const uint16_t first = Word16();
    if (first == 0xFFFF) return "#" + std::to_string(Word16());
    at_ -= 2;
    return Text();
  }

 private:
  uint32_t Take(size_t n) {
    if (at_ + n > size_) {
      overrun_ = true;
      at_ += n;
      return 0;
    }
    uint32_t value = 0;
    for (size_t i = 0; i < n; ++i) value |= static_cast<uint32_t>(bytes_[at_ + i]) << (8 * i);
    at_ += n;
    return value;
  }
  const uint8_t* bytes_;
  size_t size_;
  size_t at_ = 0;
  bool overrun_ = false;
};

// The template names its controls' classes by the predefined atoms, as
// resource compilers write them.
std::string ClassName(const std::string& raw) {
  if (raw == "#128") return "button";
  if (raw == "#130") return "static";
  return "class name \"" + raw + "\" instead of an atom";
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) {
  reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
  return TRUE;
}

class Resources : public ::testing::Test {
 protected:
  PluginLibrary plugin;
};

TEST_F(Resources, DialogTemplateIsOnlyInTheItalianSlot) {
  std::vector<WORD> languages;
  EnumResourceLanguagesA(plugin.module(), MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(IDD_SETTINGS),
                         CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
  EXPECT_EQ(languages, std::vector<WORD>{kItalianItaly}) << "languages of dialog 101";
}

TEST_F(Resources, DialogTemplateFieldByField) {
  HRSRC found = FindResourceExA(plugin.module(), MAKEINTRESOURCEA(5),
                                MAKEINTRESOURCEA(IDD_SETTINGS), kItalianItaly);
  ASSERT_NE(found, nullptr) << "no dialog 101 in language 1040";
  const auto* bytes =
      static_cast<const uint8_t*>(LockResource(LoadResource(plugin.module(), found)));
  ASSERT_NE(bytes, nullptr);
  Reader r(bytes, SizeofResource(plugin.module(), found));

  struct {
    const char* name;
    uint32_t value, expected;
  } words[] = {
      {"dlgVer", r.Word16(), 1}, {"signature", r.Word16(), 0xFFFF}, {"helpID", r.Dword(), 0},
      {"exStyle", r.Dword(), 0}, {"style", r.Dword(), 0x80C800C8},  {"cDlgItems", r.Word16(), 5},
  };
  for (const auto& w : words) {
    EXPECT_EQ(w.value, w.expected) << w.name << std::hex << " 0x" << w.value;
  }
  const int16_t x = r.Short(), y = r.Short(), cx = r.Short(), cy = r.Short();
  EXPECT_EQ((std::vector<int16_t>{x, y, cx, cy}), (std::vector<int16_t>{0, 0, 89, 74}))
      << "x, y, cx, cy";
  EXPECT_EQ(r.NameOrOrdinal(), "") << "menu";
  EXPECT_EQ(r.NameOrOrdinal(), "") << "window class";
  EXPECT_EQ(r.Text(), "Dialog") << "title";
  EXPECT_EQ(r.Word16(), 8) << "pointsize";
  EXPECT_EQ(r.Word16(), 400) << "weight";
  EXPECT_EQ(r.Byte(), 0) << "italic";
  EXPECT_EQ(r.Byte(), 1) << "charset";
  EXPECT_EQ(r.Text(), "MS Shell Dlg") << "typeface";
  ASSERT_FALSE(r.overrun()) << "the header runs past the resource";

  struct Item {
    int32_t id;
    std::string className;
    uint32_t style;
    int16_t x, y, cx, cy;
    std::string title;
  };
  const Item expected[] = {
      {-1, "button", 0x50000007, 7, 3, 75, 64, "Channel Selection"},
      {IDC_RED_CHANNEL, "button", 0x50000009, 16, 19, 59, 10, "Red Channel"},
      {IDC_GREEN_CHANNEL, "button", 0x50000009, 16, 34, 59, 10, "Green Channel"},
      {IDC_BLUE_CHANNEL, "button", 0x50000009, 16, 49, 59, 10, "Blue Channel"},
      {IDC_PROCESSING_LABEL, "static", 0x40020000, 8, 64, 79, 8, ""},
  };
  for (const Item& e : expected) {
    const std::string what = "control " + std::to_string(e.id);
    r.AlignDword();
    EXPECT_EQ(r.Dword(), 0u) << what << " helpID";
    EXPECT_EQ(r.Dword(), 0u) << what << " exStyle";
    const uint32_t style = r.Dword();
    EXPECT_EQ(style, e.style) << what << std::hex << " style 0x" << style << ", expected 0x"
                              << e.style;
    const int16_t ix = r.Short(), iy = r.Short(), icx = r.Short(), icy = r.Short();
    EXPECT_EQ((std::vector<int16_t>{ix, iy, icx, icy}),
              (std::vector<int16_t>{e.x, e.y, e.cx, e.cy}))
        << what << " x, y, cx, cy";
    EXPECT_EQ(static_cast<int32_t>(r.Dword()), e.id) << "id of the " << e.title << " control";
    EXPECT_EQ(ClassName(r.NameOrOrdinal()), e.className) << what << " class";
    EXPECT_EQ(r.NameOrOrdinal(), e.title) << what << " title";
    EXPECT_EQ(r.Word16(), 0) << what << " creation data size";
    ASSERT_FALSE(r.overrun()) << what << " runs past the resource";
  }
  EXPECT_EQ(r.offset(), static_cast<size_t>(SizeofResource(plugin.module(), found)))
      << "bytes follow the last control";
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

TEST_F(Resources, VersionInformation) {
  const std::wstring path = PluginLibrary::Path();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_NE(size, 0u) << "no version resource, error " << GetLastError();
  std::vector<uint8_t> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof *fixed);
  EXPECT_EQ(Hex(fixed->dwSignature), Hex(0xFEEF04BD));
  // Two 16-bit numbers a word, high one first: VX_VERSION's four.
  const uint32_t high = (VX_VERSION_MAJOR << 16) | VX_VERSION_MINOR;
  const uint32_t low = (VX_VERSION_PATCH << 16) | VX_VERSION_TWEAK;
  EXPECT_EQ(Hex(fixed->dwFileVersionMS), Hex(high)) << "file version of " << VX_VERSION;
  EXPECT_EQ(Hex(fixed->dwFileVersionLS), Hex(low)) << "file version of " << VX_VERSION;
  EXPECT_EQ(Hex(fixed->dwProductVersionMS), Hex(high)) << "product version of " << VX_VERSION;
  EXPECT_EQ(Hex(fixed->dwProductVersionLS), Hex(low)) << "product version of " << VX_VERSION;
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  // The strings live under the first translation the resource lists.
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  ASSERT_GE(length, 4u);
  char block[64];
  std::snprintf(block, sizeof block, "\\StringFileInfo\\%04x%04x\\", translation[0],
                translation[1]);

  struct {
    const char* name;
    const char* value;  // null: any non-empty text
  } strings[] = {
      {"ProductName", "Vexelchroma"}, {"OriginalFilename", "Vexelchroma.dll"},
      {"FileVersion", VX_VERSION},    {"ProductVersion", VX_VERSION},
      {"FileDescription", nullptr},
  };
  for (const auto& s : strings) {
    char* value = nullptr;
    const std::string key = block + std::string(s.name);
    ASSERT_TRUE(VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
        << "no " << key;
    const std::string text(value, strnlen(value, length));
    if (s.value) {
      EXPECT_EQ(text, s.value) << key;
    } else {
      EXPECT_FALSE(text.empty()) << key << " is empty";
    }
  }
}

}  // namespace
