#include "tests/sequence/sequence_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

constexpr size_t kMaxLive = 5;
constexpr size_t kMaxDepth = 3;       // calls nested inside the host's handlers
constexpr DWORD kWorkerEnds = 10000;  // ms; its calls take far less
constexpr size_t kRecentSteps = 24;

uint64_t g_seed = 0;
char g_step[256] = "";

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

bool Changed(const CallFrame& frame) {
  return !frame.cut &&
         std::find(frame.got.begin(), frame.got.end(), MessageChannelStored) != frame.got.end();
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

}  // namespace

uint64_t RunningSeed() { return g_seed; }
const char* RunningStep() { return g_step; }

RunCounts& RunCounts::operator+=(const RunCounts& other) {
  mainCalls += other.mainCalls;
  workerCalls += other.workerCalls;
  inHandlers += other.inHandlers;
  clicks += other.clicks;
  destroyedInHandlers += other.destroyedInHandlers;
  frames += other.frames;
  return *this;
}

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

int32_t SequenceRun::Answer(int32_t code) const {
  switch (code) {
    case MessageBufferSize:
      return answer11_;
    case MessageSignal129:
      return answer129_;
    case MessageSignal130:
      return answer130_;
    default:
      return 0;
  }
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
  } else if (roll < 72) {
    // Half of them on the object the second thread changes, whose update
    // may be waiting in the queue.
    if (worker_ && random_.OneIn(2)) {
      if (Live* shared = FindLive(worker_->effect().object()); shared != nullptr) live = shared;
    }
    HWND dialog = live->dialog;
    if (random_.OneIn(8) && !dead_.empty()) {
      dialog = dead_[random_.Below(static_cast<uint32_t>(dead_.size()))].dialog;
    }
    if (dialog == nullptr || !IsWindow(dialog)) return;
    Press(dialog, random_.OneIn(2) ? Input::Click : Input::Command, random_.OneIn(2));
  } else if (roll < 76) {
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

Live* SequenceRun::FindLive(const void* object) {
  for (Live& live : live_) {
    if (live.effect.object() == object) return &live;
  }
  return nullptr;
}

Live* SequenceRun::FindByDialog(HWND dialog) {
  for (Live& live : live_) {
    if (dialog != nullptr && live.dialog == dialog) return &live;
  }
  return nullptr;
}

Live* SequenceRun::AnyLive(bool unshared) {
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
  Live* found = FindLive(effect.object());
  if (found == nullptr) return;
  if (slot == SlotDestroy) {
    if (!found->shared) Destroy(effect, static_cast<uint32_t>(random_.AnyWord()));
    return;
  }
  const Live live = *found;  // the object may be gone once the call returns
  const bool outermost = RunningFrames().empty();
  CallFrame frame = FrameFor(live, kSlotModels[slot].name);
  Operation op{*this, frame, live, slot};
  kSlotModels[slot].model(op);
  // A host change made on the dialog's thread, once every handler inside it
  // returned, rewrites the buttons from the channel.
  if (Live* now = FindLive(live.effect.object()); now != nullptr && outermost && Changed(frame)) {
    now->buttonsLag = false;
  }
}

void SequenceRun::Destroy(Effect effect, uint32_t flags) {
  Live* found = FindLive(effect.object());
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
  live_.push_back({effect, dialog, dialog, 0, false, false});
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

// Half of the time for the channel the object holds now, which changes
// nothing but must still bring the buttons to it if an update is waiting.
void SequenceRun::Press(HWND dialog, Input input, bool posted) {
  int id = random_.Between(IDC_RED_CHANNEL, IDC_BLUE_CHANNEL);
  if (const Live* live = FindByDialog(dialog); live != nullptr && random_.OneIn(2)) {
    const int32_t held = HeldChannel(live->effect.object());
    if (held >= 0 && held <= 2) id = IDC_RED_CHANNEL + held;
  }
  Press(dialog, id, input, posted);
}

void SequenceRun::Press(HWND dialog, int id, Input input, bool posted) {
  const HWND button = GetDlgItem(dialog, id);
  if (!posted) {
    Arrives(dialog, id, input, nullptr);
  } else if (input == Input::Click) {
    Note("posted a click on " + std::to_string(id));
    PostMessageA(button, BM_CLICK, 0, 0);
  } else {
    Note("posted a command for " + std::to_string(id));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }
}

void SequenceRun::Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == BM_CLICK) {
      Arrives(GetParent(message.hwnd), GetDlgCtrlID(message.hwnd), Input::Click, &message);
      continue;
    }
    if (message.message == WM_COMMAND && message.lParam != 0) {
      Arrives(message.hwnd, LOWORD(message.wParam), Input::Command, &message);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void SequenceRun::Arrives(HWND dialog, int id, Input input, const MSG* posted) {
  const char* kind = input == Input::Click ? "click on " : "command for ";
  const Live* live = FindByDialog(dialog);
  CallFrame frame;
  if (live != nullptr) {
    frame = FrameFor(*live, kind + std::to_string(id));
    ExpectChange(frame, *live, id - IDC_RED_CHANNEL, true, {});
  } else {
    frame.what = kind + std::to_string(id) + " of a dialog whose object is gone";
  }
  ++counts_.mainCalls;
  ++counts_.clicks;
  const bool outermost = RunningFrames().empty();
  if (!outermost) ++counts_.inHandlers;
  Note(frame.what + (posted ? ", posted" : ""));
  PushFrame(&frame);
  {
    const CallingInto calling(frame.object);
    const HWND button = GetDlgItem(dialog, id);
    if (posted != nullptr) {
      DispatchMessageA(posted);
    } else if (input == Input::Click) {
      SendMessageA(button, BM_CLICK, 0, 0);
    } else {
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    }
  }
  PopFrame();
  if (std::string problem = EndProblem(frame); !problem.empty()) Fail(problem);
  Live* now = FindLive(frame.object);
  if (now == nullptr) return;
  if (input == Input::Command && Changed(frame)) {
    // Undisturbed, a bare command moves the channel and leaves the buttons.
    now->buttonsLag = true;
  } else if (input == Input::Click && outermost) {
    // The clicked button moved itself; whatever moved the buttons during the
    // click's change, they are rewritten from the channel once it is done.
    now->buttonsLag = false;
  }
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
    Fail(frame.what + " sent " + Describe(frame.got) + ", expected " +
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
    Live* live = FindLive(from);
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
      if (const Live* live = FindLive(from); live != nullptr)
        ExpectChange(frame, *live, v, accepted, {MessageLoadState});
    } else if (accepted) {
      frame.allowed.push_back(
          {MessageLoadState, MessageChannelChanging, MessageChannelStored, MessageChannelChanged});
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
    if (const Live* sender = FindLive(from); sender != nullptr && !sender->shared) {
      Destroy(sender->effect, static_cast<uint32_t>(random_.AnyWord()));
    }
  } else if (roll < 10) {
    if (Live* other = AnyLive(true); other != nullptr) {
      Destroy(other->effect, static_cast<uint32_t>(random_.AnyWord()));
    }
  } else if (roll < 13) {
    if (live != nullptr && live->dialog != nullptr) {
      Press(live->dialog, random_.OneIn(2) ? Input::Click : Input::Command, !random_.OneIn(3));
    }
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
  worker_ =
      std::make_unique<SecondThread>(live->effect, seed_ * 31 + static_cast<uint64_t>(workerPhase_),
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
  if (Live* live = FindLive(worker_->effect().object()); live != nullptr) {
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
    if (live.dialog != nullptr && !live.buttonsLag &&
        Checked(live.dialog) != OnlyChecked(live.channel)) {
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
