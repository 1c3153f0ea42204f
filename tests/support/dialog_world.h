// What the dialog tests share: a host window that owns the dialogs, the
// plug-in loaded beside the test, and readers for the dialog's state.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "hostapi/dialog_ids.h"
#include "tests/support/fake_host.h"

constexpr WORD kItalianItaly = MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN);  // 1040

// A hidden top-level window standing in for the host's.
class HostWindow {
 public:
  HostWindow()
      : handle_(CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 40, 30, 300, 200, nullptr,
                                nullptr, nullptr, nullptr)) {}
  ~HostWindow() {
    if (IsWindow(handle_)) DestroyWindow(handle_);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND handle() const { return handle_; }

 private:
  HWND handle_;
};

// Check state of the three radio buttons, red first.
inline std::vector<UINT> Checked(HWND dialog) {
  return {IsDlgButtonChecked(dialog, IDC_RED_CHANNEL),
          IsDlgButtonChecked(dialog, IDC_GREEN_CHANNEL),
          IsDlgButtonChecked(dialog, IDC_BLUE_CHANNEL)};
}

// The state the buttons show when only `channel`'s is checked.
inline std::vector<UINT> OnlyChecked(int32_t channel) {
  std::vector<UINT> states(3, BST_UNCHECKED);
  states[static_cast<size_t>(channel)] = BST_CHECKED;
  return states;
}

// A click as the user makes it; the button sends its own notification.
inline void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

inline std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The dialog procedure the DLL gave `source` (by default `dialog` itself),
// called on `dialog` through the checked thunk like any other entry of the
// plug-in.
inline uint32_t CallDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                               HWND source = nullptr) {
  const auto proc =
      reinterpret_cast<const void*>(GetWindowLongPtrA(source ? source : dialog, DWLP_DLGPROC));
  return CallStdcall(proc, {Word(dialog), static_cast<uint32_t>(message),
                            static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam)});
}
