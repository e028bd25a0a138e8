#!/usr/bin/env bash
# A release binary must run on every x86-64 processor, and hold no code beyond what its build
# may choose. FORMS is the build's listing of its forms (tools/forms): every instruction set
# but portable that a form of the build is written for may stand in the code compiled for it
# alone, which lives in a namespace named after it (io::bulk::avx2, isosceles::avx512, ...),
# and in the reader's entry point for it (io::bulk::readAvx2, ...). Anywhere else an
# instruction beyond the baseline (VEX- or EVEX-encoded ones, and those of SSSE3, SSE4,
# POPCNT, LZCNT and BMI) is listed, and so is, anywhere, a register wider than the widest
# instruction set of the build allows (256 bits for avx2, 128 for sse42 and below, the mask
# registers only with avx512): the script fails then. Functions are told by their mangled
# names: a function template's demangled name starts with its return type, which may itself
# be a kernel's type.
# Usage: scripts/check-baseline.sh OBJDUMP FORMS BINARY...
set -euo pipefail
objdump=$1
forms=$2
shift 2
mapfile -t isas < <("$forms" | awk '$2 != "portable" { print $2 }' | sort -u)
namespaces=""
entries=""
for isa in "${isas[@]}"; do
  entry="read${isa^}"
  namespaces+="${namespaces:+|}${#isa}${isa}"
  entries+="${entries:+|}${#entry}${entry}E"
done
wide='%[yz]mm|%k[0-7]'
for isa in "${isas[@]}"; do
  case $isa in
    avx512) wide='^$' ;;
    avx2) [[ $wide == '^$' ]] || wide='%zmm|%k[0-7]' ;;
  esac
done
status=0
for binary in "$@"; do
  found=$("$objdump" -d --no-show-raw-insn "$binary" | awk -v namespaces="$namespaces" \
    -v entries="$entries" -v wide="$wide" '
    BEGIN {
      allowed = "^$"
      if (namespaces != "") {
        allowed = "^_ZZ?N[rVK]*[RO]?(2io4bulk|7dropone|9isosceles)(" namespaces ")"
        allowed = allowed "|^_ZZ?N[rVK]*[RO]?2io4bulk(" entries ")"
      }
    }
    /^[0-9a-f]+ <.*>:$/ { fn = $0; sub(/^[0-9a-f]+ </, "", fn); sub(/>:$/, "", fn); next }
    {
      split($0, field, "\t")
      op = field[2]; sub(/ .*/, "", op)
      if (wide != "^$" && field[2] ~ wide) print fn ": " field[2] " (wider than this build allows)"
      if (op ~ /^v/ || op ~ /^(pshufb|pmaddubsw|pmulhrsw|palignr|ph(add|sub)|psign|pabs)/ ||
          op ~ /^(pblend|blendv?p|dpp|insertps|extractps|pextr[bdq]|pinsr[bdq]|pm(ax|in)(s[bd]|u[wd])|pmov[sz]x|pmul(dq|ld)|ptest|round[ps][sd]|mpsadbw|packusdw|pcmp(eq|gt)q|phminposuw|movntdqa|pcmp[ei]str|crc32)/ ||
          op ~ /^(popcnt|lzcnt|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx)$/) {
        if (fn !~ allowed) print fn ": " op
      }
    }' | sort -u | c++filt)
  if [[ -n "$found" ]]; then
    echo "$binary: instructions beyond what this build may choose (${isas[*]:-portable alone}):"
    echo "$found" | head -n 40
    status=1
  fi
done
exit "$status"
