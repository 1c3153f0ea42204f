#include "sequence_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "hostapi/host_records.h"
#include "process_frames.h"

namespace {

constexpr size_t kMaxLive = 5;
constexpr size_t kMaxDepth = 3;       // calls nested inside the host's handlers
constexpr DWORD kWorkerEnds = 10000;  // ms; its calls take far less
constexpr size_t kRecentSteps = 24;

uint64_t g_seed = 0;
char g_step[256] = "";

const char* const kSlotNames[SlotCount] = {"destructor",
                                           "GetName",
                                           "ReservedA",
                                           "Process",
                                           "ReservedB",
                                           "GetPinName",
                                           "Signal129",
                                           "Signal130",
                                           "Forward2",
                                           "Forward3",
                                           "SetParameter",
                                           "GetParameter",
                                           "GetBufferRequirements",
                                           "GetWindow",
                                           "ReservedC",
                                           "ReservedD",
                                           "ReservedE",
                                           "SaveState",
                                           "LoadState",
                                           "ReservedF",
                                           "ReservedG",
                                           "ReservedH",
                                           "ReservedI",
                                           "FormatChanged",
                                           "ReservedJ",
                                           "RegisterParameters"};

// How often each operation is picked; the destructor apart.
constexpr uint32_t kSlotWeights[SlotCount] = {0, 1, 1, 8, 1, 2, 1, 1, 1, 1, 10, 3, 2,
                                              1, 1, 1, 1, 2, 6, 1, 1, 1, 1, 2,  1, 2};

size_t RandomSlot(Random& random) {
  uint32_t total = 0;
  for (uint32_t w : kSlotWeights) total += w;
  uint32_t roll = random.Below(total);
  for (size_t slot = 0; slot < SlotCount; ++slot) {
    if (roll < kSlotWeights[slot]) return slot;
    roll -= kSlotWeights[slot];
  }
  return SlotGetName;
}

std::string Hex(const void* p) {
  char text[16];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

int32_t HeldChannel(const void* object) {
  int32_t channel;
  std::memcpy(&channel, static_cast<const uint8_t*>(object) + effect_field::kChannel,
              sizeof channel);
  return channel;
}

template <typename T>
T* At(int32_t b) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(static_cast<uint32_t>(b)));
}

Codes Then(Codes first, const Codes& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// The words every message carries, whoever sent it.
void CheckWords(const CallFrame& frame, int32_t code, int32_t a, int32_t b) {
  struct Words {
    int32_t code, a;
    bool address;  // b points to the message's record
    int32_t b;
  };
  static const Words kWords[] = {{MessageChannelChanging, 0, false, 0},
                                 {MessageChannelStored, 0, false, 0},
                                 {MessageChannelChanged, 1, false, 0},
                                 {MessageSignal129, 0, false, 0},
                                 {MessageSignal130, 0, false, 0},
                                 {MessageBufferSize, 0, false, 2},
                                 {MessageSaveState, 4, true, 0},
                                 {MessageLoadState, 4, true, 0},
                                 {MessageLog, 0, true, 0},
                                 {MessageFormat, 0, true, 0},
                                 {MessageRegisterParameters, 0, true, 0}};
  for (const Words& w : kWords) {
    if (w.code != code) continue;
    if (a != w.a || (w.address ? b == 0 : b != w.b)) {
      std::ostringstream text;
      text << frame.what << ": message " << code << " came with a " << a << ", b " << b
           << "; expected a " << w.a << ", b " << (w.address ? "an address" : std::to_string(w.b));
      Fail(text.str());
    }
    return;
  }
  Fail(frame.what + ": unknown message " + std::to_string(code));
}

// The channel held by a choice of message 27, as the host reads it.
void CheckRegistration(const CallFrame& frame, const void* object, int32_t b) {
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
        static_cast<const uint8_t*>(object) + effect_field::kChoiceValues + 4 * (2 - i);
    if (std::strcmp(c.label, labels[i]) != 0 ||
        reinterpret_cast<const uint8_t*>(c.value) != value || *c.value != 2 - i) {
      problem = std::string("the choice ") + labels[i];
    }
  }
  if (!problem.empty()) Fail(frame.what + ": message 27 carried a wrong record: " + problem);
}

}  // namespace

uint64_t RunningSeed() { return g_seed; }
const char* RunningStep() { return g_step; }

