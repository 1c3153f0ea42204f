// Drives a plug-in DLL the way its host application does: through the two
// exports and raw entries of the effect object's table, answering the
// messages the effect sends back through the host callback.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/host_interface.h"
#include "hostkit/plugin_module.h"

struct ChannelChoice {
  std::string label;  // as registered, e.g. "Green"
  int32_t value;      // what SetParameter takes for it
};

class PluginHost {
 public:
  explicit PluginHost(bool trace);
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;
  ~PluginHost();  // destroys the effect, its parent window, unloads the DLL

  // LoadLibrary, the exports, LoadEffect with a hidden parent window, the
  // names, RegisterParameters. On failure `problem` names what is wrong.
  bool Load(const std::wstring& path, std::string* problem);

  const std::vector<ChannelChoice>& Choices() const { return choices_; }
  std::string ChoiceName(int32_t value) const;

  void SetChannel(int32_t value);
  int32_t Channel();
  void RestoreState(int32_t state);
  int32_t SaveState();  // the 4 bytes the effect hands over through message 13

  // Shows the plug-in's settings window until the user closes it.
  bool RunDialog(std::string* problem);

  // FormatChanged and GetBufferRequirements when the size differs from the
  // last frame's, then Process. Both frames have `step`-byte rows.
  void Process(uint8_t* input, uint8_t* output, int32_t width, int32_t height, size_t step);

  // Called from the host callback.
  int32_t Message(void* effect, int32_t code, int32_t a, int32_t b);

 private:
  template <typename Entry>
  Entry EntryAt(size_t slot) const {
    return TypedEntryOf<Entry>(effect_, slot);
  }
  void Trace(const char* format, ...) const __attribute__((format(gnu_printf, 2, 3)));

  bool trace_;
  PluginModule module_;
  HWND parent_ = nullptr;
  QVEffect* effect_ = nullptr;
  std::string effectName_;
  std::vector<ChannelChoice> choices_;
  bool haveState_ = false;
  int32_t state_ = 0;       // answered to message 14, filled by message 13
  int32_t bufferSize_ = 0;  // answered to message 11
  int32_t lastWidth_ = 0;
  int32_t lastHeight_ = 0;
  uint64_t frames_ = 0;
};
