// The effect object handed to the host: QVEffect with the operations of the
// channel selector replaced.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugin/qv_effect.h"

using Channel = int32_t;  // 0 red, 1 green, 2 blue

enum : Channel { ChannelRed = 0, ChannelGreen = 1, ChannelBlue = 2 };

class PlugIn : public QVEffect {
 public:
  PlugIn(HostCallback callback, int32_t context, void* parent);

  PlugIn* __thiscall Destroy(uint32_t flags) override;
  void __stdcall GetName(char* buffer) override;
  int32_t __stdcall Process(FrameDescriptor** inputs, FrameDescriptor** outputs,
                            int32_t unused) override;
  bool __stdcall GetPinName(int32_t index, int32_t kind, char* buffer) override;
  int32_t __stdcall Forward2(int32_t a, int32_t b) override;
  int32_t __stdcall Forward3(int32_t a, int32_t b) override;
  void __stdcall SetParameter(int32_t id, const int32_t* value, int32_t unused) override;
  int32_t __stdcall GetParameter(int32_t id, int32_t* out) override;
  int32_t __stdcall GetBufferRequirements(int32_t unused, int32_t direction,
                                          BufferRequirements* record) override;
  void* __stdcall GetWindow() override;
  void __stdcall SaveState() override;
  void __stdcall LoadState() override;
  int32_t __stdcall FormatChanged(int32_t a, int32_t b, StreamFormat format) override;
  void __stdcall RegisterParameters() override;

  // The one way the channel changes. `accepted` is the caller's range test
  // of v; an equal or refused value changes nothing and sends nothing.
  // Update: a host operation, the radio buttons are brought to the channel;
  // Leave: a click, which moved them itself.
  enum class Buttons { Leave, Update };
  void ChangeChannel(Channel v, bool accepted, Buttons buttons);

  // Formats one line with msvcrt.dll's formatter into a zeroed 280-byte
  // buffer and sends it with message 16. Returns the length sent, or 1 when
  // the text would not fit or cannot be formatted.
  int32_t HostLog(const char* format, ...) __attribute__((format(ms_printf, 2, 3)));

  void* dialogWindow;
  std::atomic<Channel> channel;  // written between messages 131 and 132, read once per frame
  int32_t redChoiceValue;
  int32_t greenChoiceValue;
  int32_t blueChoiceValue;

 protected:
  ~PlugIn() = default;
};