// The second thread: calls one object's channel operations and frames while
// the dialog's thread goes on with everything else. Free, it makes its calls
// at once; in step, only in the bursts the dialog's thread asks for and
// waits for, so that a seed replays where they fall among the others.
class SequenceRun::Worker {
 public:
  Worker(Effect effect, uint64_t seed, int calls, bool inStep)
      : effect_(effect), random_(seed), calls_(calls), inStep_(inStep) {
    go_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    handle_ = CreateThread(nullptr, 0, &Worker::Run, this, 0, nullptr);
  }
  ~Worker() {
    Stop();
    if (WaitForSingleObject(handle_, 0) != WAIT_OBJECT_0) TerminateThread(handle_, 1);
    for (HANDLE h : {handle_, go_, done_}) CloseHandle(h);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  bool inStep() const { return inStep_; }
  const Effect& effect() const { return effect_; }
  int made() const { return made_; }
  int frames() const { return frames_; }
  // In step: `calls` calls, then back. False when they did not end in time.
  bool Burst(int calls) {
    burst_ = calls;
    SetEvent(go_);
    return WaitForSingleObject(done_, kWorkerEnds) == WAIT_OBJECT_0;
  }
  // Waits for the thread without dispatching; false when it did not end in time.
  bool End(DWORD ms) {
    Stop();
    return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0;
  }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<Worker*>(self)->Body();
    return 0;
  }
  void Stop() {
    stop_ = true;
    SetEvent(go_);
  }
  void Body() {
    if (!inStep_) {
      for (int i = 0; i < calls_; ++i) OneCall();
      return;
    }
    for (;;) {
      WaitForSingleObject(go_, INFINITE);
      if (stop_) return;
      for (int i = 0; i < burst_; ++i) OneCall();
      SetEvent(done_);
    }
  }
  void OneCall() {
    CallFrame frame;
    frame.object = effect_.object();
    int32_t value = random_.OneIn(5) ? random_.AnyWord() : random_.Between(0, 2);
    int32_t out = 0x5A5A5A5A;
    std::unique_ptr<ProcessFrames> frames;
    size_t slot;
    std::vector<uint32_t> args;
    switch (random_.Below(8)) {
      case 4:
        slot = SlotLoadState;
        frame.allowed = {{MessageLoadState}};
        if (!random_.OneIn(4)) frame.restore = value;
        break;
      case 5:
        slot = SlotGetParameter;
        args = {Word(kChannelParameterId), Word(&out)};
        break;
      case 6:
        slot = SlotSaveState;
        frame.allowed = {{MessageSaveState}};
        frame.payload = [&frame](int32_t, int32_t, int32_t b) {
          const int32_t saved = *At<const int32_t>(b);
          if (saved < 0 || saved > 2) Fail(frame.what + " saved " + std::to_string(saved));
        };
        break;
      case 7:
        slot = SlotProcess;
        frames = std::make_unique<ProcessFrames>(random_);
        break;
      default:
        slot = SlotSetParameter;
        args = {Word(kChannelParameterId), Word(&value), 0};
        if (static_cast<uint32_t>(value) <= 2) frame.allowed.push_back(kChange);
        break;
    }
    frame.what = std::string("the second thread's ") + kSlotNames[slot];
    FrameDescriptor* inputs[1] = {frames ? frames->input() : nullptr};
    FrameDescriptor* outputs[1] = {frames ? frames->output() : nullptr};
    if (frames) args = {Word(inputs), Word(outputs), 0};
    PushFrame(&frame);
    const uint32_t result = effect_.Call(slot, args);
    PopFrame();
    ++made_;
    if (frames) ++frames_;
    if (std::string p = EndProblem(frame); !p.empty()) Fail(p);
    if (slot == SlotGetParameter && (result != 0 || out < 0 || out > 2)) {
      Fail(frame.what + " returned " + std::to_string(result) + " and the channel " +
           std::to_string(out));
    }
    if (frames) {
      if (std::string p = frames->Problem({0, 1, 2}); !p.empty()) {
        Fail(frame.what + " of " + frames->what() + ": " + p);
      }
    }
  }

  Effect effect_;
  Random random_;
  int calls_;
  bool inStep_;
  std::atomic<int> made_{0};
  std::atomic<int> frames_{0};
  std::atomic<int> burst_{0};
  std::atomic<bool> stop_{false};
  HANDLE go_ = nullptr, done_ = nullptr, handle_ = nullptr;
};

