// Shows one effect's settings dialog the way a host does, so that
// scripts/dialog-screenshot.sh can capture it.
// Usage: dialog_preview READY_FILE [SECONDS]
// Once the dialog is drawn, writes into READY_FILE
//   ready LEFT TOP RIGHT BOTTOM TEXT_W TEXT_H LABEL_W LABEL_H
// (the dialog's window rectangle, the label text's extent and the label's
// size, in pixels), then keeps the dialog up for SECONDS (60).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hostapi/dialog_ids.h"
#include "hostapi/host_interface.h"
#include "hostkit/plugin_module.h"

namespace {

int32_t __stdcall SilentHost(QVEffect*, int32_t, int32_t, int32_t) { return 0; }

// Dispatches whatever is queued, for `ms` milliseconds.
void Pump(DWORD ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dialog_preview READY_FILE [SECONDS]\n");
    return 2;
  }
  const DWORD seconds = argc > 2 ? static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)) : 60;

  const std::string dll = PluginBesideProgram();
  PluginModule plugin;
  std::string problem;
  if (!plugin.Open(dll, &problem)) {
    std::fprintf(stderr, "%s: %s\n", dll.c_str(), problem.c_str());
    return 1;
  }
  // The host's own window stays hidden; the dialog it owns is shown alone.
  HWND host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
  QVEffect* effect = plugin.loadEffect()(SilentHost, 0, host);
  if (effect == nullptr) {
    std::fprintf(stderr, "LoadEffect returned null\n");
    return 1;
  }
  auto* dialog = static_cast<HWND>(TypedEntryOf<GetWindowEntry>(effect, SlotGetWindow)(effect));
  if (dialog == nullptr) {
    std::fprintf(stderr, "the effect has no dialog (no display?)\n");
    return 1;
  }

  // Centred on the desktop, as a host might place it.
  RECT desktop, rect;
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(dialog, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  SetWindowPos(dialog, HWND_TOP, (desktop.right - width) / 2, (desktop.bottom - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(dialog);
  UpdateWindow(dialog);
  Pump(500);

  GetWindowRect(dialog, &rect);
  // Whether the label's text fits the label at the font the dialog got.
  HWND label = GetDlgItem(dialog, IDC_PROCESSING_LABEL);
  char text[64] = {};
  const int length = GetWindowTextA(label, text, sizeof text);
  HDC dc = GetDC(label);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
  SIZE needed{};
  GetTextExtentPoint32A(dc, text, length, &needed);
  SelectObject(dc, previous);
  ReleaseDC(label, dc);
  RECT labelRect;
  GetClientRect(label, &labelRect);
  if (FILE* ready = std::fopen(argv[1], "wb")) {
    std::fprintf(ready, "ready %ld %ld %ld %ld %ld %ld %ld %ld\n", rect.left, rect.top, rect.right,
                 rect.bottom, needed.cx, needed.cy, labelRect.right, labelRect.bottom);
    std::fclose(ready);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  Pump(seconds * 1000);
  return 0;
}
