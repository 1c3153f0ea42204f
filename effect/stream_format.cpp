#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hostapi/host_interface.h"
#include "plugin/effect_lifetime.h"
#include "plugin/plug_in.h"

namespace {

constexpr char kInputPinName[] = "VideoInput";
constexpr char kOutputPinName[] = "RGBOut";

}  // namespace

bool PlugIn::GetPinName(int32_t, int32_t kind, char* buffer) {
  // Names go by kind only; the index does not enter them.
  if (kind == PinInput) {
    std::memcpy(buffer, kInputPinName, sizeof kInputPinName);
  } else if (kind == PinOutput) {
    std::memcpy(buffer, kOutputPinName, sizeof kOutputPinName);
  }
  return true;
}

int32_t PlugIn::GetBufferRequirements(int32_t, int32_t direction, BufferRequirements* record) {
  if (direction != PinInput && direction != PinOutput) return -1;
  const HostCall call(this);
  // The record is the host's: it is filled even if the host destroyed us
  // while answering.
  const int32_t size = SendHostMessage(MessageBufferSize, 0, 2);
  record->size = size;
  record->sizeAgain = size;
  record->alignment = 4096;
  record->flag = 1;
  return direction;
}

int32_t PlugIn::FormatChanged(int32_t a, int32_t b, StreamFormat format) {
  const StreamFormat copy = format;
  if (a == 0 && b == 0) {
    const HostCall call(this);
    HostLog("Cambiato Frame di Ingresso: %d x %d", copy.words[1], copy.words[2]);
    if (call.Ended()) return 0;
    SendHostMessage(MessageFormat, 0, AddressWord(&copy));
  }
  return 0;
}

int32_t PlugIn::HostLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // The whole text's length first, so that only a text that fits is
  // formatted: at most kHostTextSize - 2 characters, leaving a zero after
  // the terminator. A formatter error (-1) sends nothing either.
  const int length = _vscprintf(format, args);
  char buffer[kHostTextSize] = {};
  const bool fits = length >= 0 && length + 1 < static_cast<int>(kHostTextSize);
  const bool formatted = fits && _vsnprintf(buffer, kHostTextSize - 1, format, again) == length;
  va_end(again);
  va_end(args);
  if (!formatted) return 1;
  SendHostMessage(MessageLog, 0, AddressWord(buffer));
  return length;
}
