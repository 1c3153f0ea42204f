#include "tests/sequence/slot_models.h"

#include <cstdio>
#include <cstring>

#include "hostapi/host_records.h"
#include "tests/sequence/process_frames.h"

namespace {

Codes Then(Codes first, const Codes& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

std::vector<uint32_t> AnyWords(Random& random, size_t count) {
  std::vector<uint32_t> words;
  for (size_t i = 0; i < count; ++i) words.push_back(static_cast<uint32_t>(random.AnyWord()));
  return words;
}

void GetName(Operation& op) {
  uint8_t buffer[16];
  std::memset(buffer, 0xA5, sizeof buffer);
  op.Call({Word(buffer)});
  uint8_t expected[16];
  std::memset(expected, 0xA5, sizeof expected);
  std::memcpy(expected, "Vexelchroma", 12);
  if (std::memcmp(buffer, expected, sizeof buffer) != 0) op.Fail("wrong bytes in the buffer");
}

void Process(Operation& op) {
  ProcessFrames frames(op.random());
  op.frame.what += " of " + frames.what();
  FrameDescriptor* inputs[1] = {frames.input()};
  FrameDescriptor* outputs[1] = {frames.output()};
  const uint32_t result =
      op.Call({Word(inputs), Word(outputs), static_cast<uint32_t>(op.random().AnyWord())});
  if (result != 1) op.Fail("returned " + std::to_string(result));
  const std::vector<int32_t> channels =
      op.live.shared ? std::vector<int32_t>{0, 1, 2} : std::vector<int32_t>{op.live.channel};
  if (std::string p = frames.Problem(channels); !p.empty()) op.Fail(p);
}

void GetPinName(Operation& op) {
  Random& random = op.random();
  const int32_t index = random.OneIn(2) ? random.Between(0, 1) : random.AnyWord();
  const int32_t kind = random.OneIn(4) ? random.AnyWord() : random.Between(0, 1);
  char buffer[32];
  std::memset(buffer, 0x5A, sizeof buffer);
  char expected[32];
  std::memcpy(expected, buffer, sizeof buffer);
  if (kind == PinInput) std::memcpy(expected, "VideoInput", 11);
  if (kind == PinOutput) std::memcpy(expected, "RGBOut", 7);
  op.frame.what += " (" + std::to_string(index) + ", " + std::to_string(kind) + ")";
  const uint32_t result = op.Call({Word(index), Word(kind), Word(buffer)});
  if ((result & 0xFF) != 1) op.Fail("returned " + std::to_string(result & 0xFF) + ", expected 1");
  if (std::memcmp(buffer, expected, sizeof buffer) != 0) op.Fail("wrong bytes in the buffer");
}

// Sends `message` and returns the host's answer; the forwarding slots take
// two words and pass none of them on.
template <int32_t message, size_t words>
void Signal(Operation& op) {
  op.frame.allowed = {{message}};
  const uint32_t word = static_cast<uint32_t>(op.random().AnyWord());
  const uint32_t result =
      op.Call(words == 0 ? std::vector<uint32_t>{} : std::vector<uint32_t>{word, word ^ 0x55u});
  const auto answer = static_cast<uint32_t>(op.run.Answer(message));
  if (result != answer) {
    op.Fail("returned " + std::to_string(result) + ", the host answered " + std::to_string(answer));
  }
}

void SetParameter(Operation& op) {
  Random& random = op.random();
  const int32_t id = random.OneIn(5) ? random.AnyWord() : kChannelParameterId;
  int32_t value = random.OneIn(4) ? random.AnyWord() : random.Between(0, 2);
  // Another id must not read the value: it gets an address no one may touch.
  const void* at = id == kChannelParameterId ? static_cast<const void*>(&value) : op.run.NoAccess();
  if (id == kChannelParameterId) {
    ExpectChange(op.frame, op.live, value, static_cast<uint32_t>(value) <= 2, {});
  }
  op.frame.what += " (" + std::to_string(id) + ", " + std::to_string(value) + ")";
  op.Call({Word(id), Word(at), static_cast<uint32_t>(random.AnyWord())});
}

void GetParameter(Operation& op) {
  Random& random = op.random();
  const int32_t id = random.OneIn(4) ? random.AnyWord() : kChannelParameterId;
  int32_t out = 0x5A5A5A5A;
  const void* at = id == kChannelParameterId ? static_cast<const void*>(&out) : op.run.NoAccess();
  op.frame.what += " (" + std::to_string(id) + ")";
  const uint32_t result = op.Call({Word(id), Word(at)});
  if (result != 0) op.Fail("returned " + std::to_string(result));
  const bool right = op.live.shared ? out >= 0 && out <= 2 : out == op.live.channel;
  if (id == kChannelParameterId && !right) {
    op.Fail("gave the channel " + std::to_string(out) + ", expected " +
            (op.live.shared ? "0, 1 or 2" : std::to_string(op.live.channel)));
  }
}

void GetBufferRequirements(Operation& op) {
  Random& random = op.random();
  const int32_t direction = random.OneIn(4) ? random.AnyWord() : random.Between(0, 1);
  const bool known = direction == PinInput || direction == PinOutput;
  BufferRequirements record;
  std::memset(&record, 0xA5, sizeof record);
  BufferRequirements expected = record;
  expected.alignment = 4096;
  expected.flag = 1;
  expected.size = expected.sizeAgain = op.run.Answer(MessageBufferSize);
  if (known) op.frame.allowed = {{MessageBufferSize}};
  const void* at = known ? static_cast<const void*>(&record) : op.run.NoAccess();
  op.frame.what += " (" + std::to_string(direction) + ")";
  const auto result = static_cast<int32_t>(
      op.Call({static_cast<uint32_t>(random.AnyWord()), Word(direction), Word(at)}));
  if (result != (known ? direction : -1)) op.Fail("returned " + std::to_string(result));
  if (known && std::memcmp(&record, &expected, sizeof record) != 0) op.Fail("wrong record");
}

void GetWindow(Operation& op) {
  if (op.Call({}) != Word(op.live.window)) op.Fail("returned another window than its dialog");
}

// A reserved slot that takes `words` words; the ones that answer give
// `result`.
template <size_t words>
void Reserved(Operation& op) {
  op.Call(AnyWords(op.random(), words));
}
template <size_t words, uint32_t result>
void ReservedAnswering(Operation& op) {
  const uint32_t got = op.Call(AnyWords(op.random(), words));
  if (got != result) op.Fail("returned " + std::to_string(got));
}

void SaveState(Operation& op) {
  op.frame.allowed = {{MessageSaveState}};
  CallFrame& frame = op.frame;
  Run& run = op.run;
  frame.payload = [&run, &frame](int32_t, int32_t, int32_t b) {
    const int32_t saved = *At<const int32_t>(b);
    const Live* now = run.Find(frame.object);
    const bool right =
        now == nullptr || now->shared ? saved >= 0 && saved <= 2 : saved == now->channel;
    if (!right) Fail(frame.what + " saved the channel " + std::to_string(saved));
  };
  op.Call({});
}

// The change that follows is decided once the host's handler of 14 returns.
void LoadState(Operation& op) {
  Random& random = op.random();
  op.frame.allowed = {{MessageLoadState}};
  if (!random.OneIn(4)) {
    op.frame.restore = random.OneIn(4) ? random.AnyWord() : random.Between(0, 2);
    op.frame.what += " of " + std::to_string(*op.frame.restore);
  } else {
    op.frame.what += " of nothing";
  }
  op.Call({});
}

void FormatChanged(Operation& op) {
  Random& random = op.random();
  const int32_t a = random.OneIn(3) ? random.AnyWord() : 0;
  const int32_t b = random.OneIn(3) ? random.AnyWord() : 0;
  StreamFormat format;
  for (int32_t& word : format.words) word = random.AnyWord();
  if (!random.OneIn(3)) {
    format.words[1] = random.Between(1, 4096);
    format.words[2] = random.Between(1, 4096);
  }
  std::vector<uint32_t> args = {Word(a), Word(b)};
  for (int32_t word : format.words) args.push_back(Word(word));
  if (a == 0 && b == 0) {
    op.frame.allowed = {{MessageLog, MessageFormat}};
    char line[kHostTextSize] = {};
    std::snprintf(line, sizeof line, "Cambiato Frame di Ingresso: %d x %d", format.words[1],
                  format.words[2]);
    CallFrame& frame = op.frame;
    frame.payload = [line = std::string(line, sizeof line), format, &frame](int32_t code, int32_t,
                                                                            int32_t at) {
      if (code == MessageLog && std::memcmp(At<const char>(at), line.data(), line.size()) != 0) {
        Fail(frame.what + ": the log line is not \"" + line.c_str() + "\" and zeros");
      }
      if (code == MessageFormat &&
          std::memcmp(At<const StreamFormat>(at), &format, sizeof format) != 0) {
        Fail(frame.what + ": message 26 carried another format");
      }
    };
  }
  op.frame.what += " (" + std::to_string(a) + ", " + std::to_string(b) + ")";
  const uint32_t result = op.Call(args);
  if (result != 0) op.Fail("returned " + std::to_string(result));
}

// The records of message 27 as the host reads them, the choices' values
// pointing into the object.
void CheckRegistration(const CallFrame& frame, int32_t b) {
  const auto* d = At<const ParameterDescriptor>(b);
  std::string problem;
  char name[kHostTextSize] = "Vexelc";
  if (std::memcmp(d->name, name, sizeof name) != 0) problem = "the name field";
  if (d->hostByte != 1 || d->hostWord284 != 4 || d->hostWord288 != 4 || d->hostWord292 != 1) {
    problem = "the descriptor's constants";
  }
  const ParameterChoiceList* list = d->choiceList;
  if (list->hostWord0 != 2 || list->hostWord1 != 16 || list->count != 3) problem = "the list";
  const char* const labels[] = {"Blue", "Green", "Red"};
  for (int i = 0; i < 3 && problem.empty(); ++i) {
    const ParameterChoice& c = list->choices[i];
    const auto* value =
        static_cast<const uint8_t*>(frame.object) + effect_field::kChoiceValues + 4 * (2 - i);
    if (std::strcmp(c.label, labels[i]) != 0 ||
        reinterpret_cast<const uint8_t*>(c.value) != value || *c.value != 2 - i) {
      problem = std::string("the choice ") + labels[i];
    }
  }
  if (!problem.empty()) Fail(frame.what + ": message 27 carried a wrong record: " + problem);
}

void RegisterParameters(Operation& op) {
  op.frame.allowed = {{MessageRegisterParameters}};
  const CallFrame& frame = op.frame;
  op.frame.payload = [&frame](int32_t, int32_t, int32_t b) { CheckRegistration(frame, b); };
  op.Call({});
}

constexpr bool InSlotOrder(const SlotModel* models) {
  for (size_t slot = 0; slot < SlotCount; ++slot) {
    if (models[slot].slot != slot) return false;
  }
  return true;
}

}  // namespace

void Operation::Fail(const std::string& what) const { ::Fail(frame.what + ": " + what); }

constexpr SlotModel kSlotModels[SlotCount] = {
    {SlotDestroy, "destructor", 0, nullptr},
    {SlotGetName, "GetName", 1, &GetName},
    {SlotReservedA, "ReservedA", 1, &Reserved<0>},
    {SlotProcess, "Process", 8, &Process},
    {SlotReservedB, "ReservedB", 1, &Reserved<0>},
    {SlotGetPinName, "GetPinName", 2, &GetPinName},
    {SlotSignal129, "Signal129", 1, &Signal<MessageSignal129, 0>},
    {SlotSignal130, "Signal130", 1, &Signal<MessageSignal130, 0>},
    {SlotForward2, "Forward2", 1, &Signal<MessageSignal129, 2>},
    {SlotForward3, "Forward3", 1, &Signal<MessageSignal130, 2>},
    {SlotSetParameter, "SetParameter", 10, &SetParameter},
    {SlotGetParameter, "GetParameter", 3, &GetParameter},
    {SlotGetBufferRequirements, "GetBufferRequirements", 2, &GetBufferRequirements},
    {SlotGetWindow, "GetWindow", 1, &GetWindow},
    {SlotReservedC, "ReservedC", 1, &ReservedAnswering<1, 0>},
    {SlotReservedD, "ReservedD", 1, &ReservedAnswering<7, 1>},
    {SlotReservedE, "ReservedE", 1, &ReservedAnswering<2, 1>},
    {SlotSaveState, "SaveState", 2, &SaveState},
    {SlotLoadState, "LoadState", 6, &LoadState},
    {SlotReservedF, "ReservedF", 1, &Reserved<2>},
    {SlotReservedG, "ReservedG", 1, &Reserved<2>},
    {SlotReservedH, "ReservedH", 1, &Reserved<3>},
    {SlotReservedI, "ReservedI", 1, &ReservedAnswering<3, 0>},
    {SlotFormatChanged, "FormatChanged", 2, &FormatChanged},
    {SlotReservedJ, "ReservedJ", 1, &ReservedAnswering<4, 0>},
    {SlotRegisterParameters, "RegisterParameters", 2, &RegisterParameters},
};
static_assert(InSlotOrder(kSlotModels), "the models must stand in slot order");

size_t RandomSlot(Random& random) {
  uint32_t total = 0;
  for (const SlotModel& m : kSlotModels) total += m.weight;
  uint32_t roll = random.Below(total);
  for (const SlotModel& m : kSlotModels) {
    if (roll < m.weight) return m.slot;
    roll -= m.weight;
  }
  return SlotGetName;
}

void ExpectChange(CallFrame& frame, const Live& live, int32_t v, bool accepted,
                  const Codes& before) {
  if (!accepted) return;
  if (live.shared) {
    frame.allowed.push_back(Then(before, kChange));
  } else if (v != live.channel) {
    frame.allowed = {Then(before, kChange)};
    frame.changeTo = v;
  }
}
