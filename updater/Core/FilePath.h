// The updater's path and folder helpers, over the shared ones of util/Path.h (ToFsPath turns a
// data path with '\' into the filesystem's form; FileExists). '/' is accepted wherever a
// separator is.
// All functions are reentrant and may be called from any thread.
#pragma once

#include <atomic>
#include <string>

#include "util/Path.h"

// The folder of the module holding `address` (the program itself when null), with a trailing '/';
// REFRESHKIT_HOME, when set, stands for the program's folder. Empty when it cannot be found.
std::string GetModuleFolder(const void* address = nullptr);
// GetModuleFolder() followed by the relative path.
std::string MakeProgramPath(const std::string& relative);

// GetDirPart: the path up to and with its last '\' (or, without one, its last '/'); empty when
// it has neither.
std::string GetFolderPart(const std::string& path);
// The part after the last '\' (or, without one, after the last '/'); the whole path otherwise.
std::string GetFileNamePart(const std::string& path);
std::string ToForwardSlashes(const std::string& path);
std::string ToBackslashes(const std::string& path);
// Removes trailing white space, then one trailing '\'.
void TrimTrailingBackslash(std::string& path);

// The size of a regular file that can be opened for reading; 0 otherwise.
double GetFileSize64(const std::string& path);
bool FolderExists(const std::string& path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool CreateDirectoryPath(const std::string& path);

// Deletes everything inside the folder, depth first, names starting with '.' included. A link
// is removed as a link: a linked folder is never entered. Stops at the first deletion that fails
// or when *cancel becomes true (polled after each entry); true when everything went.
bool DeleteFolderContents(const std::string& folder, const std::atomic<bool>* cancel = nullptr,
                          bool pump = false);
// Removes the folder with everything in it; true when it is gone or was never a folder. A path
// that is itself a link to a folder is removed as a link; a link to a file is left alone.
bool RemoveDirectoryTree(const std::string& path, const std::atomic<bool>* cancel = nullptr,
                         bool pump = false);
// Handles the events waiting for the calling thread through the pump that the updater's user
// interface sets (it knows its event loop and its thread); nothing without one.
void PumpMessages();
// Any thread; the pump itself runs on the thread that calls PumpMessages.
void SetMessagePump(void (*pump)());
