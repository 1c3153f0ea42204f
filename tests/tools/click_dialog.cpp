// Plays the user of the plug-in's settings window from another process:
// waits until the window is shown, clicks the radio button with the given
// control id and closes the window. The handle comes from vexelhost's trace,
// so a window of some other test is never touched.
// Usage: click_dialog WINDOW_HANDLE CONTROL_ID
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: click_dialog WINDOW_HANDLE CONTROL_ID\n", stderr);
    return 2;
  }
  auto* dialog = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(argv[1], nullptr, 0)));
  const int id = std::atoi(argv[2]);
  for (int tries = 0; tries < 400; ++tries) {
    if (!IsWindow(dialog)) {
      std::fprintf(stderr, "click_dialog: %s is not a window\n", argv[1]);
      return 1;
    }
    if (IsWindowVisible(dialog)) {
      HWND button = GetDlgItem(dialog, id);
      if (button == nullptr) {
        std::fprintf(stderr, "click_dialog: the window has no control %d\n", id);
        return 1;
      }
      SendMessageA(button, BM_CLICK, 0, 0);
      PostMessageA(dialog, WM_CLOSE, 0, 0);
      return 0;
    }
    Sleep(50);
  }
  std::fputs("click_dialog: the window was not shown within 20 s\n", stderr);
  return 1;
}
