#!/usr/bin/env bash
# A build for one reading kernel alone (IO_KERNEL=KERNEL, the ceiling of every choice in the
# build) must hold no code beyond that kernel's instruction set (scripts/check-baseline.sh on
# its programs, with its own listing of forms); and, given an emulated processor CPU without
# it, must refuse to run there: one line on the error stream, exit status 1, and neither file
# touched. Builds the programs in build/only-KERNEL and runs each under qemu-x86_64 -cpu CPU.
# Usage: scripts/check-forced.sh KERNEL [CPU]
set -euo pipefail
cd "$(dirname "$0")/.."
kernel=$1
cpu=${2:-}
dir="$PWD/build/only-$kernel"
mkdir -p "$dir"
programs=(isosceles/isosceles dropone/dropone_exhaustive dropone/dropone_linear
  dropone/dropone_linear_nolast)
if ! { cmake --preset release -B "$dir" -DIO_KERNEL="$kernel" -DBUILD_TESTING=OFF \
  -DBUILD_BENCHMARKS=OFF && cmake --build "$dir" --target isosceles dropone_exhaustive \
  dropone_linear dropone_linear_nolast forms; } >"$dir/build.log" 2>&1; then
  echo "forced: cannot build for $kernel alone; $dir/build.log ends:" >&2
  tail -n 20 "$dir/build.log" >&2
  exit 1
fi
if ! bash scripts/check-baseline.sh objdump "$dir/tools/forms" "${programs[@]/#/$dir/}" >&2; then
  echo "forced: the build for $kernel alone holds code beyond its instruction set" >&2
  exit 1
fi
echo "forced: the $kernel build holds no code beyond its instruction set"
if [[ -z $cpu ]]; then exit 0; fi
want="this build reads with the $kernel kernel alone, which this processor does not run"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
status=0
for program in "${programs[@]}"; do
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
    echo "forced: $name built for $kernel alone on $cpu: exit $code, said '$err'" >&2
    status=1
  elif [[ -e $scratch/$out || "$(cksum <"$scratch/$in")" != "$before" ]]; then
    echo "forced: $name built for $kernel alone on $cpu touched a file" >&2
    status=1
  fi
done
if ((status == 0)); then echo "forced: the $kernel build refuses on ${cpu%%,*}, touching no file"; fi
exit "$status"
