// Records exchanged with the 32-bit host, byte for byte as the host lays them
// out. Pointers in them are the host's 32-bit addresses.
#pragma once

#include <cstddef>
#include <cstdint>

// One frame of a pin. The effect reads only data, width, height and
// bytesPerPixel; the other words are the host's.
struct FrameDescriptor {
  uint8_t* data;
  int32_t hostWords1to6[6];
  int32_t width;
  int32_t height;
  int32_t hostWord9;
  int32_t bytesPerPixel;
};

// Filled by GetBufferRequirements; bytes 0-3 and 9-11 stay the host's.
struct BufferRequirements {
  uint8_t hostBytes0to3[4];
  int32_t alignment;  // 4096
  uint8_t flag;       // 1
  uint8_t hostBytes9to11[3];
  int32_t size;       // the host's answer to message 11
  int32_t sizeAgain;  // the same answer again
};

// A stream format, passed by value to FormatChanged; words 1 and 2 are the
// frame's width and height, the rest is passed on untouched.
struct StreamFormat {
  int32_t words[9];
};

constexpr size_t kHostTextSize = 280;  // every text field the host exchanges

struct ParameterChoice {
  char label[kHostTextSize];
  const int32_t* value;  // into the effect object, valid for its life
  uint8_t unwritten[4];
};

struct ParameterChoiceList {
  int32_t hostWord0;  // 2
  int32_t hostWord1;  // 16
  int32_t count;      // 3
  ParameterChoice* choices;
};

struct ParameterDescriptor {
  char name[kHostTextSize];
  uint8_t hostByte;  // 1
  uint8_t zero[3];
  int32_t hostWord284;  // 4
  int32_t hostWord288;  // 4
  int32_t hostWord292;  // 1
  ParameterChoiceList* choiceList;
};

static_assert(sizeof(void*) == 4, "host records hold 32-bit pointers");

static_assert(offsetof(FrameDescriptor, data) == 0);
static_assert(offsetof(FrameDescriptor, width) == 28);
static_assert(offsetof(FrameDescriptor, height) == 32);
static_assert(offsetof(FrameDescriptor, bytesPerPixel) == 40);

static_assert(sizeof(BufferRequirements) == 20);
static_assert(offsetof(BufferRequirements, alignment) == 4);
static_assert(offsetof(BufferRequirements, flag) == 8);
static_assert(offsetof(BufferRequirements, size) == 12);
static_assert(offsetof(BufferRequirements, sizeAgain) == 16);

static_assert(sizeof(StreamFormat) == 36);

static_assert(sizeof(ParameterChoice) == 288);
static_assert(offsetof(ParameterChoice, value) == 280);
static_assert(sizeof(ParameterChoiceList) == 16);
static_assert(offsetof(ParameterChoiceList, count) == 8);
static_assert(offsetof(ParameterChoiceList, choices) == 12);
static_assert(sizeof(ParameterDescriptor) == 300);
static_assert(offsetof(ParameterDescriptor, hostByte) == 280);
static_assert(offsetof(ParameterDescriptor, hostWord284) == 284);
static_assert(offsetof(ParameterDescriptor, hostWord288) == 288);
static_assert(offsetof(ParameterDescriptor, hostWord292) == 292);
static_assert(offsetof(ParameterDescriptor, choiceList) == 296);
