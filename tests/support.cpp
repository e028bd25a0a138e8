#include "tests/support.h"

#ifdef _WIN32
#include <io.h>
#ifndef NOMINMAX  // (the C++ library may have it already)
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace fs = std::filesystem;

namespace {

// The emulator that runs the target's programs, as a command prefix ("" when none): a
// test's child must go through it too, as no kernel binfmt handler can be assumed.
constexpr const char* kEmulator = PROGRAM_EMULATOR;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The shell line that runs `binary` in `dir` with no standard input or output and the
// error stream into stderr.txt there (or /dev/full, or a pipe that no process reads: the
// shell opens the named pipe stderr.pipe there both ways, which never waits, opens it again
// to write and closes the first, so that the pipe is left with no reader).
std::string commandLine(const fs::path& dir, const fs::path& binary, const Scratch& scratch) {
#ifdef _WIN32
  (void)scratch;  // cannotRun() rules out /dev/full, the pipes and the caps
  return "cd /d \"" + dir.string() + "\" && \"" + binary.string() + "\" <NUL >NUL 2>stderr.txt";
#else
  std::string cap = scratch.addressSpaceKiB > 0
                        ? "ulimit -v " + std::to_string(scratch.addressSpaceKiB) + " && "
                        : "";
  if (scratch.fileSizeBlocks > 0)
    cap += "ulimit -f " + std::to_string(scratch.fileSizeBlocks) + " && ";
  std::string error = scratch.errorToDevFull ? "2>/dev/full" : "2>stderr.txt";
  if (scratch.errorToGonePipe) {
    cap += "exec 3<>stderr.pipe 4>stderr.pipe 3<&- && ";
    error = "2>&4";
  }
  return "cd '" + dir.string() + "' && " + cap + kEmulator + " '" + binary.string() +
         "' </dev/null >/dev/null " + error;
#endif
}

int exitStatus(int raw) {
#ifdef _WIN32
  return raw;  // the shell's exit code, which is the program's
#else
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
}

// A new name in the temporary folder, unlikely to be taken by another test process.
fs::path randomName(const char* prefix) {
  static std::mt19937_64 rng{
      std::random_device{}() ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  std::ostringstream name;
  name << prefix << std::hex << rng();
  return fs::temp_directory_path() / name.str();
}

}  // namespace

std::string newScratchFolder() {
  for (;;) {
    const fs::path dir = randomName("run-");
    if (fs::create_directory(dir)) return dir.string();
  }
}

std::FILE* tempFile() {
  const std::string path = randomName("file-").string();
#ifdef _WIN32
  return std::fopen(path.c_str(), "w+bD");  // D: removed at the last close
#else
  std::FILE* f = std::fopen(path.c_str(), "w+b");
  std::remove(path.c_str());  // the open stream keeps the file until it is closed
  return f;
#endif
}

#ifdef _WIN32
Fenced::Fenced(size_t bytes) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  size_ = (bytes + page - 1) / page * page;
  mapSize_ = size_ + 2 * page;
  void* m = VirtualAlloc(nullptr, mapSize_, MEM_RESERVE, PAGE_NOACCESS);
  if (m == nullptr) throw std::runtime_error("VirtualAlloc failed");
  map_ = static_cast<char*>(m);
  front_ = map_ + page;
  if (VirtualAlloc(front_, size_, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    VirtualFree(map_, 0, MEM_RELEASE);
    throw std::runtime_error("VirtualAlloc failed");
  }
}

Fenced::~Fenced() { VirtualFree(map_, 0, MEM_RELEASE); }
#else
Fenced::Fenced(size_t bytes) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_ = (bytes + page - 1) / page * page;
  mapSize_ = size_ + 2 * page;
  void* m = mmap(nullptr, mapSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
  map_ = static_cast<char*>(m);
  front_ = map_ + page;
  if (mprotect(front_, size_, PROT_READ | PROT_WRITE) != 0) {
    munmap(map_, mapSize_);
    throw std::runtime_error("mprotect failed");
  }
}

Fenced::~Fenced() { munmap(map_, mapSize_); }
#endif

bool truncateFile(std::FILE* f, uint64_t size) {
  std::fflush(f);
#ifdef _WIN32
  return _chsize_s(_fileno(f), static_cast<__int64>(size)) == 0;
#else
  return ftruncate(fileno(f), static_cast<off_t>(size)) == 0;
#endif
}

int64_t allocatedBytes(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return -1;  // the C runtime's stat has no block count
#else
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return int64_t{st.st_blocks} * 512;
#endif
}

std::string readAll(std::FILE* f) {
  std::rewind(f);
  std::string s;
  char buf[1 << 16];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, got);
  return s;
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::string asText(std::string_view lines) {
#ifdef _WIN32
  std::string s;
  for (char c : lines) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
#else
  return std::string(lines);
#endif
}

namespace {

RunResult runCoreOn(io::Core core, std::string_view input, std::FILE* out) {
  std::FILE* in = tempFile();
  std::FILE* err = tempFile();
  if (in == nullptr || out == nullptr || err == nullptr)
    throw std::runtime_error("cannot make a temporary file");
  std::fwrite(input.data(), 1, input.size(), in);
  std::rewind(in);
  RunResult r{core(in, out, err), "", ""};
  std::fflush(out);
  r.out = readAll(out);
  r.err = readAll(err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return r;
}

}  // namespace

RunResult runCore(io::Core core, std::string_view input) {
  return runCoreOn(core, input, tempFile());
}

RunResult runCoreFailingOutput(io::Core core, std::string_view input) {
  return runCoreOn(core, input, unwritableStream());
}

namespace {

// An empty file in a scratch folder of its own, removed at exit.
struct EmptyFile {
  fs::path dir = newScratchFolder();
  fs::path path = dir / "empty";
  EmptyFile() { writeFile(path.string(), ""); }
  EmptyFile(const EmptyFile&) = delete;
  EmptyFile& operator=(const EmptyFile&) = delete;
  ~EmptyFile() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

}  // namespace

std::FILE* unwritableStream() {
  static const EmptyFile file;
  std::FILE* f = std::fopen(file.path.string().c_str(), "rb");
  if (f == nullptr) throw std::runtime_error("cannot open " + file.path.string());
  return f;
}

std::string cannotRun(const Scratch& scratch) {
#ifdef _WIN32
  if (scratch.outputToInput == Link::symbolic) {
    return "the MinGW C++ library makes no symbolic links (and Windows allows them only "
           "with a privilege)";
  }
  if (scratch.outputToDevFull) {
    return "Windows has no /dev/full to stand for a full disk (the failed write is tested "
           "in-process)";
  }
  if (scratch.errorToDevFull) return "Windows has no /dev/full to make the error stream fail";
  if (scratch.inputIsPipe || scratch.outputToGonePipe || scratch.errorToGonePipe) {
    return "named pipes are made with mkfifo, which is POSIX only";
  }
  if (scratch.addressSpaceKiB > 0) return "Windows has no ulimit to cap a program's memory";
  if (scratch.fileSizeBlocks > 0) return "Windows has no ulimit to cap the size of a file";
#else
#ifndef __linux__
  if (scratch.errorToGonePipe) {
    return "only Linux opens a named pipe for reading and writing at once, which makes a pipe "
           "that no process reads";
  }
#endif
  if (scratch.addressSpaceKiB > 0 && kEmulator[0] != '\0') {
    return std::string("the address-space cap would bind the emulator (") + kEmulator +
           "), not the program";
  }
  if (scratch.addressSpaceKiB > 0 && kAddressSanitizer) {
    return "AddressSanitizer reserves terabytes of address space, so a capped run cannot start";
  }
#endif
  return "";
}

RunResult runBinary(const std::string& binary, const std::string& inName,
                    const std::string& outName, const Scratch& scratch) {
  if (const std::string why = cannotRun(scratch); !why.empty()) {
    throw std::logic_error("runBinary: " + why);
  }
  const fs::path dir = newScratchFolder();
  if (scratch.inputIsFolder) {
    fs::create_directory(dir / inName);
  } else if (!scratch.inputMissing && !scratch.inputIsPipe) {
    writeFile((dir / inName).string(), scratch.input);
    if (scratch.inputSize > scratch.input.size()) fs::resize_file(dir / inName, scratch.inputSize);
  }
#ifndef _WIN32
  std::thread pipeWriter;
  const fs::path pipe = dir / inName;
  if (scratch.inputIsPipe) {
    if (mkfifo(pipe.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + pipe.string());
    pipeWriter = std::thread([&pipe, &scratch] {
      // A program that stops reading must not end the test: the writes of this thread alone
      // fail with EPIPE. (Ignoring the signal instead would pass on to the programs started.)
      sigset_t broken;
      sigemptyset(&broken);
      sigaddset(&broken, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &broken, nullptr);
      const int fd = open(pipe.c_str(), O_WRONLY);
      if (fd < 0) return;
      const std::string& in = scratch.input;
      for (size_t at = 0; at < in.size();) {
        const ssize_t put = write(fd, in.data() + at, in.size() - at);
        if (put <= 0) break;
        at += static_cast<size_t>(put);
      }
      close(fd);
    });
  }
  std::thread pipeReader;
  const fs::path outPipe = dir / outName;
  if (scratch.outputToGonePipe) {
    if (mkfifo(outPipe.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + outPipe.string());
    pipeReader = std::thread([&outPipe] {
      const int fd = open(outPipe.c_str(), O_RDONLY);  // waits for the program's open
      if (fd >= 0) close(fd);
    });
  }
  if (scratch.errorToGonePipe && mkfifo((dir / "stderr.pipe").c_str(), 0600) != 0) {
    throw std::runtime_error("mkfifo " + (dir / "stderr.pipe").string());
  }
  // The program meets a pipe with no reader as a user's shell starts it, with SIGPIPE's
  // default action, whatever this process does with the signal.
  std::signal(SIGPIPE, SIG_DFL);
#endif
  if (scratch.outputToDevFull) fs::create_symlink("/dev/full", dir / outName);
  if (scratch.outputIsFolder) fs::create_directory(dir / outName);
  if (scratch.outputToInput == Link::symbolic) fs::create_symlink(inName, dir / outName);
  if (scratch.outputToInput == Link::hard) fs::create_hard_link(dir / inName, dir / outName);

  // An absolute path with the platform's separators: the shell runs it from `dir`.
  const fs::path program = fs::absolute(binary).make_preferred();
  const std::string command = commandLine(dir, program, scratch);
  const auto start = std::chrono::steady_clock::now();
  int raw = std::system(command.c_str());
#ifdef _WIN32
  // Under load, Wine's shell now and then fails to find the program (status 9009, "not
  // recognized"); that is no run of the program, so it is started again.
  for (int again = 0; again < 3 && raw == 9009; ++again) raw = std::system(command.c_str());
#endif
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
#ifndef _WIN32
  if (pipeWriter.joinable()) {
    // Should the program not have opened the pipe, this open lets the writer's open return,
    // and its first write then fails.
    const int unblock = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    if (unblock >= 0) close(unblock);
    pipeWriter.join();
  }
  if (pipeReader.joinable()) {
    // Should the program not have opened its output, this open lets the reader's open return.
    const int unblock = open(outPipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) close(unblock);
    pipeReader.join();
  }
#endif
  RunResult r{exitStatus(raw), "", "", took.count()};
  if (scratch.outputToInput != Link::none) {
    r.out = readFile((dir / inName).string());
  } else if (!scratch.outputToDevFull && !scratch.outputIsFolder && !scratch.outputToGonePipe) {
    r.out = fs::exists(dir / outName) ? readFile((dir / outName).string()) : "<no output file>";
  }
  if (!scratch.errorToDevFull && !scratch.errorToGonePipe) {
    r.err = readFile((dir / "stderr.txt").string());
  }
  fs::remove_all(dir);
  return r;
}

std::vector<CappedRun> runUnderTightCaps(const std::string& binary, const std::string& inName,
                                         const std::string& outName, const std::string& input,
                                         int64_t step, int64_t margin) {
  const auto run = [&](int64_t kib) {
    return runBinary(binary, inName, outName, withAddressSpace(input, kib));
  };
  int64_t fails = step;  // too little to start anything
  int64_t answers = int64_t{64} << 10;
  if (run(answers).status != 0) throw std::runtime_error(binary + " fails under a cap of 64 MiB");
  while (answers - fails > step) {
    const int64_t mid = fails + (answers - fails) / 2;
    if (run(mid).status == 0) {
      answers = mid;
    } else {
      fails = mid;
    }
  }
  std::vector<CappedRun> runs;
  int64_t last = 0;  // the least cap to run, once one has not started
  for (int64_t kib = answers; kib > 0 && kib >= last; kib -= step) {
    runs.push_back({kib, run(kib)});
    if (last == 0 && neverStarted(runs.back().run)) last = kib - margin;
  }
  return runs;
}

}  // namespace testing_support
