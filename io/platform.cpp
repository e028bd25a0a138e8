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
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#endif

namespace io::platform {

#ifdef _WIN32

int64_t regularFileSize(std::FILE* f) {
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  LARGE_INTEGER size;
  if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
    return -1;
  }
  return size.QuadPart;
}

bool isSameFile(std::FILE* f, const char* name) {
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  BY_HANDLE_FILE_INFORMATION a;
  if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &a)) return false;
  // No access rights asked for: enough to read the identity, and no sharing conflict.
  const HANDLE other = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION b;
  const bool known = GetFileInformationByHandle(other, &b) != 0;
  CloseHandle(other);
  return known && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Text mode translates the file's bytes, so they are never read from a view.
bool canView(std::FILE*, int64_t&) { return false; }
View openView(std::FILE*, int64_t, size_t) { return {nullptr, 0, nullptr, 0}; }
void closeView(View& v) { v = {nullptr, 0, nullptr, 0}; }
bool seekTo(std::FILE* f, int64_t offset) { return _fseeki64(f, offset, SEEK_SET) == 0; }
bool viewLost() { return false; }
bool reserveSpace(std::FILE*, int64_t, int64_t) { return false; }
void releaseReserved(std::FILE*) {}

#else

int64_t regularFileSize(std::FILE* f) {
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool isSameFile(std::FILE* f, const char* name) {
  struct stat a {};
  struct stat b {};
  return fstat(fileno(f), &a) == 0 && stat(name, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

namespace {

// The open view, for the SIGBUS handler: set before the view is touched, cleared after it is
// unmapped. One thread reads it, so plain volatile variables suffice.
void* volatile viewBegin = nullptr;
volatile std::size_t viewMapped = 0;
volatile sig_atomic_t lost = 0;
struct sigaction previous {};

// A bus error while the view is open means its file shrank under it (the programs touch no
// other file mapping): the view becomes zero pages (mmap is one system call, safe here as
// the process is single-threaded in the view's use), and the read that faulted runs again
// and reads a zero. The fault's address is not checked, as some systems (qemu's s390x) do not
// tell it exactly; a second bus error is not ours, as the view can no longer fault: the
// previous handling is put back and the fault recurs under it.
void onBusError(int, siginfo_t*, void*) {
  if (viewMapped != 0 && lost == 0) {
    // Should it fail, the read faults again and the second fault takes its course.
    (void)mmap(viewBegin, viewMapped, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    lost = 1;
    return;
  }
  sigaction(SIGBUS, &previous, nullptr);
}

}  // namespace

bool seekTo(std::FILE* f, int64_t offset) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool canView(std::FILE* f, int64_t& offset) {
  struct stat st {};
  const int fd = fileno(f);
  if (fd < 0 || viewMapped != 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const off_t at = ftello(f);
  if (at < 0) return false;
  offset = static_cast<int64_t>(at);
  return true;
}

View openView(std::FILE* f, int64_t offset, size_t length) {
  View v{nullptr, 0, nullptr, 0};
  if (viewMapped != 0) return v;
  struct sigaction bus {};
  bus.sa_sigaction = onBusError;
  bus.sa_flags = SA_SIGINFO;
  sigemptyset(&bus.sa_mask);
  if (sigaction(SIGBUS, &bus, &previous) != 0) return v;
  const auto page = static_cast<int64_t>(sysconf(_SC_PAGESIZE));
  const int64_t start = offset - offset % page;
  const auto mapped = static_cast<size_t>(offset - start) + length;
#ifdef MAP_POPULATE
  const int flags = MAP_PRIVATE | MAP_POPULATE;  // the pages at once, not a fault each
#else
  const int flags = MAP_PRIVATE;
#endif
  void* base = mmap(nullptr, mapped, PROT_READ, flags, fileno(f), static_cast<off_t>(start));
  if (base == MAP_FAILED) {
    sigaction(SIGBUS, &previous, nullptr);
    return v;
  }
  lost = 0;
  viewBegin = base;
  viewMapped = mapped;
  return {static_cast<const char*>(base) + (offset - start), length, base, mapped};
}

void closeView(View& v) {
  if (v.base == nullptr) return;
  munmap(v.base, v.mapped);
  viewMapped = 0;
  viewBegin = nullptr;
  lost = 0;
  sigaction(SIGBUS, &previous, nullptr);
  v = {nullptr, 0, nullptr, 0};
}

bool viewLost() { return lost != 0; }

#ifdef __linux__

bool reserveSpace(std::FILE* f, int64_t offset, int64_t length) {
  struct stat st {};
  const int fd = fileno(f);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                   static_cast<off_t>(length)) == 0;
}

void releaseReserved(std::FILE* f) {
  // Truncating to its own size frees what lies beyond a file's end and nothing else.
  struct stat st {};
  const int fd = fileno(f);
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) (void)ftruncate(fd, st.st_size);
}

#else

bool reserveSpace(std::FILE*, int64_t, int64_t) { return false; }
void releaseReserved(std::FILE*) {}

#endif

#endif

}  // namespace io::platform