SequenceRun::SequenceRun(uint64_t seed, int calls) : random_(seed), seed_(seed), calls_(calls) {
  g_seed = seed;
  answer11_ = random_.AnyWord();
  answer129_ = random_.AnyWord();
  answer130_ = random_.AnyWord();
  host_.SetAnswer(MessageBufferSize, answer11_);
  host_.SetAnswer(MessageSignal129, answer129_);
  host_.SetAnswer(MessageSignal130, answer130_);
  host_.onMessage = [this](void* from, int32_t code, int32_t a, int32_t b) {
    OnMessage(from, code, a, b);
  };
}

SequenceRun::~SequenceRun() {
  worker_.reset();
  host_.onMessage = nullptr;
  SetCallMisalignment(0);
}

void SequenceRun::Note(const std::string& step) {
  std::snprintf(g_step, sizeof g_step, "call %d: %s", counts_.mainCalls, step.c_str());
  recent_.push_back(g_step);
  if (recent_.size() > kRecentSteps) recent_.erase(recent_.begin());
}

std::string SequenceRun::RecentSteps() const {
  std::string text;
  for (const std::string& step : recent_) text += "  " + step + "\n";
  return text;
}

void SequenceRun::Go(std::chrono::steady_clock::time_point until) {
  while (counts_.mainCalls < calls_ && !::testing::Test::HasFailure() &&
         std::chrono::steady_clock::now() < until) {
    Step();
  }
  EndRun();
}

void SequenceRun::Step() {
  // Each step draws from its own stream: how many messages the second
  // thread's changes let through shifts the draws inside a step, never the
  // steps after it, so a seed replays its calls.
  random_ = Random(seed_ ^ (0xD1B54A32D192ED03ull * ++steps_));
  if (live_.empty()) LoadEffect();
  if (worker_ && worker_->inStep() && random_.OneIn(4)) Burst();
  const uint32_t roll = random_.Below(100);
  Live* live = AnyLive();
  if (roll < 60 || live == nullptr) {
    if (live != nullptr)
      Operate(live->effect, random_.OneIn(30) ? SlotDestroy : RandomSlot(random_));
  } else if (roll < 70) {
    const int id = random_.Between(IDC_RED_CHANNEL, IDC_RED_CHANNEL + 2);
    HWND dialog = live->dialog;
    if (random_.OneIn(8) && !dead_.empty()) {
      dialog = dead_[random_.Below(static_cast<uint32_t>(dead_.size()))].dialog;
    }
    if (dialog == nullptr || !IsWindow(dialog)) return;
    if (random_.OneIn(2)) {
      Click(dialog, id);
    } else {
      PostClick(dialog, id);
    }
  } else if (roll < 75) {
    Note("dispatch");
    Pump();
  } else if (roll < 80) {
    if (live_.size() < kMaxLive) LoadEffect();
  } else if (roll < 81) {
    GetInfoEffect();
  } else if (roll < 84) {
    if (worker_) {
      EndWorker();
    } else {
      StartWorker();
    }
  } else if (roll < 85) {
    // The host destroys a window it holds: a dead object's dialog.
    if (dead_.empty()) return;
    const HWND dialog = dead_[random_.Below(static_cast<uint32_t>(dead_.size()))].dialog;
    if (IsWindow(dialog)) DestroyWindow(dialog);
  } else if (roll < 86) {
    // Rarely a live object's: its buttons then show nothing.
    if (live->dialog == nullptr || live->shared || !random_.OneIn(4)) return;
    Note("DestroyWindow of the dialog of " + Hex(live->effect.object()));
    DestroyWindow(live->dialog);
    live->dialog = nullptr;
  } else if (roll < 90) {
    CheckQuiet();
  } else {
    Operate(live->effect, RandomSlot(random_));
  }
}

SequenceRun::Live* SequenceRun::Find(const void* object) {
  for (Live& live : live_) {
    if (live.effect.object() == object) return &live;
  }
  return nullptr;
}

SequenceRun::Live* SequenceRun::FindByDialog(HWND dialog) {
  for (Live& live : live_) {
    if (dialog != nullptr && live.dialog == dialog) return &live;
  }
  return nullptr;
}

SequenceRun::Live* SequenceRun::AnyLive(bool unshared) {
  std::vector<Live*> candidates;
  for (Live& live : live_) {
    if (!unshared || !live.shared) candidates.push_back(&live);
  }
  if (candidates.empty()) return nullptr;
  return candidates[random_.Below(static_cast<uint32_t>(candidates.size()))];
}

CallFrame SequenceRun::FrameFor(const Live& live, const std::string& what) {
  CallFrame frame;
  frame.object = live.effect.object();
  frame.what = what + " of " + Hex(frame.object);
  return frame;
}

