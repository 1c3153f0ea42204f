#include "tests/support/fake_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "hostkit/win32_error.h"

namespace {

// Which host every live effect belongs to, across threads.
std::mutex g_ownersMutex;
std::map<const void*, FakeHost*> g_owners;

FakeHost* OwnerOf(const void* object) {
  std::lock_guard<std::mutex> lock(g_ownersMutex);
  const auto it = g_owners.find(object);
  return it == g_owners.end() ? nullptr : it->second;
}

// The calls in progress on this thread, innermost last. While LoadEffect
// runs the object is not known yet: `creator` is the host that will own it,
// and `senders` collects who sent meanwhile.
struct RunningCall {
  const void* object;
  FakeHost* creator;
  std::vector<const void*> senders;
};
// Held through a pointer that is freed as the last call ends: MinGW's static
// runtime runs a thread_local's destructor after its emulated TLS block is
// gone, which crashed every test thread that had made a call, as it ended.
thread_local std::vector<RunningCall>* t_runningCalls = nullptr;

std::vector<RunningCall>& Running() {
  if (t_runningCalls == nullptr) t_runningCalls = new std::vector<RunningCall>;
  return *t_runningCalls;
}

void PushCall(RunningCall call) { Running().push_back(std::move(call)); }

void PopCall() {
  Running().pop_back();
  if (t_runningCalls->empty()) {
    delete t_runningCalls;
    t_runningCalls = nullptr;
  }
}

std::string Hex(const void* p) {
  std::ostringstream out;
  out << p;
  return out.str();
}

// Bytes behind b for the messages whose b is an address.
size_t PayloadSize(int32_t code) {
  switch (code) {
    case MessageSaveState:
    case MessageLoadState:
      return 4;
    case MessageLog:
      return kHostTextSize;
    case MessageFormat:
      return sizeof(StreamFormat);
    case MessageRegisterParameters:
      return sizeof(ParameterDescriptor);
    default:
      return 0;
  }
}

}  // namespace

CallingInto::CallingInto(const void* object) { PushCall({object, nullptr, {}}); }
CallingInto::~CallingInto() { PopCall(); }

FakeHost::FakeHost() = default;

FakeHost::~FakeHost() {
  std::lock_guard<std::mutex> lock(g_ownersMutex);
  for (auto it = g_owners.begin(); it != g_owners.end();) {
    it = it->second == this ? g_owners.erase(it) : std::next(it);
  }
}

Effect FakeHost::Adopt(void* object) {
  std::lock_guard<std::mutex> lock(g_ownersMutex);
  g_owners[object] = this;
  return Effect(object);
}

void FakeHost::Forget(const void* object) {
  std::lock_guard<std::mutex> lock(g_ownersMutex);
  g_owners.erase(object);
}

int32_t __stdcall FakeHost::Callback(void* effect, int32_t code, int32_t a, int32_t b) {
  RunningCall* running = t_runningCalls == nullptr ? nullptr : &t_runningCalls->back();
  FakeHost* owner = OwnerOf(effect);
  if (running != nullptr && running->creator != nullptr) {
    // Inside LoadEffect: only the object being made may send.
    if (owner != nullptr) {
      ADD_FAILURE() << "message " << code << " came from effect " << Hex(effect)
                    << " while LoadEffect was making a new one";
      return owner->Receive(effect, code, a, b);
    }
    running->senders.push_back(effect);
    return running->creator->Receive(effect, code, a, b);
  }
  if (owner == nullptr) {
    ADD_FAILURE() << "message " << code << " came from " << Hex(effect)
                  << ", which is no effect of a live host (destroyed, or never made)";
    return 0;
  }
  if (running != nullptr && running->object != effect) {
    ADD_FAILURE() << "message " << code << " was sent as effect " << Hex(effect)
                  << " during a call into effect " << Hex(running->object);
  }
  return owner->Receive(effect, code, a, b);
}

int32_t FakeHost::Receive(void* effect, int32_t code, int32_t a, int32_t b) {
  RecordedMessage message{effect, code, a, b, {}, 0, GetCurrentThreadId()};
  if (readChannel) {
    std::memcpy(&message.channelDuringCall,
                static_cast<const uint8_t*>(effect) + effect_field::kChannel,
                sizeof message.channelDuringCall);
  }
  if (const size_t size = PayloadSize(code); size != 0 && b != 0) {
    const auto* bytes = static_cast<const uint8_t*>(AddressFrom(b));
    message.data.assign(bytes, bytes + size);
  }
  int32_t answer = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(std::move(message));
    if (auto it = answers_.find(code); it != answers_.end()) answer = it->second;
  }
  if (code == MessageLoadState && stateToRestore && b != 0) {
    std::memcpy(AddressFrom(b), &*stateToRestore, 4);
  }
  if (onMessage) onMessage(effect, code, a, b);
  return answer;
}

