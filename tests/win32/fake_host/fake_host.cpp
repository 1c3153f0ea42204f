/*
 * Stands in for the host in tests of the plug-in DLL: it records what the plug-in sends and calls
 * into the plug-in through raw addresses. PluginLibrary loads the DLL and passes
 * FakeHost::Callback to its LoadEffect export, so a FakeHost has to exist before the plug-in sends
 * anything. A callback finds the current host through a file-wide pointer and is stored under a
 * mutex; Messages() hands out copies. Effect wraps the object LoadEffect returns and reaches its
 * methods by table slot.
 */
#include "fake_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

// The callback carries no pointer to a FakeHost, so the one constructed last is kept here and
// receives the messages.
FakeHost* g_current = nullptr;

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

FakeHost::FakeHost() { g_current = this; }
FakeHost::~FakeHost() {
  // A newer host may have taken over; destroying the older one must then leave the newer one
  // current.
  if (g_current == this) g_current = nullptr;
}

int32_t __stdcall FakeHost::Callback(void* effect, int32_t code, int32_t a, int32_t b) {
  if (g_current == nullptr) {
    ADD_FAILURE() << "callback with no host: code " << code;
    return 0;
  }
  return g_current->Receive(effect, code, a, b);
}

int32_t FakeHost::Receive(void* effect, int32_t code, int32_t a, int32_t b) {
  RecordedMessage message{effect, code, a, b, {}, 0, GetCurrentThreadId()};
  if (readChannel) {
    std::memcpy(&message.channelDuringCall, static_cast<const uint8_t*>(effect) + field::kChannel,
                sizeof message.channelDuringCall);
  }
  // Copied while the call is still running, so a test can read the payload after the sender's
  // buffer is gone. A zero b leaves data empty.
  if (const size_t size = PayloadSize(code); size != 0 && b != 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(b));
    message.data.assign(bytes, bytes + size);
  }
  int32_t answer = 0;
  {
    // The lock ends before onMessage runs: a hook that calls Messages() or SetAnswer() would
    // otherwise lock the same non-recursive mutex twice. The answer is already read by then, so a
    // hook's SetAnswer() counts from the next message.
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(std::move(message));
    if (auto it = answers_.find(code); it != answers_.end()) answer = it->second;
  }
  // Done after the payload copy, so the recorded data shows the buffer as the plug-in passed it.
  if (code == MessageLoadState && stateToRestore && b != 0) {
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(b)), &*stateToRestore, 4);
  }
  if (onMessage) onMessage(effect, code, a, b);
  return answer;
}

std::vector<RecordedMessage> FakeHost::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<int32_t> FakeHost::Codes() const { return CodesOf(Messages()); }

void FakeHost::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

void FakeHost::SetAnswer(int32_t code, int32_t answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[code] = answer;
}

const void* Effect::Entry(size_t slot) const {
  const void* const* table = *static_cast<const void* const* const*>(object_);
  return table[slot];
}

uint32_t Effect::Call(size_t slot, const std::vector<uint32_t>& args) const {
  std::vector<uint32_t> words{Word(object_)};
  words.insert(words.end(), args.begin(), args.end());
  return CallStdcall(Entry(slot), words);
}

uint32_t Effect::Destroy(uint32_t flags) const {
  // Unlike the slots reached through Call(), this one takes the object in ECX, which leaves flags
  // as the sole stack word.
  return CallThiscall(Entry(SlotDestroy), object_, {flags});
}

void Effect::SetChannel(int32_t value) const {
  Call(SlotSetParameter, {1, Word(&value), 0});
}

int32_t Effect::Process(FrameDescriptor* input, FrameDescriptor* output, uint32_t third) const {
  FrameDescriptor* inputs[1] = {input};
  FrameDescriptor* outputs[1] = {output};
  return static_cast<int32_t>(Call(SlotProcess, {Word(inputs), Word(outputs), third}));
}

std::string PluginLibrary::Path() {
  // Tests live beside the DLL in the build tree.
  char exe[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path(exe, length);
  // The + 1 keeps the separator: in "C:\build\t.exe" the last one is at index 8, so nine
  // characters, "C:\build\", go before the DLL's name.
  return path.substr(0, path.find_last_of("\\/") + 1) + "Vexelchroma.dll";
}

PluginLibrary::PluginLibrary() : module_(LoadLibraryA(Path().c_str())) {
  if (module_ == nullptr) {
    ADD_FAILURE() << "LoadLibrary(" << Path() << ") failed, error " << GetLastError();
  }
}

PluginLibrary::~PluginLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

const void* PluginLibrary::Export(const char* name) const {
  return reinterpret_cast<const void*>(GetProcAddress(module_, name));
}

void PluginLibrary::GetInfoEffect(char* nameBuffer, int32_t* kind, uint32_t* info) const {
  CallStdcall(Export("GetInfoEffect"), {Word(nameBuffer), Word(kind), Word(info)});
}

void* PluginLibrary::LoadEffectRaw(int32_t context, HWND parent) const {
  const uint32_t object = CallStdcall(
      Export("LoadEffect"),
      {Word(reinterpret_cast<void*>(&FakeHost::Callback)), Word(context), Word(parent)});
  return reinterpret_cast<void*>(static_cast<uintptr_t>(object));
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
