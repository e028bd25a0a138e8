// Reads the fuzzer's bytes with io::Reader, a token at a time as a 32-bit integer or as a
// raw token, or numbers in bulk batches, and checks every result and every message against a
// direct tokenization. The first four bytes choose the block size (so tokens straddle
// refills), which reads are raw tokens, the longest raw token kept, and whether numbers are
// read in bulk, by which kernel (or every kernel this processor runs, in turn), in which
// range and how many a read asks for.
#include "io/reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "fuzz/harness.h"
#include "io/bulk.h"

namespace {

using fuzzing::check;
using io::kernel::Kernel;

constexpr const char* kName = "fuzz.in";
// The portable kernel by name, as every build has it.
const Kernel kPortable = io::dispatch::portable<io::kernel::Read>(io::bulk::readPortable);
constexpr size_t kBlocks[] = {1, 2, 3, 5, 8, 64, 100, 333, 4096, io::Reader::kDefaultBlock};
// Bulk reads ask for 1..64 values, or, every other read where the input says so, for one of
// these: at and past the edges of the wide kernels' chunks of 256 numbers (the largest last).
constexpr size_t kLongRuns[] = {255, 256, 257, 300, 511, 512, 513, 600};
constexpr size_t kMostValues = kLongRuns[std::size(kLongRuns) - 1];

bool allDigits(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string intFault(const fuzzing::Token& t) {
  const std::string at = fuzzing::where(kName, t.line, t.column);
  if (!allDigits(t.bytes))
    return at + "expected the number (an integer), found " + io::quote(t.bytes);
  return at + "expected the number (a 32-bit integer), found " + io::quote(t.bytes) +
         ", which is out of range";
}

// Reads at most `max` numbers in lo..hi in bulk from token k on: each must be the
// token's value, in range, and the read ends at a token that is not such a number (or at
// `max`, or near a block's end). Returns how many were read.
size_t readBulk(io::Reader& r, const fuzzing::Tokens& ref, size_t k, size_t max, int32_t lo,
                int32_t hi) {
  int32_t values[kMostValues];
  const size_t got = r.readInt32s(values, max, lo, hi);
  check(got <= max, "the bulk path read more than asked");
  for (size_t i = 0; i < got; ++i) {
    int32_t want = 0;
    check(k + i < ref.list.size(), "the bulk path read past the end of input");
    check(fuzzing::parseInt32(ref.list[k + i].bytes, want) && values[i] == want,
          "the bulk path read a number that is not the token's value");
    check(want >= lo && want <= hi, "the bulk path read a number out of its range");
  }
  if (got != 0) {
    const fuzzing::Token& t = ref.list[k + got - 1];
    check(r.lastToken().line == t.line && r.lastToken().column == t.column,
          "a bulk read's last number at the wrong position");
  }
  return got;
}

// Reads token k as asked; returns false once the reader has stopped (a fault, or a raw token
// cut at maxLen, after which the reader stands inside that token).
bool readOne(io::Reader& r, const fuzzing::Tokens& ref, size_t k, bool raw, size_t maxLen) {
  const std::string endFault = fuzzing::where(kName, ref.endLine, ref.endColumn) + "expected " +
                               (raw ? "a token" : "the number") + ", found end of input";
  const fuzzing::Token* t = k < ref.list.size() ? &ref.list[k] : nullptr;
  try {
    if (raw) {
      std::string got;
      const io::Position at = r.readToken(got, maxLen, "a token");
      if (t == nullptr) fuzzing::fail("a token was read past the end of input");
      check(at.line == t->line && at.column == t->column, "raw token at the wrong position");
      check(got == t->bytes.substr(0, maxLen + 1), "raw token with the wrong bytes");
      return t->bytes.size() <= maxLen;
    }
    const int32_t v = r.readInt32("the number");
    int32_t want = 0;
    if (t == nullptr) fuzzing::fail("a number was read past the end of input");
    check(fuzzing::parseInt32(t->bytes, want), "a token that is not a 32-bit decimal was accepted");
    check(v == want, "a number was read with the wrong value");
    check(r.lastToken().line == t->line && r.lastToken().column == t->column,
          "a number at the wrong position");
    return true;
  } catch (const io::InputError& e) {
    const std::string msg = e.what();
    int32_t unused = 0;
    if (t == nullptr) {
      check(msg == endFault, "wrong message at end of input: " + msg);
    } else {
      check(!raw && !fuzzing::parseInt32(t->bytes, unused), "a good token was refused: " + msg);
      check(msg == intFault(*t), "wrong message for a bad number: " + msg);
    }
    return false;
  }
}

// Every token in turn as rawMask and `bulk` say, until the reader stops. Bulk reads ask for
// 1..64 values, every other one for longRun instead where longRun is not 0.
void readThrough(std::FILE* f, const fuzzing::Tokens& ref, size_t block, uint8_t rawMask,
                 size_t maxLen, const Kernel* kernel, bool bulk, int32_t lo, int32_t hi,
                 size_t longRun) {
  io::Reader r(f, kName, block, kernel);
  for (size_t k = 0, call = 0;; ++call) {
    const bool raw = (rawMask >> (k % 8) & 1) != 0;
    if (bulk && !raw) {
      const size_t max = longRun != 0 && call % 2 == 1 ? longRun : 1 + call % 64;
      const size_t got = readBulk(r, ref, k, max, lo, hi);
      k += got;
      if (got != 0) continue;
    }
    if (!readOne(r, ref, k, raw, maxLen)) break;
    ++k;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t block = kBlocks[data[0] % std::size(kBlocks)];
  const uint8_t rawMask = data[1];
  const size_t maxLen = data[2];
  const unsigned bulk = data[3] & 3u;  // none, the chosen kernel, portable, every kernel in turn
  const int32_t lo = (data[3] & 4u) != 0 ? 1 : 0;
  const int32_t hi = (data[3] & 8u) != 0 ? 1000 : INT32_MAX;
  const size_t longRun = (data[3] & 16u) != 0 ? kLongRuns[data[3] >> 5] : 0;
  data += 4;
  size -= 4;

  const fuzzing::Tokens ref = fuzzing::tokenize(data, size);
  // A memory stream keeps the runs fast.
  // fmemopen refuses an empty buffer on some libcs, /dev/null is empty everywhere.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* f = size == 0 ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), size, "r");
  check(f != nullptr, "cannot open the input");
  readThrough(f, ref, block, rawMask, maxLen, bulk == 2 ? &kPortable : io::kernel::chosen(),
              bulk != 0, lo, hi, longRun);
  std::fclose(f);
  if (bulk == 3) {  // the other kernels on the same bytes, which must read them alike
    for (const Kernel& kernel : io::kernel::all()) {
      if (!kernel.runs() || &kernel == io::kernel::chosen()) continue;
      f = size == 0 ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), size, "r");
      check(f != nullptr, "cannot open the input");
      readThrough(f, ref, block, rawMask, maxLen, &kernel, true, lo, hi, longRun);
      std::fclose(f);
    }
  }
  return 0;
}
