// Plays the user of the plug-in's settings window in another process: waits
// for the window, clicks the radio button given by its control id, closes it.
// Usage: click_dialog CONTROL_ID
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: click_dialog CONTROL_ID\n", stderr);
    return 2;
  }
  const int id = std::atoi(argv[1]);
  for (int tries = 0; tries < 400; ++tries) {
    HWND dialog = FindWindowA("#32770", "Dialog");
    if (dialog != nullptr && IsWindowVisible(dialog)) {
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
  std::fputs("click_dialog: no visible settings window within 20 s\n", stderr);
  return 1;
}
