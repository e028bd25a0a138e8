// What differs between operating systems, in one place: questions about the files behind
// open streams. Everything else in the programs is standard C++20. Each call is one system
// query, O(1); the streams must be open.
#pragma once

#include <cstdint>
#include <cstdio>

namespace io::platform {

// The size in bytes of the regular file behind f (64-bit, so files over 4 GiB work), or -1
// when f is not a regular file (a pipe, a terminal, a device) or cannot be queried.
int64_t regularFileSize(std::FILE* f);

}  // namespace io::platform
