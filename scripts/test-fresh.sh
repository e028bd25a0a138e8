#!/usr/bin/env bash
# The README's quick start on a bare Debian 12 (debootstrap --variant=minbase bookworm, from
# the mirror this machine's apt uses), in a clone of HEAD so that nothing untracked helps:
# as a user without sudo the test command must stop before any work, exit 1, with the one
# apt-get line to run as root; as root the two commands must pass (their times are printed).
# Needs root and the network; minutes. Whatever happens, what it mounted is unmounted and the
# root file system (build/fresh/root) is deleted unless --keep is given. The debootstrap
# packages are kept in build/fresh/ for the next run. Build and test parallelism
# (CMAKE_BUILD_PARALLEL_LEVEL, CTEST_PARALLEL_LEVEL) and CI pass through to the commands.
# Usage: scripts/test-fresh.sh [--keep]
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd -P)"

keep=0
for arg in "$@"; do
  case "$arg" in
    --keep) keep=1 ;;
    *) echo "usage: scripts/test-fresh.sh [--keep]" >&2; exit 2 ;;
  esac
done
if [[ $(id -u) -ne 0 ]]; then
  echo "test-fresh: needs root (debootstrap, mount, chroot)" >&2
  exit 1
fi
bash scripts/deps.sh test-fresh

suite=bookworm
work="$repo/build/fresh"
rootfs="$work/root"
tarball="$work/$suite-minbase.tgz"
user=fresh
home="/home/$user"
clone="$home/polygcd"
run_command="./setup.sh run"
test_command="./setup.sh test"
failed=0

fail() {  # message
  echo "test-fresh: FAILED: $1" >&2
  failed=1
}

# The first archive of this machine's apt sources (one-line or deb822) that serves the suite.
apt_mirror() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "$f" ]] || continue
    awk -v suite="$suite" '
      $1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) { print $i; exit }
      }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$f" ]] || continue
    awk -v suite="$suite" '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; uris = ""; suites = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^#/) continue
          key = tolower(line); sub(/:.*/, "", key)
          sub(/^[^:]*:[ \t]*/, "", line)
          if (key == "types") types = line
          else if (key == "uris") uris = line
          else if (key == "suites") suites = line
          else if (key == "enabled") enabled = tolower(line)
        }
        if ((" " types " ") ~ / deb / && (" " suites " ") ~ (" " suite " ") && enabled != "no") {
          split(uris, u, " "); print u[1]; exit
        }
      }' "$f"
  done
}

# Everything under the root file system that is a mount point, deepest last.
mounts_inside() {
  awk -v r="$rootfs" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts
}

mount_in() {  # path-inside mount-arguments...
  local target="$rootfs$1"
  shift
  mount "$@" "$target"
}

# A long step runs in a process group of its own while this script waits for it, so that a
# signal is acted on at once, not when the step ends, and the step can be ended whole.
set -m
child=""
await() {  # command...
  "$@" </dev/null &
  child=$!
  wait "$child"
}

# Processes whose root is the root file system: all started here.
processes_inside() {
  local pid
  for pid in /proc/[0-9]*; do
    if [[ "$(readlink "$pid/root" 2>/dev/null)" == "$rootfs" ]]; then echo "${pid#/proc/}"; fi
  done
}

