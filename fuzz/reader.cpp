// Reads the fuzzer's bytes with io::Reader, a token at a time as a 32-bit integer or as a
// raw token, and checks every result and every message against a direct tokenization.
// The first three bytes choose the block size (so tokens straddle refills), which reads are
// raw tokens, and the longest raw token kept.
#include "io/reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/harness.h"

namespace {

using fuzzing::check;

constexpr const char* kName = "fuzz.in";
constexpr size_t kBlocks[] = {1, 2, 3, 5, 8, 64, 4096, io::Reader::kDefaultBlock};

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t block = kBlocks[data[0] % std::size(kBlocks)];
  const uint8_t rawMask = data[1];
  const size_t maxLen = data[2];
  data += 3;
  size -= 3;

  const fuzzing::Tokens ref = fuzzing::tokenize(data, size);
  // A memory stream: the reader never measures its file, and this keeps the runs fast.
  // fmemopen refuses an empty buffer on some libcs, /dev/null is empty everywhere.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* f = size == 0 ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), size, "r");
  check(f != nullptr, "cannot open the input");
  {
    io::Reader r(f, kName, block);
    for (size_t k = 0;; ++k) {
      if (!readOne(r, ref, k, (rawMask >> (k % 8) & 1) != 0, maxLen)) break;
    }
  }
  std::fclose(f);
  return 0;
}
