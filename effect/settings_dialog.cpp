#include "settings_dialog.h"

#include <atomic>

#include "dialog_ids.h"

namespace {

constexpr int kGrowth = 12;  // pixels added below the template's height
constexpr int kLabelX = 10;
constexpr int kLabelAboveBottom = 30;
constexpr char kLabelText[] = "SSE Processing Enabled";

// Posted by another thread's change; the channel travels in the dialog's own
// window word, never through the object, so an update that arrives after
// the object is gone reads nothing of it.
constexpr UINT kShowQueuedChannel = WM_APP + 1;
// The dialog's DWLP_USER word: the channel to show | kQueued while a posted
// update has not been taken; 0 otherwise. Read and replaced in one call.
constexpr LONG_PTR kQueued = 0x100;
constexpr LONG_PTR kChannelBits = 0xFF;

LONG_PTR ReplaceQueued(HWND dialog, LONG_PTR value) {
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

void Command(HWND window, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED) return;
  const uint16_t index = static_cast<uint16_t>(LOWORD(wParam) - IDC_RED_CHANNEL);
  if (index > ChannelBlue) return;
  if (lParam == 0) return;  // a menu or accelerator, not a button
  // Null once the object is gone: its destructor cuts the tie.
  auto* effect = reinterpret_cast<PlugIn*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (effect == nullptr) return;
  // The index was range-tested above. Automatic radio buttons move their
  // check marks themselves.
  effect->ChangeChannel(index, /*accepted=*/true, PlugIn::Buttons::Leave);
}

void ShowQueuedChannel(HWND window) {
  const LONG_PTR queued = ReplaceQueued(window, 0);
  if ((queued & kQueued) == 0 || !Attached(window)) return;
  CheckOnly(window, static_cast<Channel>(queued & kChannelBits));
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
    // Taken first: what is shown now is newer than anything queued.
    const LONG_PTR queued = ReplaceQueued(dialog, 0);
    if (buttons == PlugIn::Buttons::Update || (queued & kQueued) != 0) {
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
    const LONG_PTR before = ReplaceQueued(dialog, kQueued | shown);
    // A post that fails (a full queue, a window already gone) must not leave
    // the word marked, or no later change would post again.
    if ((before & kQueued) == 0 && !PostMessageA(dialog, kShowQueuedChannel, 0, 0)) {
      ReplaceQueued(dialog, 0);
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
