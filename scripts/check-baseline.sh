#!/usr/bin/env bash
# A release binary must run on every x86-64 processor: the instructions beyond the baseline
# (VEX-encoded ones, and those of SSSE3, SSE4, POPCNT, LZCNT and BMI) may stand only in the
# kernels that run where the processor reports them (io::bulk::readAvx2 and readAvx512, with
# what is compiled for them alone, in io::bulk::avx2 and io::bulk::avx512). Lists any other
# function that holds one, and fails then.
# Usage: scripts/check-baseline.sh OBJDUMP BINARY...
set -euo pipefail
objdump=$1
shift
status=0
for binary in "$@"; do
  found=$("$objdump" -d --no-show-raw-insn -C "$binary" | awk '
    /^[0-9a-f]+ <.*>:$/ { fn = $0; sub(/^[0-9a-f]+ </, "", fn); sub(/>:$/, "", fn); next }
    {
      split($0, field, "\t")
      op = field[2]; sub(/ .*/, "", op)
      if (op ~ /^v/ || op ~ /^(pshufb|pmaddubsw|pmulhrsw|palignr|ph(add|sub)|psign|pabs)/ ||
          op ~ /^(pblend|blendv?p|dpp|insertps|extractps|pextr[bdq]|pinsr[bdq]|pm(ax|in)(s[bd]|u[wd])|pmov[sz]x|pmul(dq|ld)|ptest|round[ps][sd]|mpsadbw|packusdw|pcmp(eq|gt)q|phminposuw|movntdqa|pcmp[ei]str|crc32)/ ||
          op ~ /^(popcnt|lzcnt|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx)$/) {
        if (fn !~ /^io::bulk::(read(Avx2|Avx512)\(|avx2::|avx512::)/) print fn ": " op
      }
    }' | sort -u)
  if [[ -n "$found" ]]; then
    echo "$binary: instructions beyond x86-64's baseline outside the code chosen at run time:"
    echo "$found"
    status=1
  fi
done
exit "$status"
