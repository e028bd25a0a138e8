#!/usr/bin/env bash
# A release binary must run on every x86-64 processor: the instructions beyond the baseline
# (VEX-encoded ones, and those of SSSE3, SSE4, POPCNT, LZCNT and BMI) may stand only in the
# kernels that run where the processor reports them (io::bulk::readSse42, readAvx2 and
# readAvx512, with what is compiled for them alone, in io::bulk::sse42, io::bulk::avx2 and
# io::bulk::avx512), the one-pass method's block test (in dropone::avx512) and the counter's
# passes over a batch of flips (in isosceles::avx2 and isosceles::avx512). Lists any
# other function that holds one, and fails then. Functions are told by their mangled names: a
# function template's demangled name starts with its return type, which may itself be a
# kernel's type.
# Usage: scripts/check-baseline.sh OBJDUMP BINARY...
set -euo pipefail
objdump=$1
shift
status=0
for binary in "$@"; do
  found=$("$objdump" -d --no-show-raw-insn "$binary" | awk '
    BEGIN {
      # In io::bulk::sse42, avx2 or avx512 (or local to a function there), or one of the
      # entry points io::bulk::readSse42, readAvx2 and readAvx512.
      inBulk = "^_ZZ?N[rVK]*[RO]?2io4bulk"
      allowed = inBulk "(5sse42|4avx2|6avx512|9readSse42E|8readAvx2E|10readAvx512E)"
      # In dropone::avx512: the block test of the one-pass method.
      allowed = allowed "|^_ZZ?N[rVK]*[RO]?7dropone6avx512"
      # In isosceles::avx2 or avx512: the passes over a batch of flips.
      allowed = allowed "|^_ZZ?N[rVK]*[RO]?9isosceles(4avx2|6avx512)"
    }
    /^[0-9a-f]+ <.*>:$/ { fn = $0; sub(/^[0-9a-f]+ </, "", fn); sub(/>:$/, "", fn); next }
    {
      split($0, field, "\t")
      op = field[2]; sub(/ .*/, "", op)
      if (op ~ /^v/ || op ~ /^(pshufb|pmaddubsw|pmulhrsw|palignr|ph(add|sub)|psign|pabs)/ ||
          op ~ /^(pblend|blendv?p|dpp|insertps|extractps|pextr[bdq]|pinsr[bdq]|pm(ax|in)(s[bd]|u[wd])|pmov[sz]x|pmul(dq|ld)|ptest|round[ps][sd]|mpsadbw|packusdw|pcmp(eq|gt)q|phminposuw|movntdqa|pcmp[ei]str|crc32)/ ||
          op ~ /^(popcnt|lzcnt|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx)$/) {
        if (fn !~ allowed) print fn ": " op
      }
    }' | sort -u | c++filt)
  if [[ -n "$found" ]]; then
    echo "$binary: instructions beyond x86-64's baseline outside the code chosen at run time:"
    echo "$found"
    status=1
  fi
done
exit "$status"
