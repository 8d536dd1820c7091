// The updater's own window messages, by id. Delivered through the window-message layer
// (platform/WindowMessage.h), which also holds the pipe hop's WM_IPC_* ids shared with the lobby.
#pragma once

#include "platform/WindowMessage.h"

// Task to panel, posted: wParam the task id, lParam the event code.
constexpr UINT WM_UPDATE_TASK_EVENT = WM_USER + 4211;  // 5235
// Download-list row to its list, posted.
constexpr UINT WM_TASKROW_DONE = 4346;
// Root widget to its host window, posted: wParam 0, lParam 0.
constexpr UINT WM_QDUI_REDRAW = 9912;
// Controller to panel, sent: wParam the skin id or 0, lParam 1 to pass it to child windows.
constexpr UINT WM_QDUI_SKINCHANGED = 9913;
// Tray icon to the main dialog: lParam the mouse message.
constexpr UINT WM_TRAY_NOTIFY = 0x1401;
// Menu and control commands: wParam the command id.
constexpr UINT WM_COMMAND = 0x0111;
// Asks a window (the main dialog) to close, sent.
constexpr UINT WM_CLOSE = 0x0010;
