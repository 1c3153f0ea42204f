#include "tools/vexelhost/plugin_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hostapi/frame_layout.h"
#include "hostapi/host_interface.h"
#include "hostkit/calls.h"
#include "hostkit/win32_error.h"
#include "tools/vexelhost/output_file.h"

namespace {

// One host per process: the callback carries only the effect's address.
PluginHost* g_host = nullptr;

int32_t __stdcall HostCallbackEntry(QVEffect* effect, int32_t code, int32_t a, int32_t b) {
  return g_host != nullptr ? g_host->Message(effect, code, a, b) : 0;
}

// A host text field: at most 280 bytes, printable, quoted.
std::string HostText(const char* text) {
  std::string s(text, strnlen(text, kHostTextSize));
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return s;
}

constexpr int32_t kMaxChoices = 64;  // a sane bound on what the plug-in claims
constexpr char kParentClass[] = "VexelhostParent";

// The settings window has no button that ends it; the host notices the
// close box, Enter and Esc itself.
WNDPROC g_dialogProc = nullptr;
bool g_dialogClosed = false;

LRESULT CALLBACK ClosingDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool closeCommand =
      message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL);
  if (message == WM_CLOSE || closeCommand) {
    g_dialogClosed = true;
    PostMessageA(window, WM_NULL, 0, 0);  // wakes the loop if this came by SendMessage
    return 0;
  }
  return CallWindowProcA(g_dialogProc, window, message, wParam, lParam);
}

}  // namespace

PluginHost::PluginHost(bool trace) : trace_(trace) { g_host = this; }

PluginHost::~PluginHost() {
  if (effect_ != nullptr) {
    Trace("destructor(flags 1)");
    CallDestructor(effect_, 1);
  }
  // The settings window is owned by the parent and goes with it.
  if (parent_ != nullptr) DestroyWindow(parent_);
  g_host = nullptr;
}

void PluginHost::Trace(const char* format, ...) const {
  if (!trace_) return;
  std::fputs("trace: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

bool PluginHost::Load(const std::wstring& path, std::string* problem) {
  // A bad DLL must give a message, not a system error box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  if (!module_.Open(path, problem)) return false;

  char name[kHostTextSize] = {};
  int32_t kind = 0;
  uint32_t info[8] = {};
  module_.getInfoEffect()(name, &kind, info);
  effectName_ = HostText(name);
  Trace("GetInfoEffect -> name \"%s\", kind %d, info %u %u %u %u %u", effectName_.c_str(), kind,
        info[0], info[1], info[2], info[3], info[4]);
  if (effectName_.empty()) effectName_ = "plug-in";

  // The effect's settings window needs an owner; ours stays hidden. Without
  // a display there is none, and the effect works without its window.
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kParentClass;
  RegisterClassA(&windowClass);
  parent_ =
      CreateWindowExA(0, kParentClass, "vexelhost", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, 320, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (parent_ == nullptr) Trace("no parent window: %s", Win32ErrorText(GetLastError()).c_str());

  Trace("LoadEffect(callback, context 0, parent 0x%08x)", Word(parent_));
  effect_ = module_.loadEffect()(HostCallbackEntry, 0, parent_);
  if (effect_ == nullptr) {
    *problem = "LoadEffect returned no effect";
    return false;
  }
  Trace("  = effect 0x%08x", Word(effect_));

  char text[kHostTextSize] = {};
  EntryAt<GetNameEntry>(SlotGetName)(effect_, text);
  Trace("GetName -> \"%s\"", HostText(text).c_str());
  for (int32_t pin : {PinInput, PinOutput}) {
    std::memset(text, 0, sizeof text);
    EntryAt<GetPinNameEntry>(SlotGetPinName)(effect_, 0, pin, text);
    Trace("GetPinName(0, %d) -> \"%s\"", pin, HostText(text).c_str());
  }
  Trace("RegisterParameters");
  EntryAt<NoArgumentEntry>(SlotRegisterParameters)(effect_);
  return true;
}

std::string PluginHost::ChoiceName(int32_t value) const {
  for (const ChannelChoice& c : choices_) {
    if (c.value == value) return c.label;
  }
  return "unknown";
}

void PluginHost::SetChannel(int32_t value) {
  Trace("SetParameter(%d, %d)", kChannelParameterId, value);
  EntryAt<SetParameterEntry>(SlotSetParameter)(effect_, kChannelParameterId, &value, 0);
}

int32_t PluginHost::Channel() {
  int32_t value = -1;
  const int32_t result =
      EntryAt<GetParameterEntry>(SlotGetParameter)(effect_, kChannelParameterId, &value);
  Trace("GetParameter(%d) = %d, value %d (%s)", kChannelParameterId, result, value,
        ChoiceName(value).c_str());
  return value;
}

void PluginHost::RestoreState(int32_t state) {
  state_ = state;
  haveState_ = true;
  Trace("LoadState");
  EntryAt<NoArgumentEntry>(SlotLoadState)(effect_);
}

int32_t PluginHost::SaveState() {
  Trace("SaveState");
  EntryAt<NoArgumentEntry>(SlotSaveState)(effect_);
  return state_;
}

bool PluginHost::RunDialog(std::string* problem) {
  Trace("GetWindow");
  auto* dialog = static_cast<HWND>(EntryAt<GetWindowEntry>(SlotGetWindow)(effect_));
  Trace("  = window 0x%08x", Word(dialog));
  if (dialog == nullptr || !IsWindow(dialog)) {
    *problem = "the plug-in has no settings window (GetWindow returned none; is there a display?)";
    return false;
  }
  g_dialogClosed = false;
  g_dialogProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ClosingDialogProc)));
  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
  std::fputs("vexelhost: choose in the settings window, then close it to start\n", stderr);
  MSG msg;
  while (!g_dialogClosed && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  ShowWindow(dialog, SW_HIDE);
  SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_dialogProc));
  return true;
}