std::vector<RecordedMessage> FakeHost::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<RecordedMessage> FakeHost::Messages(const Effect& effect) const {
  std::vector<RecordedMessage> mine;
  for (RecordedMessage& m : Messages()) {
    if (m.effect == effect.object()) mine.push_back(std::move(m));
  }
  return mine;
}

std::vector<int32_t> FakeHost::Codes() const { return CodesOf(Messages()); }
std::vector<int32_t> FakeHost::Codes(const Effect& effect) const {
  return CodesOf(Messages(effect));
}

void FakeHost::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

void FakeHost::SetAnswer(int32_t code, int32_t answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[code] = answer;
}

const void* Effect::Entry(size_t slot) const { return EntryOf(object_, slot); }

uint32_t Effect::Call(size_t slot, const std::vector<uint32_t>& args) const {
  std::vector<uint32_t> words{Word(object_)};
  words.insert(words.end(), args.begin(), args.end());
  const CallingInto calling(object_);
  return CallStdcall(Entry(slot), words);
}

uint32_t Effect::Destroy(uint32_t flags) const {
  uint32_t result;
  {
    const CallingInto calling(object_);
    result = CallThiscall(Entry(SlotDestroy), object_, {flags});
  }
  FakeHost::Forget(object_);
  return result;
}

void Effect::SetChannel(int32_t value) const {
  Call(SlotSetParameter, {Word(kChannelParameterId), Word(&value), 0});
}

int32_t Effect::Process(FrameDescriptor* input, FrameDescriptor* output, uint32_t third) const {
  FrameDescriptor* inputs[1] = {input};
  FrameDescriptor* outputs[1] = {output};
  return static_cast<int32_t>(Call(SlotProcess, {Word(inputs), Word(outputs), third}));
}

// Tests live beside the DLL in the build tree.
std::wstring PluginLibrary::Path() { return WidePluginBesideProgram(); }

PluginLibrary::PluginLibrary() : host_(nullptr) {
  std::string problem;
  if (!module_.Open(Path(), &problem)) ADD_FAILURE() << Narrow(Path(), CP_UTF8) << ": " << problem;
}

PluginLibrary::PluginLibrary(FakeHost& host) : PluginLibrary() { host_ = &host; }

PluginLibrary::~PluginLibrary() = default;

const void* PluginLibrary::loadEffectEntry() const {
  return reinterpret_cast<const void*>(module_.loadEffect());
}
const void* PluginLibrary::getInfoEffectEntry() const {
  return reinterpret_cast<const void*>(module_.getInfoEffect());
}

void PluginLibrary::GetInfoEffect(char* nameBuffer, int32_t* kind, uint32_t* info) const {
  if (module() == nullptr) return;  // the failure is reported
  CallStdcall(getInfoEffectEntry(), {Word(nameBuffer), Word(kind), Word(info)});
}

void* PluginLibrary::LoadEffectRaw(int32_t context, HWND parent) const {
  if (host_ == nullptr) {
    ADD_FAILURE() << "LoadEffect through a PluginLibrary made without a host";
    return nullptr;
  }
  if (module() == nullptr) return nullptr;  // the failure is reported
  PushCall({nullptr, host_, {}});
  const uint32_t word = CallStdcall(
      loadEffectEntry(),
      {Word(reinterpret_cast<void*>(&FakeHost::Callback)), Word(context), Word(parent)});
  const std::vector<const void*> senders = std::move(Running().back().senders);
  PopCall();
  void* object = AddressFrom(static_cast<int32_t>(word));
  for (const void* sender : senders) {
    EXPECT_EQ(sender, object) << "a message during LoadEffect came from another object than "
                                 "the one LoadEffect returned";
  }
  if (object != nullptr) host_->Adopt(object);
  return object;
}

Effect PluginLibrary::LoadEffect(int32_t context, HWND parent) const {
  void* object = LoadEffectRaw(context, parent);
  EXPECT_NE(object, nullptr) << "LoadEffect returned null";
  return Effect(object);
}

std::vector<int32_t> CodesOf(const std::vector<RecordedMessage>& messages) {
  std::vector<int32_t> codes;
  for (const auto& m : messages) codes.push_back(m.code);
  return codes;
}

std::string Describe(const std::vector<int32_t>& codes) {
  std::ostringstream out;
  out << "{";
  for (size_t i = 0; i < codes.size(); ++i) out << (i ? ", " : "") << codes[i];
  out << "}";
  return out.str();
}