void SequenceRun::ExpectChange(CallFrame& frame, const Live& live, int32_t v, bool accepted,
                               const Codes& before) {
  if (!accepted) return;
  if (live.shared) {
    frame.allowed.push_back(Then(before, kChange));
  } else if (v != live.channel) {
    frame.allowed = {Then(before, kChange)};
    frame.changeTo = v;
  }
}

uint32_t SequenceRun::Enter(CallFrame& frame, size_t slot, const std::vector<uint32_t>& args) {
  ++counts_.mainCalls;
  if (!RunningFrames().empty()) ++counts_.inHandlers;
  if (slot == SlotProcess) ++counts_.frames;
  SetCallMisalignment(random_.Pick<uint32_t>({0, 4, 8, 12}));
  Note(frame.what);
  PushFrame(&frame);
  const uint32_t result = Effect(const_cast<void*>(frame.object)).Call(slot, args);
  PopFrame();
  if (std::string problem = EndProblem(frame); !problem.empty()) Fail(problem);
  return result;
}

void SequenceRun::Operate(Effect effect, size_t slot) {
  Live* found = Find(effect.object());
  if (found == nullptr) return;
  if (slot == SlotDestroy) {
    if (!found->shared) Destroy(effect, static_cast<uint32_t>(random_.AnyWord()));
    return;
  }
  const Live live = *found;  // the object may be gone once the call returns
  CallFrame frame = FrameFor(live, kSlotNames[slot]);
  const auto fail = [&frame](const std::string& what) { Fail(frame.what + ": " + what); };
  const uint32_t anyWord = static_cast<uint32_t>(random_.AnyWord());
  const void* noAccess = noAccessPage_.end();
  switch (slot) {
    case SlotGetName: {
      uint8_t buffer[16];
      std::memset(buffer, 0xA5, sizeof buffer);
      Enter(frame, slot, {Word(buffer)});
      uint8_t expected[16];
      std::memset(expected, 0xA5, sizeof expected);
      std::memcpy(expected, "Vexelchroma", 12);
      if (std::memcmp(buffer, expected, sizeof buffer) != 0) fail("wrong bytes in the buffer");
      break;
    }
    case SlotProcess:
      CallProcess(frame, live);
      break;
    case SlotGetPinName: {
      const int32_t index = random_.OneIn(2) ? random_.Between(0, 1) : random_.AnyWord();
      const int32_t kind = random_.OneIn(4) ? random_.AnyWord() : random_.Between(0, 1);
      char buffer[32];
      std::memset(buffer, 0x5A, sizeof buffer);
      char expected[32];
      std::memcpy(expected, buffer, sizeof buffer);
      if (kind == PinInput) std::memcpy(expected, "VideoInput", 11);
      if (kind == PinOutput) std::memcpy(expected, "RGBOut", 7);
      frame.what += " (" + std::to_string(index) + ", " + std::to_string(kind) + ")";
      const uint32_t result = Enter(frame, slot, {Word(index), Word(kind), Word(buffer)});
      if ((result & 0xFF) != 1) fail("returned " + std::to_string(result & 0xFF) + ", expected 1");
      if (std::memcmp(buffer, expected, sizeof buffer) != 0) fail("wrong bytes in the buffer");
      break;
    }
    case SlotSignal129:
    case SlotSignal130:
    case SlotForward2:
    case SlotForward3: {
      const bool first = slot == SlotSignal129 || slot == SlotForward2;
      frame.allowed = {{first ? MessageSignal129 : MessageSignal130}};
      std::vector<uint32_t> args;
      if (slot == SlotForward2 || slot == SlotForward3) args = {anyWord, anyWord ^ 0x55u};
      const uint32_t result = Enter(frame, slot, args);
      const auto answer = static_cast<uint32_t>(first ? answer129_ : answer130_);
      if (result != answer)
        fail("returned " + std::to_string(result) + ", the host answered " +
             std::to_string(answer));
      break;
    }
    case SlotSetParameter: {
      const int32_t id = random_.OneIn(5) ? random_.AnyWord() : kChannelParameterId;
      int32_t value = random_.OneIn(4) ? random_.AnyWord() : random_.Between(0, 2);
      // Another id must not read the value: it gets an address no one may touch.
      const void* at = id == kChannelParameterId ? static_cast<const void*>(&value) : noAccess;
      if (id == kChannelParameterId)
        ExpectChange(frame, live, value, static_cast<uint32_t>(value) <= 2, {});
      frame.what += " (" + std::to_string(id) + ", " + std::to_string(value) + ")";
      Enter(frame, slot, {Word(id), Word(at), anyWord});
      break;
    }
    case SlotGetParameter: {
      const int32_t id = random_.OneIn(4) ? random_.AnyWord() : kChannelParameterId;
      int32_t out = 0x5A5A5A5A;
      void* at = id == kChannelParameterId ? static_cast<void*>(&out) : const_cast<void*>(noAccess);
      frame.what += " (" + std::to_string(id) + ")";
      const uint32_t result = Enter(frame, slot, {Word(id), Word(at)});
      if (result != 0) fail("returned " + std::to_string(result));
      const bool right = live.shared ? out >= 0 && out <= 2 : out == live.channel;
      if (id == kChannelParameterId && !right) {
        fail("gave the channel " + std::to_string(out) + ", expected " +
             (live.shared ? "0, 1 or 2" : std::to_string(live.channel)));
      }
      break;
    }
    case SlotGetBufferRequirements: {
      const int32_t direction = random_.OneIn(4) ? random_.AnyWord() : random_.Between(0, 1);
      const bool known = direction == PinInput || direction == PinOutput;
      BufferRequirements record;
      std::memset(&record, 0xA5, sizeof record);
      BufferRequirements expected = record;
      expected.alignment = 4096;
      expected.flag = 1;
      expected.size = expected.sizeAgain = answer11_;
      if (known) frame.allowed = {{MessageBufferSize}};
      void* at = known ? static_cast<void*>(&record) : const_cast<void*>(noAccess);
      frame.what += " (" + std::to_string(direction) + ")";
      const auto result =
          static_cast<int32_t>(Enter(frame, slot, {anyWord, Word(direction), Word(at)}));
      if (result != (known ? direction : -1)) fail("returned " + std::to_string(result));
      if (known && std::memcmp(&record, &expected, sizeof record) != 0) fail("wrong record");
      break;
    }
    case SlotGetWindow: {
      const uint32_t result = Enter(frame, slot, {});
      if (result != Word(live.window)) fail("returned another window than its dialog");
      break;
    }
    case SlotReservedC:
    case SlotReservedD:
    case SlotReservedE:
    case SlotReservedI:
    case SlotReservedJ: {
      struct Reserved {
        size_t slot, words;
        uint32_t result;
      };
      static const Reserved kReserved[] = {{SlotReservedC, 1, 0},
                                           {SlotReservedD, 7, 1},
                                           {SlotReservedE, 2, 1},
                                           {SlotReservedI, 3, 0},
                                           {SlotReservedJ, 4, 0}};
      for (const Reserved& r : kReserved) {
        if (r.slot != slot) continue;
        std::vector<uint32_t> args;
        for (size_t i = 0; i < r.words; ++i)
          args.push_back(static_cast<uint32_t>(random_.AnyWord()));
        const uint32_t result = Enter(frame, slot, args);
        if (result != r.result) fail("returned " + std::to_string(result));
      }
      break;
    }
    case SlotReservedA:
    case SlotReservedB:
    case SlotReservedF:
    case SlotReservedG:
    case SlotReservedH: {
      const size_t words = slot == SlotReservedH                            ? 3
                           : slot == SlotReservedA || slot == SlotReservedB ? 0
                                                                            : 2;
      std::vector<uint32_t> args;
      for (size_t i = 0; i < words; ++i) args.push_back(static_cast<uint32_t>(random_.AnyWord()));
      Enter(frame, slot, args);
      break;
    }
    case SlotSaveState: {
      frame.allowed = {{MessageSaveState}};
      frame.payload = [this, &frame](int32_t, int32_t, int32_t b) {
        const int32_t saved = *At<const int32_t>(b);
        const Live* now = Find(frame.object);
        const bool right =
            now == nullptr || now->shared ? saved >= 0 && saved <= 2 : saved == now->channel;
        if (!right) Fail(frame.what + " saved the channel " + std::to_string(saved));
      };
      Enter(frame, slot, {});
      break;
    }
    case SlotLoadState:
      // The change that follows is decided once the host's handler of 14 returns.
      frame.allowed = {{MessageLoadState}};
      if (!random_.OneIn(4)) {
        frame.restore = random_.OneIn(4) ? random_.AnyWord() : random_.Between(0, 2);
        frame.what += " of " + std::to_string(*frame.restore);
      } else {
        frame.what += " of nothing";
      }
      Enter(frame, slot, {});
      break;
    case SlotFormatChanged: {
      const int32_t a = random_.OneIn(3) ? random_.AnyWord() : 0;
      const int32_t b = random_.OneIn(3) ? random_.AnyWord() : 0;
      StreamFormat format;
      for (int32_t& word : format.words) word = random_.AnyWord();
      if (!random_.OneIn(3)) {
        format.words[1] = random_.Between(1, 4096);
        format.words[2] = random_.Between(1, 4096);
      }
      std::vector<uint32_t> args = {Word(a), Word(b)};
      for (int32_t word : format.words) args.push_back(Word(word));
      if (a == 0 && b == 0) {
        frame.allowed = {{MessageLog, MessageFormat}};
        char line[kHostTextSize] = {};
        std::snprintf(line, sizeof line, "Cambiato Frame di Ingresso: %d x %d", format.words[1],
                      format.words[2]);
        frame.payload = [line = std::string(line, sizeof line), format, &frame](
                            int32_t code, int32_t, int32_t at) {
          if (code == MessageLog &&
              std::memcmp(At<const char>(at), line.data(), line.size()) != 0) {
            Fail(frame.what + ": the log line is not \"" + line.c_str() + "\" and zeros");
          }
          if (code == MessageFormat &&
              std::memcmp(At<const StreamFormat>(at), &format, sizeof format) != 0) {
            Fail(frame.what + ": message 26 carried another format");
          }
        };
      }
      frame.what += " (" + std::to_string(a) + ", " + std::to_string(b) + ")";
      const uint32_t result = Enter(frame, slot, args);
      if (result != 0) fail("returned " + std::to_string(result));
      break;
    }
    case SlotRegisterParameters:
      frame.allowed = {{MessageRegisterParameters}};
      frame.payload = [&frame](int32_t, int32_t, int32_t b) {
        CheckRegistration(frame, frame.object, b);
      };
      Enter(frame, slot, {});
      break;
    default:
      break;
  }
}

