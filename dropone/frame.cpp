#include "dropone/frame.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "io/batch.h"

namespace dropone {
namespace {

constexpr std::string_view kNumber = "a number";
constexpr size_t kFirstCapacity = 4096;

// The reader names every number kNumber (the loop stays free of string work); on a fault
// the number is named by its place and, at the end of input, the count read so far is added.
[[noreturn]] void failNumber(const io::InputError& e, int64_t k, int32_t n) {
  if (!e.namesExpected()) throw e;  // a read failure, not about the token
  const int64_t read = k - 1;
  const std::string note =
      e.atEnd() ? " (" + std::to_string(read) + (read == 1 ? " number read)" : " numbers read)")
                : "";
  throw e.renamed("number " + std::to_string(k) + " of " + std::to_string(n), note);
}

// The first block holds every number the file can still hold (from its size, when it has
// one), so that ten million numbers are not copied and their pages not cleared twice.
void grow(Numbers& x, int32_t n, io::Reader& in) {
  size_t cap = std::max(kFirstCapacity, 2 * x.capacity());
  const int64_t bound = in.tokensLeftBound();
  if (x.capacity() == 0 && bound > 0) cap = std::max(cap, static_cast<size_t>(bound));
  cap = std::min(cap, static_cast<size_t>(n));
  try {
    x.reserve(cap);
  } catch (const std::bad_alloc&) {
    in.failFile("out of memory holding " + std::to_string(cap) +
                " numbers (n = " + std::to_string(n) + ")");
  }
}

}  // namespace

Numbers readNumbers(io::Reader& in) {
  const int32_t n = in.readInt32("the count of numbers n");
  if (n < 2) in.fail(in.lastToken(), "n must be at least 2, found " + std::to_string(n));
  Numbers x;
  for (int32_t k = 0; k < n; ++k) {
    if (x.size() == x.capacity()) grow(x, n, in);
    int32_t v;
    try {
      v = in.readInt32(kNumber);
    } catch (const io::InputError& e) {
      failNumber(e, int64_t{k} + 1, n);
    }
    if (v < 0) {
      in.fail(in.lastToken(), "number " + std::to_string(k + 1) + " must not be negative, found " +
                                  std::to_string(v));
    }
    x.push_back(v);
  }
  return x;
}

void writeAnswer(io::Writer& out, Best best) {
  out.putInt64(best.p);
  out.putChar(' ');
  out.putInt64(best.v);
  out.putChar('\n');
}

int runFrame(std::FILE* in, std::FILE* out, std::FILE* err, Method method) {
  io::Reader reader(in, kInputName);
  io::Writer writer(out, kOutputName);
  return io::runGuarded(writer, err, [&] {
    const Numbers x = readNumbers(reader);
    const int32_t n = static_cast<int32_t>(x.size());
    Best best{1, 0};
    try {
      best = method(x.data(), n);
    } catch (const std::bad_alloc&) {
      reader.failFile("out of memory solving for " + std::to_string(n) + " numbers");
    }
    writeAnswer(writer, best);
  });
}

}  // namespace dropone
