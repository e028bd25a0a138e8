/*
 * Answers the same questions through the Windows API or through POSIX calls, with space
 * reservation on Linux alone. Elsewhere reserveSpace returns false and releaseReserved does
 * nothing, so a caller can use the pair in the same way on every system.
 */
#include "io/platform.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#endif

namespace io::platform {

#ifdef _WIN32

// The backup flag lets CreateFileA open a directory too.
bool isSameFile(std::FILE* f, const char* name) {
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  BY_HANDLE_FILE_INFORMATION a;
  if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &a)) return false;
  // No access rights asked for: enough to read the identity, and no sharing conflict.
  const HANDLE other = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION b;
  // The answer is kept until the handle is closed, so that a failed query does not leak it.
  const bool known = GetFileInformationByHandle(other, &b) != 0;
  CloseHandle(other);
  return known && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool reserveSpace(std::FILE*, int64_t, int64_t) { return false; }
void releaseReserved(std::FILE*) {}
void ignoreWriteSignals() {}  // Windows has no such signals: the write fails

#else

// stat follows symbolic links, so a link to f's file compares equal by its target's inode.
bool isSameFile(std::FILE* f, const char* name) {
  struct stat a {};
  struct stat b {};
  return fstat(fileno(f), &a) == 0 && stat(name, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

void ignoreWriteSignals() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

#ifdef __linux__

bool reserveSpace(std::FILE* f, int64_t offset, int64_t length) {
  struct stat st {};
  const int fd = fileno(f);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Without FALLOC_FL_KEEP_SIZE the file would grow to offset + length at once and show zeros
  // wherever no write followed.
  return fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                   static_cast<off_t>(length)) == 0;
}

void releaseReserved(std::FILE* f) {
  // Truncating to its own size frees what lies beyond a file's end and nothing else.
  struct stat st {};
  const int fd = fileno(f);
  // st_size leaves out bytes still in f's buffer; flushing them later extends the file again.
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) (void)ftruncate(fd, st.st_size);
}

#else

bool reserveSpace(std::FILE*, int64_t, int64_t) { return false; }
void releaseReserved(std::FILE*) {}

#endif

#endif

}  // namespace io::platform