void SequenceRun::CallProcess(CallFrame& frame, const Live& live) {
  ProcessFrames frames(random_);
  frame.what += " of " + frames.what();
  FrameDescriptor* inputs[1] = {frames.input()};
  FrameDescriptor* outputs[1] = {frames.output()};
  const uint32_t result = Enter(
      frame, SlotProcess, {Word(inputs), Word(outputs), static_cast<uint32_t>(random_.AnyWord())});
  if (result != 1) Fail(frame.what + " returned " + std::to_string(result));
  const std::vector<int32_t> channels =
      live.shared ? std::vector<int32_t>{0, 1, 2} : std::vector<int32_t>{live.channel};
  if (std::string p = frames.Problem(channels); !p.empty()) Fail(frame.what + ": " + p);
}

void SequenceRun::Destroy(Effect effect, uint32_t flags) {
  Live* found = Find(effect.object());
  const Live live = *found;
  live_.erase(live_.begin() + (found - live_.data()));
  // Every call into it running on this thread is inside a handler of one of
  // its messages: each returns without another message.
  for (CallFrame* running : RunningFrames()) {
    if (running->object == live.effect.object()) running->cut = true;
  }
  CallFrame frame = FrameFor(live, "destructor (flags " + std::to_string(flags) + ")");
  ++counts_.mainCalls;
  if (!RunningFrames().empty()) ++counts_.inHandlers, ++counts_.destroyedInHandlers;
  SetCallMisalignment(random_.Pick<uint32_t>({0, 4, 8, 12}));
  Note(frame.what);
  PushFrame(&frame);
  const uint32_t result = effect.Destroy(flags);
  PopFrame();
  if (std::string problem = EndProblem(frame); !problem.empty()) Fail(problem);
  if (result != Word(effect.object())) Fail(frame.what + " returned another address");
  Dead dead{effect.object(), live.window, (flags & 1) == 0, {}};
  if (dead.kept) {
    // The memory is the host's to reuse now; nothing may read or write it.
    dead.decoy = Decoy(live.window);
    std::memcpy(dead.object, dead.decoy.data(), dead.decoy.size());
  }
  dead_.push_back(dead);
}