# Ends what is still running, then unmounts everything under the root file system (what
# debootstrap mounted too), the last mounted first; lazily where a mount is still busy.
cleanup() {
  local status=$? pid pids target targets
  trap - EXIT INT TERM
  if [[ -n "$child" ]]; then
    disown "$child" 2>/dev/null || true  # no notice of the job's end
    kill -KILL -- "-$child" 2>/dev/null || true
  fi
  for _ in {1..10}; do
    mapfile -t pids < <(processes_inside)
    ((${#pids[@]} > 0)) || break
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    sleep 0.5
  done
  mapfile -t targets < <(mounts_inside | tac)
  for target in "${targets[@]}"; do
    umount "$target" 2>/dev/null || umount --lazy "$target" ||
      echo "test-fresh: could not unmount $target" >&2
  done
  if ((keep)); then
    echo "test-fresh: the root file system is kept in $rootfs"
  elif [[ -d "$rootfs" ]]; then
    if [[ -n "$(mounts_inside)" ]]; then
      echo "test-fresh: $rootfs still has mounts, so it is not deleted" >&2
    else
      rm -rf --one-file-system "$rootfs"
    fi
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Runs a shell command in the clone inside, as uid:gid, with a clean environment.
run_inside() {  # uid:gid home command
  local env=(HOME="$2" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    LANG=C.UTF-8 TERM=dumb)
  local name
  for name in CI CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL; do
    if [[ -n "${!name:-}" ]]; then env+=("$name=${!name}"); fi
  done
  chroot --userspec="$1" --groups="${1#*:}" "$rootfs" /usr/bin/env -i "${env[@]}" \
    /bin/bash -c "cd '$clone' && $3"
}

run_logged() {  # log uid:gid home command
  run_inside "$2" "$3" "$4" 2>&1 | tee "$1"
}

# The packages a log says were installed, one a line, sorted.
installed_in() {  # log...
  sed -n 's/^deps: installing missing packages: //p' "$@" | tr ' ' '\n' | sed '/^$/d' |
    LC_ALL=C sort -u
}

# --- A bare system ---------------------------------------------------------------------------
mirror="$(apt_mirror | head -n 1)"
if [[ -z "$mirror" ]]; then
  echo "test-fresh: no archive for $suite in /etc/apt/sources.list*" >&2
  exit 1
fi
if [[ -n "$(mounts_inside)" ]]; then
  echo "test-fresh: $rootfs has mounts of an earlier run; unmount them first" >&2
  exit 1
fi
rm -rf --one-file-system "$rootfs"
mkdir -p "$work"
echo "test-fresh: $suite (minbase) from $mirror into $rootfs"
if [[ ! -f "$tarball" ]]; then
  await debootstrap --variant=minbase --make-tarball="$tarball.part" "$suite" "$work/download" \
    "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log" >&2
    exit 1
  }
  rm -rf "$work/download"
  mv "$tarball.part" "$tarball"
fi
await debootstrap --variant=minbase --unpack-tarball="$tarball" "$suite" "$rootfs" "$mirror" \
  >"$work/debootstrap.log" 2>&1 || {
  tail -n 20 "$work/debootstrap.log" >&2
  exit 1
}
mount_in /proc -t proc proc
mount_in /sys -t sysfs sysfs
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
cp -L /etc/resolv.conf "$rootfs/etc/resolv.conf"

chroot "$rootfs" useradd --create-home --shell /bin/bash "$user"
ids="$(chroot "$rootfs" id -u "$user"):$(chroot "$rootfs" id -g "$user")"
commit="$(git -c safe.directory='*' rev-parse HEAD)"
git -c safe.directory='*' clone --quiet --no-checkout "$repo" "$rootfs$clone"
git -C "$rootfs$clone" fetch --quiet "$repo" HEAD
git -C "$rootfs$clone" -c advice.detachedHead=false checkout --quiet --detach FETCH_HEAD
chown -R "$ids" "$rootfs$clone"
echo "test-fresh: a clone of $commit in $clone"
if ! git -c safe.directory='*' diff --quiet HEAD; then
  echo "test-fresh: changes not committed are not in it"
fi
if chroot "$rootfs" /bin/sh -c 'command -v sudo' >/dev/null; then
  fail "the bare system has sudo"
fi

# --- As a user without sudo: one message, before any work ------------------------------------
echo "test-fresh: as $user (no root, no sudo): $test_command"
status=0
await run_inside "$ids" "$home" "$test_command" >"$work/user-test.log" 2>&1 || status=$?
sed 's/^/  | /' "$work/user-test.log"
message="$(sed -n 's/^ *\(apt-get update && \)\{0,1\}\(apt-get install .*\)$/\2/p' \
  "$work/user-test.log")"
if ((status != 1)); then fail "exit status $status, not 1"; fi
if [[ "$(grep -c 'apt-get install' "$work/user-test.log")" != 1 ]]; then
  fail "not one line naming apt-get install"
fi
if grep -v -E '^(deps: |  apt-get )' "$work/user-test.log" | grep -q .; then
  fail "more than the message (work started?)"
fi
if [[ -e "$rootfs$clone/build" ]]; then fail "a build folder was made"; fi
named="$(printf '%s\n' "${message#apt-get install -y }" | tr ' ' '\n' | sed '/^$/d' |
  LC_ALL=C sort)"
if [[ "$(uniq -d <<<"$named")" != "" ]]; then fail "a package named twice: $message"; fi

# --- As root: the two commands ---------------------------------------------------------------
times=()
for command in "$run_command" "$test_command"; do
  log="$work/root-${command##* }.log"
  echo "test-fresh: as root: $command"
  start=$SECONDS
  status=0
  await run_logged "$log" 0:0 /root "$command" || status=$?
  took=$((SECONDS - start))
  times+=("$command: $took s (status $status)")
  if ((status != 0)); then fail "$command as root: exit status $status"; fi
  if (($(grep -c '^deps: installing' "$log") > 1)); then
    fail "$command installed packages in more than one round"
  fi
done
for program in isosceles dropone_exhaustive dropone_linear dropone_linear_nolast; do
  grep -q "^== $program on " "$work/root-run.log" || fail "$run_command did not run $program"
done
# What the user was told to install is what root's two commands installed, no more, no less.
installed="$(installed_in "$work/root-run.log" "$work/root-test.log")"
if [[ "$named" != "$installed" ]]; then
  fail "the user's apt-get line differs from what root installed:
  told:      $(tr '\n' ' ' <<<"$named")
  installed: $(tr '\n' ' ' <<<"$installed")"
fi

echo "test-fresh: as $user: stopped before any work with: $message"
for t in "${times[@]}"; do echo "test-fresh: as root, $t"; done
if ((failed)); then
  echo "test-fresh: FAILED (logs in $work/)" >&2
  exit 1
fi
echo "test-fresh: ok"
