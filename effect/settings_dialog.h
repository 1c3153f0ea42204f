// The settings dialog and its tie to one effect object. The effect reaches
// the dialog's window only through these: attaching (at creation),
// detaching (at destruction) and bringing the buttons to the channel.
#pragma once

#include <windows.h>

#include "plugin/plug_in.h"

// Creates the hidden settings dialog of `effect` from template 101 of
// `module`, owned by `owner`, tied to `effect` from WM_INITDIALOG on. Null
// when it cannot be created.
HWND CreateSettingsDialog(HMODULE module, HWND owner, PlugIn* effect);

// Cuts the dialog's tie to `effect`: a later click or queued update finds no
// object and does nothing.
void DetachSettingsDialog(const PlugIn* effect);

// After an accepted change of `effect`'s channel. On the dialog's own thread
// the buttons are rewritten at once (for a click, only if something else
// moved them or queued an update while its change ran). From any other
// thread nothing waits for the dialog's thread: the dialog is asked to show
// the channel when it next dispatches.
void ShowChannel(const PlugIn* effect, PlugIn::Buttons buttons);

INT_PTR CALLBACK SettingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
