#!/usr/bin/env bash
# A build for one reading kernel alone, run on an emulated processor without it, must refuse:
# one line on the error stream, exit status 1, and neither file touched. Builds the programs
# with IO_KERNEL=KERNEL in build/only-KERNEL and runs each under qemu-x86_64 -cpu CPU.
# Usage: scripts/check-refusal.sh KERNEL CPU
set -euo pipefail
cd "$(dirname "$0")/.."
kernel=$1
cpu=$2
dir="$PWD/build/only-$kernel"
mkdir -p "$dir"
if ! { cmake --preset release -B "$dir" -DIO_KERNEL="$kernel" -DBUILD_TESTING=OFF \
  -DBUILD_BENCHMARKS=OFF && cmake --build "$dir" --target isosceles dropone_exhaustive \
  dropone_linear dropone_linear_nolast; } >"$dir/build.log" 2>&1; then
  echo "refusal: cannot build for $kernel alone; $dir/build.log ends:" >&2
  tail -n 20 "$dir/build.log" >&2
  exit 1
fi
want="this build reads with the $kernel kernel alone, which this processor does not run"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
status=0
for program in isosceles/isosceles dropone/dropone_exhaustive dropone/dropone_linear \
  dropone/dropone_linear_nolast; do
  rm -rf "$scratch"/*
  if [[ $program == isosceles/* ]]; then in=triangles.in out=triangles.out; else
    in=gcd.in out=gcd.out
  fi
  cp "examples/${in%.in}/$in" "$scratch/$in"
  before="$(cksum <"$scratch/$in")"
  set +e
  err="$(cd "$scratch" && qemu-x86_64 -cpu "$cpu" "$dir/$program" 2>&1 >/dev/null)"
  code=$?
  set -e
  name="${program#*/}"
  if [[ $code -ne 1 || $err != "$want" ]]; then
    echo "refusal: $name built for $kernel alone on $cpu: exit $code, said '$err'" >&2
    status=1
  elif [[ -e $scratch/$out || "$(cksum <"$scratch/$in")" != "$before" ]]; then
    echo "refusal: $name built for $kernel alone on $cpu touched a file" >&2
    status=1
  fi
done
if ((status == 0)); then echo "refusal: the $kernel build refuses on ${cpu%%,*}, touching no file"; fi
exit "$status"
