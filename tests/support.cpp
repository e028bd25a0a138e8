#include "tests/support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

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

RunResult runCore(io::Core core, std::string_view input) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (in == nullptr || out == nullptr || err == nullptr) throw std::runtime_error("tmpfile");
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

RunResult runBinary(const std::string& binary, const std::string& inName,
                    const std::string& outName, const Scratch& scratch) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "run-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  const fs::path dir = tmpl;
  if (scratch.inputIsFolder) {
    fs::create_directory(dir / inName);
  } else if (!scratch.inputMissing) {
    writeFile((dir / inName).string(), scratch.input);
  }
  if (scratch.outputToDevFull) fs::create_symlink("/dev/full", dir / outName);
  if (scratch.outputIsFolder) fs::create_directory(dir / outName);
  if (scratch.outputToInput == Link::symbolic) fs::create_symlink(inName, dir / outName);
  if (scratch.outputToInput == Link::hard) fs::create_hard_link(dir / inName, dir / outName);

  const std::string command = "cd '" + dir.string() + "' && '" + binary +
                              "' </dev/null >/dev/null 2>" +
                              (scratch.errorToDevFull ? "/dev/full" : "stderr.txt");
  const int raw = std::system(command.c_str());
  RunResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", ""};
  if (scratch.outputToInput != Link::none) {
    r.out = readFile((dir / inName).string());
  } else if (!scratch.outputToDevFull && !scratch.outputIsFolder) {
    r.out = fs::exists(dir / outName) ? readFile((dir / outName).string()) : "<no output file>";
  }
  if (!scratch.errorToDevFull) r.err = readFile((dir / "stderr.txt").string());
  fs::remove_all(dir);
  return r;
}

}  // namespace testing_support
