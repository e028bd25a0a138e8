// What differs between operating systems, in one place: questions about the files behind
// open streams, and read-only views of them. Everything else in the programs is standard
// C++20. Each call is one or two system calls; the streams must be open.
#pragma once

#include <cstddef>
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

// Where f's bytes may be read from a view of its file instead of through f: f is a regular
// file whose bytes are what f reads (not so in Windows' text mode, which translates CR LF
// and ends at Ctrl-Z; there, and where views are not supported, never), and no other view is
// open. Then its position is stored in `offset`.
bool canView(std::FILE* f, int64_t& offset);

// A read-only view of `length` (> 0) bytes of f's file from `offset`, in the memory of the
// process, or data == nullptr when none can be made. One view at a time: the next replaces
// this one (closeView first).
struct View {
  const char* data;
  size_t length;
  void* base;  // what was mapped: from the page that holds `offset`
  size_t mapped;
};
View openView(std::FILE* f, int64_t offset, size_t length);
void closeView(View& v);

// Moves f to `offset` (64-bit), so that it reads on where views stopped; false on failure.
bool seekTo(std::FILE* f, int64_t offset);

// Output files: reserves the space of bytes [offset, offset + length) of the regular file
// behind f ahead of the writes that fill it, without changing the file's size; false where
// that cannot be done (not a regular file, a file system or system without it). Writes into
// reserved space skip the file system's delayed allocation, and so does the close. What is
// still reserved beyond the file's end when it is closed stays allocated: call
// releaseReserved first.
bool reserveSpace(std::FILE* f, int64_t offset, int64_t length);
// Frees the space reserved beyond the end of f's file; its size and bytes stay as they are.
void releaseReserved(std::FILE* f);

// Whether the file behind the open view became shorter than the view while it was read.
// Touching such bytes would end the process (SIGBUS); instead they read as zero bytes, which
// no token holds, and this turns true: the reader stops at the first such byte and asks.
bool viewLost();

}  // namespace io::platform
