// What differs between operating systems, in one place: questions about the files behind
// open streams, reserving an output file's space, and the signals a failed write raises.
// Everything else in the programs is standard C++20 but for the vector code of one processor
// family, each with a portable form beside it: the reading kernels of io/kernel.h and the
// processor queries that choose them, and the vector forms in io/writer.cpp,
// isosceles/counter.cpp and dropone/multiples.cpp. Each call is one or two system calls; the
// streams must be open.
#pragma once

#include <cstdint>
#include <cstdio>

namespace io::platform {

// Whether the existing file `name` is the very file open as f (the same device and inode,
// or volume and file index on Windows), whatever links lead to it. False when `name` does
// not exist or cannot be queried: creating it then cannot destroy f's data.
bool isSameFile(std::FILE* f, const char* name);

// Output files: reserves the space of bytes [offset, offset + length) of the regular file
// behind f ahead of the writes that fill it, without changing the file's size; false where
// that cannot be done (not a regular file, a file system or system without it). Writes into
// reserved space skip the file system's delayed allocation, and so does the close. What is
// still reserved beyond the file's end when it is closed stays allocated: call
// releaseReserved first.
bool reserveSpace(std::FILE* f, int64_t offset, int64_t length);
// Frees the space reserved beyond the end of f's file; its size and bytes stay as they are.
void releaseReserved(std::FILE* f);

// Makes a write past the process's file-size limit (SIGXFSZ) or into a pipe that no process
// reads (SIGPIPE) fail, with EFBIG or EPIPE, instead of ending the process without a word, so
// that it is reported as every failed write is.
void ignoreWriteSignals();

}  // namespace io::platform