void SequenceRun::LoadEffect() {
  ++counts_.mainCalls;
  Note("LoadEffect");
  void* object = plugin_.LoadEffectRaw(random_.AnyWord(), parent_.handle());
  if (object == nullptr) {
    Fail("LoadEffect returned null");
    return;
  }
  const Effect effect(object);
  const HWND dialog = effect.dialog();
  if (!IsWindow(dialog)) Fail("LoadEffect made no dialog");
  if (effect.channel() != 0 || Checked(dialog) != OnlyChecked(0)) {
    Fail("a new object does not start on red");
  }
  live_.push_back({effect, dialog, dialog, 0, false});
}

void SequenceRun::GetInfoEffect() {
  ++counts_.mainCalls;
  Note("GetInfoEffect");
  char name[16];
  std::memset(name, 0x5A, sizeof name);
  int32_t kind = 0;
  uint32_t info[6];
  std::memset(info, 0xFF, sizeof info);
  const bool withInfo = !random_.OneIn(4);
  plugin_.GetInfoEffect(name, &kind, withInfo ? info : nullptr);
  char expectedName[16];
  std::memset(expectedName, 0x5A, sizeof expectedName);
  std::memcpy(expectedName, "Vexelchroma", 12);
  uint32_t expectedInfo[6];
  std::memset(expectedInfo, 0xFF, sizeof expectedInfo);
  for (const InfoWord& word : kEffectInfoWords) expectedInfo[word.index] = word.value;
  if (std::memcmp(name, expectedName, sizeof name) != 0 || kind != kEffectKind ||
      (withInfo && std::memcmp(info, expectedInfo, sizeof info) != 0)) {
    Fail("GetInfoEffect wrote other bytes than its name, its kind and info words");
  }
}

