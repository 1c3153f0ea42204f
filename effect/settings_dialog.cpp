#include "settings_dialog.h"

#include "dialog_ids.h"
#include "plugin/plug_in.h"

namespace {

constexpr int kGrowth = 12;         // pixels added below the template's height
constexpr int kLabelX = 10;
constexpr int kLabelAboveBottom = 30;
constexpr char kLabelText[] = "SSE Processing Enabled";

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

}  // namespace

HWND CreateSettingsDialog(HMODULE module, HWND owner, PlugIn* effect) {
  return CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_SETTINGS), owner, SettingsDialogProc,
                            reinterpret_cast<LPARAM>(effect));
}

INT_PTR CALLBACK SettingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(window, lParam);
      return FALSE;  // the system places no initial focus
    case WM_COMMAND:
      Command(window, wParam, lParam);
      return TRUE;
    default:
      return FALSE;
  }
}
