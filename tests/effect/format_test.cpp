// Pins, buffer requirements and format changes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "tests/support/fake_host.h"

namespace {

class Format : public EffectTest {};
VX_AT_EVERY_ALIGNMENT(Format);

TEST_P(Format, PinNamesGoByKind) {
  struct Case {
    int32_t index, kind;
    const char* name;  // null: buffer untouched
  } cases[] = {
      {0, PinInput, "VideoInput"},
      {3, PinInput, "VideoInput"},
      {0, PinOutput, "RGBOut"},
      {7, PinOutput, "RGBOut"},
      {0, 2, nullptr},
      {0, -1, nullptr},
      {1, 0x100, nullptr},
  };
  for (const Case& c : cases) {
    char buffer[24];
    std::memset(buffer, 0xAB, sizeof buffer);
    const uint32_t result =
        effect.Call(SlotGetPinName, {Word(c.index), Word(c.kind), Word(buffer)});
    EXPECT_NE(result & 0xFF, 0u) << "kind " << c.kind << " did not answer true";
    const size_t written = c.name ? std::strlen(c.name) + 1 : 0;
    if (c.name) {
      EXPECT_EQ(std::memcmp(buffer, c.name, written), 0) << "kind " << c.kind;
    }
    for (size_t i = written; i < sizeof buffer; ++i) {
      ASSERT_EQ(static_cast<uint8_t>(buffer[i]), 0xAB) << "kind " << c.kind << " byte " << i;
    }
  }
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{});
}

TEST_P(Format, BufferRequirementsForEachDirection) {
  host.SetAnswer(MessageBufferSize, 0x00123456);
  struct Case {
    int32_t direction;
    int32_t result;
  } cases[] = {{PinInput, PinInput}, {PinOutput, PinOutput}, {2, -1}, {-1, -1}, {INT32_MIN, -1}};
  for (const Case& c : cases) {
    host.Clear();
    uint8_t record[24];
    std::memset(record, 0xCD, sizeof record);
    const int32_t result = static_cast<int32_t>(
        effect.Call(SlotGetBufferRequirements, {0xDEAD, Word(c.direction), Word(record)}));
    EXPECT_EQ(result, c.result) << "direction " << c.direction;
    uint8_t expected[24];
    std::memset(expected, 0xCD, sizeof expected);
    if (c.result >= 0) {
      const int32_t alignment = 4096, size = 0x00123456;
      std::memcpy(expected + offsetof(BufferRequirements, alignment), &alignment, 4);
      expected[offsetof(BufferRequirements, flag)] = 1;
      std::memcpy(expected + offsetof(BufferRequirements, size), &size, 4);
      std::memcpy(expected + offsetof(BufferRequirements, sizeAgain), &size, 4);
      const auto messages = host.Messages();
      ASSERT_EQ(CodesOf(messages), std::vector<int32_t>{MessageBufferSize});
      EXPECT_EQ(messages[0].a, 0);
      EXPECT_EQ(messages[0].b, 2);
    } else {
      EXPECT_EQ(host.Codes(), std::vector<int32_t>{}) << "direction " << c.direction;
    }
    for (size_t i = 0; i < sizeof record; ++i) {
      EXPECT_EQ(record[i], expected[i]) << "direction " << c.direction << " byte " << i;
    }
  }
}

StreamFormat MakeFormat(int32_t width, int32_t height) {
  StreamFormat format;
  for (int32_t i = 0; i < 9; ++i) format.words[i] = 0x1000 + i;
  format.words[1] = width;
  format.words[2] = height;
  return format;
}

uint32_t CallFormatChanged(const Effect& effect, int32_t a, int32_t b, const StreamFormat& f) {
  std::vector<uint32_t> args{Word(a), Word(b)};
  for (int32_t w : f.words) args.push_back(Word(w));
  return effect.Call(SlotFormatChanged, args);
}

TEST_P(Format, FormatChangeLogsThenPassesTheRecordOn) {
  struct Case {
    int32_t width, height;
    const char* text;
  } cases[] = {
      {640, 480, "Cambiato Frame di Ingresso: 640 x 480"},
      {INT_MIN, -1, "Cambiato Frame di Ingresso: -2147483648 x -1"},
      {0, INT_MIN, "Cambiato Frame di Ingresso: 0 x -2147483648"},
  };
  for (const Case& c : cases) {
    host.Clear();
    const StreamFormat format = MakeFormat(c.width, c.height);
    EXPECT_EQ(CallFormatChanged(effect, 0, 0, format), 0u);
    const auto messages = host.Messages();
    ASSERT_EQ(CodesOf(messages), (std::vector<int32_t>{MessageLog, MessageFormat}))
        << Describe(CodesOf(messages));
    EXPECT_EQ(messages[0].a, 0);
    std::vector<uint8_t> text(280, 0);
    std::memcpy(text.data(), c.text, std::strlen(c.text));
    EXPECT_EQ(messages[0].data, text) << "log buffer for " << c.text;
    EXPECT_EQ(messages[1].a, 0);
    ASSERT_EQ(messages[1].data.size(), sizeof format);
    EXPECT_EQ(std::memcmp(messages[1].data.data(), &format, sizeof format), 0)
        << "the record was not passed on unchanged";
  }
}

TEST_P(Format, FormatChangeWithNonZeroWordsIsSilent) {
  for (auto [a, b] : {std::pair{0, 1}, {1, 0}, {-1, -1}}) {
    EXPECT_EQ(CallFormatChanged(effect, a, b, MakeFormat(640, 480)), 0u) << a << ", " << b;
  }
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{});
}

}  // namespace
