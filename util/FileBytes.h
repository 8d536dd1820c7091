// A file's whole content as bytes. Any thread.
#pragma once

#include <string>

// False when it is no regular file or cannot be read; bytes holds what was read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