void SequenceRun::Click(HWND dialog, int id) { ClickArrives(GetDlgItem(dialog, id), nullptr); }

void SequenceRun::PostClick(HWND dialog, int id) {
  Note("posted a click on " + std::to_string(id));
  PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void SequenceRun::Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == BM_CLICK) {
      ClickArrives(message.hwnd, &message);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void SequenceRun::ClickArrives(HWND button, const MSG* posted) {
  const HWND dialog = GetParent(button);
  const int id = GetDlgCtrlID(button);
  const Live* live = FindByDialog(dialog);
  CallFrame frame;
  if (live != nullptr) {
    frame = FrameFor(*live, "click on " + std::to_string(id));
    ExpectChange(frame, *live, id - IDC_RED_CHANNEL, true, {});
  } else {
    frame.what = "click on " + std::to_string(id) + " of a dialog whose object is gone";
  }
  ++counts_.mainCalls;
  ++counts_.clicks;
  if (!RunningFrames().empty()) ++counts_.inHandlers;
  Note(frame.what + (posted ? ", posted" : ""));
  PushFrame(&frame);
  {
    const CallingInto calling(frame.object);
    if (posted != nullptr) {
      DispatchMessageA(posted);
    } else {
      SendMessageA(button, BM_CLICK, 0, 0);
    }
  }
  PopFrame();
  if (std::string problem = EndProblem(frame); !problem.empty()) Fail(problem);
}

void SequenceRun::OnMessage(void* from, int32_t code, int32_t a, int32_t b) {
  const std::vector<CallFrame*>& frames = RunningFrames();
  if (frames.empty()) {
    Fail("message " + std::to_string(code) + " from " + Hex(from) + " outside any call");
    return;
  }
  CallFrame& frame = *frames.back();
  if (frame.object != from) {
    Fail("message " + std::to_string(code) + " from " + Hex(from) + " during " + frame.what);
    return;
  }
  if (frame.cut) {
    Fail(frame.what + " sent " + std::to_string(code) + " after its destruction in a handler");
    return;
  }
  frame.got.push_back(code);
  if (!CouldBecomeAllowed(frame)) {
    Fail(frame.what + " sent " + DescribeCodes(frame.got) + ", expected " +
         DescribeAllowed(frame.allowed));
  }
  CheckWords(frame, code, a, b);
  if (code == MessageLoadState && b != 0) {
    if (*At<int32_t>(b) != 0) Fail(frame.what + ": the value for 14 did not start at 0");
    if (frame.restore) *At<int32_t>(b) = *frame.restore;
  }
  if (frame.payload) frame.payload(code, a, b);
  const bool testThread = OnTestThread();
  if (testThread) {
    Live* live = Find(from);
    if (live != nullptr && !live->shared) {
      if (code == MessageChannelStored && frame.changeTo) live->channel = *frame.changeTo;
      const int32_t held = HeldChannel(from);
      if (held != live->channel) {
        Fail(frame.what + ": during message " + std::to_string(code) + " the channel was " +
             std::to_string(held) + ", expected " + std::to_string(live->channel));
      }
    }
    InHandler(from);
  }
  if (code == MessageLoadState && !frame.cut) {
    // Its change is tested against the channel as it is when this returns.
    const int32_t v = frame.restore.value_or(0);
    const bool accepted = v >= 0 && v <= 2;
    if (testThread) {
      if (const Live* live = Find(from); live != nullptr)
        ExpectChange(frame, *live, v, accepted, {14});
    } else if (accepted) {
      frame.allowed.push_back(Then({MessageLoadState}, kChange));
    }
  }
}

void SequenceRun::InHandler(void* from) {
  if (RunningFrames().size() >= kMaxDepth) return;
  const uint32_t roll = random_.Below(48);
  Live* live = AnyLive();
  if (roll < 4) {
    Note("dispatch inside the handler");
    Pump();
  } else if (roll < 8) {
    if (live != nullptr) Operate(live->effect, RandomSlot(random_));
  } else if (roll < 9) {
    if (const Live* sender = Find(from); sender != nullptr && !sender->shared) {
      Destroy(sender->effect, static_cast<uint32_t>(random_.AnyWord()));
    }
  } else if (roll < 10) {
    if (Live* other = AnyLive(true); other != nullptr) {
      Destroy(other->effect, static_cast<uint32_t>(random_.AnyWord()));
    }
  } else if (roll < 12) {
    if (live != nullptr && live->dialog != nullptr)
      PostClick(live->dialog, random_.Between(IDC_RED_CHANNEL, IDC_BLUE_CHANNEL));
  } else if (roll < 13) {
    if (live != nullptr && live->dialog != nullptr)
      Click(live->dialog, random_.Between(IDC_RED_CHANNEL, IDC_BLUE_CHANNEL));
  } else if (roll < 16) {
    if (worker_ && worker_->inStep()) Burst();
  }
}

void SequenceRun::Burst() {
  Note("the second thread's turn");
  if (!worker_->Burst(random_.Between(1, 8))) {
    Fail("the second thread's calls did not end within 10 s: one waited for the dialog's thread");
  }
}

void SequenceRun::StartWorker() {
  Live* live = AnyLive();
  if (live == nullptr) return;
  live->shared = true;
  ++workerPhase_;
  const bool inStep = random_.OneIn(2);
  Note(std::string("the second thread starts ") + (inStep ? "in step" : "free") + " on " +
       Hex(live->effect.object()));
  worker_ = std::make_unique<Worker>(live->effect, seed_ * 31 + static_cast<uint64_t>(workerPhase_),
                                     random_.Between(20, 400), inStep);
}

void SequenceRun::EndWorker() {
  Note("the dialog's thread waits for the second thread");
  // Without dispatching: no call of the second thread may wait for this one.
  if (!worker_->End(kWorkerEnds)) {
    Fail("the second thread did not end within 10 s: it waited for the dialog's thread");
    for (int i = 0; i < 200 && !worker_->End(10); ++i) Pump();
  }
  for (const std::string& failure : TakeFailures()) ADD_FAILURE() << failure;
  counts_.workerCalls += worker_->made();
  counts_.frames += worker_->frames();
  if (Live* live = Find(worker_->effect().object()); live != nullptr) {
    live->shared = false;
    live->channel = HeldChannel(live->effect.object());
    if (live->channel < 0 || live->channel > 2) {
      Fail("the channel is " + std::to_string(live->channel) + " after the second thread");
    }
  }
  worker_.reset();
}

void SequenceRun::CheckQuiet() {
  if (worker_) EndWorker();
  Note("quiet: every message dispatched");
  Pump();
  for (const Live& live : live_) {
    if (live.effect.channel() != live.channel) {
      Fail(Hex(live.effect.object()) + " holds the channel " +
           std::to_string(live.effect.channel()) + ", expected " + std::to_string(live.channel));
    }
    if (live.dialog != nullptr && Checked(live.dialog) != OnlyChecked(live.channel)) {
      const std::vector<UINT> shown = Checked(live.dialog);
      Fail("the buttons of " + Hex(live.effect.object()) + " show " + std::to_string(shown[0]) +
           std::to_string(shown[1]) + std::to_string(shown[2]) + " (red, green, blue) on channel " +
           std::to_string(live.channel));
    }
  }
  for (const Dead& dead : dead_) {
    if (!dead.kept) continue;
    if (std::string diff = ObjectDiff(BytesOf(dead.object), dead.decoy); !diff.empty()) {
      Fail("the destroyed object " + Hex(dead.object) + " was written: " + diff);
    }
  }
}

void SequenceRun::EndRun() {
  if (!::testing::Test::HasFailure()) CheckQuiet();
  while (!live_.empty()) Destroy(live_.back().effect, 1);
  // Before the library goes: its dialog procedure goes with it.
  for (const Dead& dead : dead_) {
    if (IsWindow(dead.dialog)) DestroyWindow(dead.dialog);
  }
  Pump();
}
