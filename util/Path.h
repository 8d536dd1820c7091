// Paths. Data (INI, Lua, XML files, the wire) writes paths with '\' as Windows does; they meet
// the filesystem only through ToFsPath or FindFileNoCase, and skin files are found without
// regard to case. Names from outside that become one file or folder name pass IsSingleName;
// relative paths from outside (archive entries) pass IsSafeRelativePath.
#pragma once

#include <string>
#include <string_view>

// The program directory with a trailing '/': the executable's folder, or $LOBBY_HOME.
std::string GetExeDir();
// GetExeDir() followed by a relative data path in filesystem form.
std::string GetModulePath(std::string_view relative);
// The folder of the module (executable or shared object) that holds address, with a trailing
// '/'; the program directory for null.
std::string GetModuleDir(const void* addressInModule);

// A data path in the filesystem's form: every '\' becomes '/'.
std::string ToFsPath(std::string_view path);
// a + '/' + b, with exactly one separator between them ("" parts are left out). b may be a data
// path; the result is in filesystem form.
std::string JoinPath(std::string_view a, std::string_view b);
// The path up to and including its last '\' (or its last '/' when it has no '\'); "" when it
// has neither.
std::string GetDirPart(std::string_view path);

// The file a data path names, found component by component without regard to ASCII case
// where the exact name does not exist; the path in filesystem form when nothing matches.
std::string FindFileNoCase(std::string_view path);

// True when name can stand as one file or folder name: not empty, not "." or "..", no '/' or
// '\', no drive ("C:"), no NUL.
bool IsSingleName(std::string_view name);
// True when path is relative and stays below its folder: no leading separator or drive, no
// ".." component, no empty name between separators, no NUL. Both separators count.
bool IsSafeRelativePath(std::string_view path);

// Creates every missing level of a folder path (either separator); trailing blanks and one
// trailing separator are ignored. False when a level cannot be made.
bool CreateDirectoryTree(std::string_view path);
// The same for a path taken as it is (a trailing separator names the folder): the one
// recursive folder creation outside the crash handlers (platform's SafeMakeDirs).
bool MakeFolderPath(std::string_view path);
bool FileExists(std::string_view path);
// True when the path, without trailing blanks and one trailing separator, is a folder.
bool IsDirectory(std::string_view path);