void PluginHost::Process(uint8_t* input, uint8_t* output, int32_t width, int32_t height,
                         size_t step) {
  if (width != lastWidth_ || height != lastHeight_) {
    lastWidth_ = width;
    lastHeight_ = height;
    bufferSize_ = static_cast<int32_t>(step * static_cast<size_t>(height));
    // Only words 1 and 2, the size, mean something to the effect.
    StreamFormat format = {};
    format.words[1] = width;
    format.words[2] = height;
    Trace("FormatChanged(0, 0, %dx%d)", width, height);
    EntryAt<FormatChangedEntry>(SlotFormatChanged)(effect_, 0, 0, format);
    BufferRequirements needs = {};
    Trace("GetBufferRequirements(0, %d)", PinOutput);
    const int32_t result = EntryAt<GetBufferRequirementsEntry>(SlotGetBufferRequirements)(
        effect_, 0, PinOutput, &needs);
    Trace("  = %d: alignment %d, flag %u, size %d, %d", result, needs.alignment, needs.flag,
          needs.size, needs.sizeAgain);
  }
  FrameDescriptor in = DescribeFrame(input, width, height);
  FrameDescriptor out = DescribeFrame(output, width, height);
  FrameDescriptor* inputs[1] = {&in};
  FrameDescriptor* outputs[1] = {&out};
  ++frames_;
  Trace("Process(frame %llu, %dx%d, step %u)", static_cast<unsigned long long>(frames_), width,
        height, static_cast<unsigned>(step));
  EntryAt<ProcessEntry>(SlotProcess)(effect_, inputs, outputs, 0);
}

int32_t PluginHost::Message(void* effect, int32_t code, int32_t a, int32_t b) {
  (void)effect;
  const void* address = AddressFrom(b);
  int32_t answer = 0;
  bool bIsAddress = true;
  const char* name = "unknown";
  std::string summary;
  switch (code) {
    case MessageBufferSize:
      name = "buffer size";
      answer = bufferSize_;
      bIsAddress = false;
      break;
    case MessageSaveState:
      name = "save state";
      if (a == 4 && address != nullptr) {
        std::memcpy(&state_, address, sizeof state_);
        haveState_ = true;
        summary = ": " + std::to_string(state_) + " (" + ChoiceName(state_) + ")";
      } else {
        summary = ": ignored, not 4 bytes";
      }
      break;
    case MessageLoadState:
      name = "load state";
      if (a == 4 && address != nullptr && haveState_) {
        std::memcpy(const_cast<void*>(address), &state_, sizeof state_);
        summary = ": gave " + std::to_string(state_) + " (" + ChoiceName(state_) + ")";
      } else {
        summary = ": nothing given";
      }
      break;
    case MessageLog: {
      name = "log";
      const std::string text =
          address != nullptr ? HostText(static_cast<const char*>(address)) : "";
      std::fprintf(stderr, "%s: %s\n", effectName_.c_str(), text.c_str());
      summary = ": \"" + text + "\"";
      break;
    }
    case MessageFormat:
      name = "stream format";
      if (address != nullptr) {
        StreamFormat format;
        std::memcpy(&format, address, sizeof format);
        summary = ": " + std::to_string(format.words[1]) + "x" + std::to_string(format.words[2]);
      }
      break;
    case MessageRegisterParameters: {
      name = "register parameters";
      const auto* descriptor = static_cast<const ParameterDescriptor*>(address);
      if (descriptor == nullptr) break;
      summary = ": \"" + HostText(descriptor->name) + "\"";
      const ParameterChoiceList* list = descriptor->choiceList;
      if (list == nullptr || list->choices == nullptr || list->count <= 0 ||
          list->count > kMaxChoices) {
        summary += ", no choices";
        break;
      }
      choices_.clear();
      summary += ", " + std::to_string(list->count) + " choices:";
      for (int32_t i = 0; i < list->count; ++i) {
        const ParameterChoice& choice = list->choices[i];
        if (choice.value == nullptr) continue;
        choices_.push_back({HostText(choice.label), *choice.value});
        summary += (i == 0 ? " \"" : ", \"") + choices_.back().label +
                   "\"=" + std::to_string(choices_.back().value);
      }
      break;
    }
    case MessageChannelChanged:
      name = "channel changed";
      bIsAddress = false;
      break;
    case MessageChannelChanging:
      name = "channel changing";
      bIsAddress = false;
      break;
    case MessageChannelStored:
      name = "channel stored";
      bIsAddress = false;
      break;
    default:
      bIsAddress = false;
      break;
  }
  if (bIsAddress) {
    Trace("  message %d (%s) a=%d b=0x%08x -> %d%s", code, name, a, static_cast<uint32_t>(b),
          answer, summary.c_str());
  } else {
    Trace("  message %d (%s) a=%d b=%d -> %d%s", code, name, a, b, answer, summary.c_str());
  }
  return answer;
}
