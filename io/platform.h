// What differs between operating systems, in one place: questions about the files behind
// open streams. Everything else in the programs is standard C++20. Each call is one or two
// system queries, O(1); the streams must be open.
#pragma once

#include <cstdint>
#include <cstdio>

namespace io::platform {

// The size in bytes of the regular file behind f (64-bit, so files over 4 GiB work), or -1
// when f is not a regular file (a pipe, a terminal, a device) or cannot be queried.
int64_t regularFileSize(std::FILE* f);

// Whether the existing file `name` is the very file open as f (the same device and inode,
// or volume and file index on Windows), whatever links lead to it. False when `name` does
// not exist or cannot be queried: creating it then cannot destroy f's data.
bool isSameFile(std::FILE* f, const char* name);

}  // namespace io::platform
