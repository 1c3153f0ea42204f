#include "effect/settings_dialog.h"

#include <atomic>

#include "hostapi/dialog_ids.h"

namespace {

constexpr int kGrowth = 12;  // pixels added below the template's height
constexpr int kLabelX = 10;
constexpr int kLabelAboveBottom = 30;
constexpr char kLabelText[] = "SSE Processing Enabled";

// Posted by another thread's change; the channel travels in the dialog's own
// window word, never through the object, so an update that arrives after
// the object is gone reads nothing of it.
constexpr UINT kShowQueuedChannel = WM_APP + 1;
// The dialog's DWLP_USER word, only ever replaced whole in one call:
// - kQueued | channel: another thread's change not shown yet, one post on
//   its way (other threads write nothing else);
// - kMoved: the dialog's thread moved the buttons (a queued update shown, a
//   host change or a click) since the last click began. A click whose
//   messages the host handled while dispatching may have been overtaken:
//   this tells it so, and it rewrites the buttons from the channel;
// - 0: nothing since the last click began.
constexpr LONG_PTR kQueued = 0x100;
constexpr LONG_PTR kMoved = 0x200;
constexpr LONG_PTR kChannelBits = 0xFF;

LONG_PTR ReplaceWord(HWND dialog, LONG_PTR value) {
  return SetWindowLongPtrA(dialog, DWLP_USER, value);
}

bool Attached(HWND dialog) { return GetWindowLongPtrA(dialog, GWLP_USERDATA) != 0; }

void CheckOnly(HWND dialog, Channel channel) {
  for (int id = IDC_RED_CHANNEL; id <= IDC_BLUE_CHANNEL; ++id) {
    CheckDlgButton(dialog, id, BST_UNCHECKED);
  }
  CheckDlgButton(dialog, IDC_RED_CHANNEL + channel, BST_CHECKED);
}

void InitDialog(HWND window, LPARAM effect) {
  SetWindowLongPtrA(window, GWLP_USERDATA, effect);
  CheckDlgButton(window, IDC_RED_CHANNEL, BST_CHECKED);
  RECT rect;
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  SetWindowPos(window, nullptr, 0, 0, width, height + kGrowth, SWP_NOMOVE | SWP_NOZORDER);
  HWND label = GetDlgItem(window, IDC_PROCESSING_LABEL);
  SetWindowPos(label, nullptr, kLabelX, height - kLabelAboveBottom, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  SetWindowTextA(label, kLabelText);
  ShowWindow(label, SW_SHOW);
}

// Shows the channel of an update taken from the word, if one was queued and
// the dialog is still tied to its object.
void CheckQueued(HWND dialog, LONG_PTR word) {
  if ((word & kQueued) == 0 || !Attached(dialog)) return;
  CheckOnly(dialog, static_cast<Channel>(word & kChannelBits));
}

void Command(HWND window, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED) return;
  const uint16_t index = static_cast<uint16_t>(LOWORD(wParam) - IDC_RED_CHANNEL);
  if (index > ChannelBlue) return;
  if (lParam == 0) return;  // a menu or accelerator, not a button
  // Null once the object is gone: its destructor cuts the tie.
  auto* effect = reinterpret_cast<PlugIn*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (effect == nullptr) return;
  // From here on anything else that moves the buttons leaves kMoved. An
  // update still queued is older than the click and is taken now; the
  // channel is then shown once the click's change is done.
  const bool overtaken = (ReplaceWord(window, 0) & kQueued) != 0;
  if (overtaken && effect->channel.load(std::memory_order_relaxed) == index) {
    // The click changes nothing, yet the update it took may be one the
    // buttons never showed: a host may send the command without the button
    // moving. Its post finds nothing now, so it is shown here.
    CheckOnly(window, static_cast<Channel>(index));
  } else {
    // The index was range-tested above. Automatic radio buttons move their
    // check marks themselves.
    effect->ChangeChannel(index, /*accepted=*/true,
                          overtaken ? PlugIn::Buttons::Update : PlugIn::Buttons::Leave);
  }
  // The object may be gone now. This click moved the buttons, which a click
  // whose messages are being handled around it must know; an update queued
  // meanwhile is shown as it would be when dispatched.
  CheckQueued(window, ReplaceWord(window, kMoved));
}

void ShowQueuedChannel(HWND window) {
  // A post whose update something else took finds nothing, and leaves the
  // word as it is.
  if ((GetWindowLongPtrA(window, DWLP_USER) & kQueued) == 0) return;
  // Only the dialog's thread takes kQueued away, so it is still there.
  CheckQueued(window, ReplaceWord(window, kMoved));
}

}  // namespace

HWND CreateSettingsDialog(HMODULE module, HWND owner, PlugIn* effect) {
  return CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_SETTINGS), owner, SettingsDialogProc,
                            reinterpret_cast<LPARAM>(effect));
}

void DetachSettingsDialog(const PlugIn* effect) {
  // Only our own tie: a handle the host already destroyed and Windows reused
  // is left alone.
  const HWND dialog = static_cast<HWND>(effect->dialogWindow);
  if (dialog != nullptr &&
      GetWindowLongPtrA(dialog, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(effect)) {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
  }
}

void ShowChannel(const PlugIn* effect, PlugIn::Buttons buttons) {
  const HWND dialog = static_cast<HWND>(effect->dialogWindow);
  if (dialog == nullptr) return;
  if (GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId()) {
    // Taken first: what is shown now is newer than anything queued. A click
    // rewrites the buttons only if something moved them during its change.
    const LONG_PTR word = ReplaceWord(dialog, kMoved);
    if (buttons == PlugIn::Buttons::Update || (word & (kQueued | kMoved)) != 0) {
      CheckOnly(dialog, effect->channel.load());
    }
    return;
  }
  // A sent message would wait for the dialog's thread, which may be waiting
  // for us. One post at a time is enough: it shows whatever is queued last.
  // Another thread may store its channel between our read and our write, so
  // write again until what we wrote is still the channel.
  for (;;) {
    const Channel shown = effect->channel.load();
    const LONG_PTR before = ReplaceWord(dialog, kQueued | shown);
    // A post that fails (a full queue, a window already gone) must not leave
    // the word queued, or no later change would post again; kMoved keeps a
    // click running on the dialog's thread from trusting its buttons.
    if ((before & kQueued) == 0 && !PostMessageA(dialog, kShowQueuedChannel, 0, 0)) {
      ReplaceWord(dialog, kMoved);
    }
    if (effect->channel.load() == shown) return;
  }
}

INT_PTR CALLBACK SettingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(window, lParam);
      return FALSE;  // the system places no initial focus
    case WM_COMMAND:
      Command(window, wParam, lParam);
      return TRUE;
    case kShowQueuedChannel:
      ShowQueuedChannel(window);
      return FALSE;  // nothing for the system to do with it either way
    default:
      return FALSE;
  }
}
