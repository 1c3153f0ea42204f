#pragma once

#include <windows.h>

class PlugIn;

// Creates the hidden settings dialog of `effect` from template 101 of
// `module`, owned by `owner`. Null when it cannot be created.
HWND CreateSettingsDialog(HMODULE module, HWND owner, PlugIn* effect);

INT_PTR CALLBACK SettingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
