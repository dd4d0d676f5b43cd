#pragma once
// State of the saver window that the settings dialog and About box share.
#include <windows.h>

// The module that owns the dialogs; set when the settings dialog is about to open.
extern HINSTANCE appInstance;
