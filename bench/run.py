#!/usr/bin/env python3
"""Times the programs against the byte floor and the stream baseline, and one build per
reading kernel side by side, with a baseline build of an earlier commit; prints the tables
and a line per target.

Usage: bench/run.py BUILD_DIR [--kernel-builds DIR] [--quick] [--markdown FILE]

Inputs are generated once (seeded) into BUILD_DIR/bench-data and reused; every run happens in
BUILD_DIR/bench-run. Every binary timed is first copied to BUILD_DIR/bench-run/bin, afresh at
each invocation, and the copy is what runs: a linker's output file can sit in the page cache in
a state that slows every run of it. The kernel builds (a release build of the two headline
programs per kernel of micro_bench's list, each forced to that kernel) go to DIR,
BUILD_DIR-kernels unless given, and so does the baseline build (BASELINE's sources, exported by git
archive, with BASELINE_KERNEL alone). Runs that are compared happen in turn, once each per
round in a shuffled order; each ratio is the median of the ratios within a round, and every
time is a median. Wall time is read around fork and wait by bench_timer; peak memory is the
child's maximum resident set (wait4), which starts from the timer's own small size. --quick
takes fewer rounds and sizes, and judges no target. --markdown FILE writes the tables of the
run and its target lines as the latest-run section of bench/README.md, to be pasted there
whole.
"""

import datetime
import hashlib
import json
import math
import os
import random
import shutil
import subprocess
import sys

MIB = 1024 * 1024
INT32_MAX = (1 << 31) - 1
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# What a kernel build holds: the two headline programs, by target and by path.
KERNEL_TARGETS = ["isosceles", "dropone_linear"]
ISOSCELES = "isosceles/isosceles"
LINEAR = "dropone/dropone_linear"


def usage():
    sys.exit("usage: bench/run.py BUILD_DIR [--kernel-builds DIR] [--quick] [--markdown FILE]")


def executable(path):
    if not os.access(path, os.X_OK):
        sys.exit(f"bench: {path} is missing; build the release preset first")
    return path


class Bench:
    def __init__(self, build, quick):
        self.build = os.path.abspath(build)
        self.quick = quick
        self.data = os.path.join(self.build, "bench-data")
        self.scratch = os.path.join(self.build, "bench-run")
        os.makedirs(self.data, exist_ok=True)
        os.makedirs(self.scratch, exist_ok=True)
        # The copies of the binaries that are timed, new at each invocation.
        self.bin = os.path.join(self.scratch, "bin")
        shutil.rmtree(self.bin, ignore_errors=True)
        os.makedirs(self.bin)
        self.copies = {}  # a binary's path -> its copy
        self.owners = {self.build: "default"}  # a build folder -> its copies' folder in bin
        self.rounds = 3 if quick else 9
        self.order = random.Random(1)  # a fixed seed: the same run order every time

    def tool(self, *parts):
        return executable(os.path.join(self.build, *parts))

    def program(self, program):
        """The copy that is timed of a program: an absolute path, else a program of BUILD_DIR
        ("dropone/dropone_linear")."""
        return self.timed(program if os.path.isabs(program) else self.tool(*program.split("/")))

    def timed(self, path):
        """A fresh copy of the binary at `path`, made at its first use in this invocation, in
        bin/<its build's name>/ under its path in that build. Every binary the bench times
        runs from such a copy, never from the file the linker wrote: the page cache can hold
        a linker's output in a state that slowed one build to 1.45x the time of `cp` copies
        of the same bytes, and copies written alike start alike."""
        path = os.path.abspath(executable(path))
        if path not in self.copies:
            build = max((d for d in self.owners if path.startswith(d + os.sep)), key=len,
                        default=None)
            rel = os.path.relpath(path, build) if build else os.path.basename(path)
            dest = os.path.join(self.bin, self.owners[build] if build else "other", rel)
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            copy_file(path, dest)
            os.chmod(dest, 0o755)
            self.copies[path] = dest
        return self.copies[path]

    def floor(self):
        return self.timed(self.tool("bench", "bench_floor"))

    def stream(self):
        return self.timed(self.tool("bench", "bench_stream"))

    # Inputs -----------------------------------------------------------------------------

    def generate(self, name, argv):
        """BUILD/bench-data/NAME from a generator, unless it is there already."""
        path = os.path.join(self.data, name)
        if not os.path.exists(path):
            tmp = path + ".tmp"
            with open(tmp, "wb") as out:
                subprocess.run(argv, stdout=out, check=True)
            os.replace(tmp, path)
        return path

    def triangles(self, n, q, seed=1, sep="lf"):
        suffix = "" if sep == "lf" else f"-{sep}"
        return self.generate(f"triangles-n{n}-q{q}-s{seed}{suffix}.in",
                             [self.tool("tools", "gen_triangles"), str(n), str(q), str(seed),
                              "random", "1", sep])

    def gcd(self, n, seed=1, sep="lf"):
        suffix = "" if sep == "lf" else f"-{sep}"
        return self.generate(f"gcd-n{n}-s{seed}{suffix}.in",
                             [self.tool("tools", "gen_gcd"), str(n), str(seed), str(n), sep])

    def written(self, name, parts):
        """BUILD/bench-data/NAME from the byte strings `parts` yields, unless it is there. Written
        in 1 MiB blocks, as the generators write theirs: the page cache keeps a file written
        in small writes in smaller pieces, which read markedly slower, and the programs on
        these files are compared with the programs on the generators' files."""
        path = os.path.join(self.data, name)
        if not os.path.exists(path):
            tmp = path + ".tmp"
            with open(tmp, "wb", buffering=1 << 20) as out:
                for part in parts:
                    out.write(part)
            os.replace(tmp, path)
        return path

    def gcd_fibonacci(self, n):
        return self.written(f"gcd-fibonacci-n{n}.in", fibonacci_numbers(n))

    def gcd_changing(self, n):
        return self.written(f"gcd-changing-n{n}.in", changing_numbers(n))

    def gcd_formed(self, n, form):
        """Ordinary numbers, written by `form` (a Form)."""
        return self.written(f"gcd-formed-{form.name}-n{n}.in", ordinary_numbers(n, form))

    def triangles_formed(self, n, q, form):
        """Random queries on a random colouring, the vertex numbers written by `form`."""
        return self.written(f"triangles-formed-{form.name}-n{n}-q{q}.in",
                            random_queries(n, q, form))

    # Running ----------------------------------------------------------------------------

    def folder(self, input_path, in_name):
        """A scratch folder holding the input under the name the programs read."""
        d = os.path.join(self.scratch, os.path.basename(input_path))
        os.makedirs(d, exist_ok=True)
        link = os.path.join(d, in_name)
        if os.path.lexists(link):
            os.remove(link)
        try:
            os.link(input_path, link)
        except OSError:
            shutil.copyfile(input_path, link)
        return d

    def attempt(self, argv, cwd):
        """(wall seconds, peak resident bytes, exit status, what it wrote on stderr) of one
        run. The output of the run before reaches the disk first: else a run that truncates
        the file another one just wrote waits for its pages to be written back, and pays for
        that run."""
        os.sync()
        timer = subprocess.run([self.tool("bench", "bench_timer")] + argv, cwd=cwd,
                               stdin=subprocess.DEVNULL, capture_output=True, check=True)
        wall, peak_bytes, status = timer.stdout.split()
        return (float(wall), int(peak_bytes), int(status),
                timer.stderr.decode(errors="replace").strip())

    def run_once(self, argv, cwd):
        """(wall seconds, peak resident bytes) of one run; exits on a failed run."""
        wall, peak_bytes, status, err = self.attempt(argv, cwd)
        if status != 0:
            sys.exit(f"bench: {' '.join(argv)} in {cwd} exited with {status}: {err}")
        return wall, peak_bytes

    def compare(self, program, input_path, in_name, out_name, baseline_mode, rounds, stream):
        """Alternated runs of the program, the byte floor and (if `stream`) the stream
        baseline."""
        d = self.folder(input_path, in_name)
        prog = self.program(program)
        self.run_once([prog], d)  # warms the page cache and tells the output's size
        out_bytes = os.path.getsize(os.path.join(d, out_name))
        commands = {
            "program": [prog],
            "floor": [self.floor(), in_name, "floor.out", str(out_bytes)],
        }
        if stream:
            commands["stream"] = [self.stream(), baseline_mode]
        runs = {name: [] for name in commands}
        for _ in range(rounds):
            order = list(commands)
            self.order.shuffle(order)  # so that no run always follows the same one
            for name in order:
                runs[name].append(self.run_once(commands[name], d))
        return {"input": os.path.getsize(input_path), "output": out_bytes, "runs": runs}

    def alternate(self, cases, rounds, digests=None):
        """Runs of each (program, input, name) case, one of each per round, after a warm-up.
        With `digests` (a list), the digest of each case's output after its warm-up is
        appended to it."""
        prepared = []
        for program, input_path, in_name in cases:
            d = self.folder(input_path, in_name)
            prog = self.program(program)
            self.run_once([prog], d)
            if digests is not None:
                digests.append(file_digest(os.path.join(d, output_name(in_name))))
            prepared.append((prog, d))
        runs = [[] for _ in cases]
        for _ in range(rounds):
            order = list(range(len(cases)))
            self.order.shuffle(order)  # so that no run always follows the same one
            for i in order:
                prog, d = prepared[i]
                runs[i].append(self.run_once([prog], d))
        return runs


def copy_file(source, dest):
    """Copies source to a new file dest by reads and writes of 1 MiB, as `cp` writes a
    file: no link, no shared extent, so that dest's pages are its own."""
    with open(source, "rb") as f, open(dest, "wb") as out:
        for chunk in iter(lambda: f.read(MIB), b""):
            out.write(chunk)


def output_name(in_name):
    """gcd.in -> gcd.out, triangles.in -> triangles.out."""
    return in_name.rsplit(".", 1)[0] + ".out"


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(MIB), b""):
            h.update(chunk)
    return h.hexdigest()


# Generated inputs -------------------------------------------------------------------------

class Form:
    """How a generated input writes its numbers: every k-th (the k-th, the 2k-th, ...) by the
    writers of `special` in turn, the others plain; named `name` in the input's file name."""

    def __init__(self, name, k=1, special=()):
        self.name, self.k, self.special = name, k, special
        self.period = k * max(len(special), 1)  # after which the forms repeat

    def __call__(self, i, v):
        """The text of the number v at place i (from 0)."""
        turn, rest = divmod(i + 1, self.k)
        if rest or not self.special:
            return str(v)
        return self.special[(turn - 1) % len(self.special)](v)


PLAIN = Form("plain")


def numbers_text(values, form=PLAIN, at=0):
    """Numbers 16 to a line, as gen_gcd writes them, the first at place `at`."""
    values = [form(at + i, v) for i, v in enumerate(values)]
    return "".join(" ".join(values[i:i + 16]) + "\n" for i in range(0, len(values), 16)).encode()


def repeated(cycle, count, form=PLAIN):
    """The numbers of `cycle` cycled to `count` of them, as text, a cycle at a time; the cycle
    holds whole periods of the form, so that every copy is written alike."""
    assert len(cycle) % form.period == 0
    text = numbers_text(cycle, form)
    for _ in range(count // len(cycle)):
        yield text
    yield numbers_text(cycle[:count % len(cycle)], form)


def fibonacci_numbers(n):
    """n, then 1836311903, zeros and 1134903170: consecutive Fibonacci numbers, neither
    dividing the other, around zeros; a gcd of prefix and suffix divisors at every position
    takes a full Euclid of about 44 steps for each."""
    yield f"{n}\n1836311903\n".encode()
    yield from repeated([0] * 4096, n - 2)
    yield b"1134903170\n"


def changing_numbers(n, seed=1):
    """n, then numbers whose prefix divisor changes 31 times, spread evenly: 2^30, and at the
    start of each of 30 stretches 2^(30-s) * 3. In stretch s the other numbers are random
    multiples of 2^(31-s), the newest candidate's divisor, which so stays apart from the
    prefix divisor until the next change; most have nine or ten digits, as ordinary ones."""
    rng = random.Random(seed)
    yield f"{n}\n{1 << 30}\n".encode()
    stretch = (n - 1) // 30
    for s in range(1, 31):
        count = stretch if s < 30 else n - 1 - 29 * stretch
        yield numbers_text([(1 << (30 - s)) * 3])
        yield from repeated([rng.randrange(1 << s) << (31 - s) for _ in range(4096)], count - 1)


def ordinary_numbers(n, form, seed=1):
    """n, then numbers as gen_gcd makes them (multiples of 360 below 2^31, one in 16 zero,
    and a last one that is not a multiple), written by `form`."""
    rng = random.Random(seed)
    cycle = [0 if rng.randrange(16) == 0 else 360 * (rng.randrange(INT32_MAX // 360) + 1)
             for _ in range(2560)]  # whole periods of every form: 2560 = 5 * 512
    yield f"{n}\n".encode()
    yield from repeated(cycle, n - 1, form)
    yield numbers_text([360 * 1000 + 7], form, n - 1)


def random_queries(n, q, form, seed=1):
    """An isosceles input as gen_triangles writes one: the line n q, a random colouring of n
    vertices and q vertex numbers drawn from 1..n, one a line, written by `form`. The same
    n, q and seed give the same colouring and vertices whatever the form."""
    rng = random.Random(seed)
    yield f"{n} {q}\n".encode()
    yield "".join(rng.choices("BW", k=n)).encode() + b"\n"
    for at in range(0, q, 4096):
        vertices = [rng.randrange(n) + 1 for _ in range(min(4096, q - at))]
        yield "".join(form(at + i, v) + "\n" for i, v in enumerate(vertices)).encode()


def signed(v):
    """+123: a sign before every number."""
    return f"+{v}"


def zero_padded(v):
    """000000000123: 12 characters, more than any 32-bit number's ten digits."""
    return str(v).zfill(12)


def padded16(v):
    """0000000000000123: 16 characters, which the portable kernel takes in bulk and the
    windows of a wide kernel, which take fifteen digits at most, leave to it."""
    return str(v).zfill(16)


# The machine and micro_bench ------------------------------------------------------------

def machine():
    """The processor model and count, as lscpu names them."""
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout
        fields = dict(line.split(":", 1) for line in out.splitlines() if ":" in line)
        model = fields.get("Model name", "?").strip()
        cpus = fields.get("CPU(s)", "?").strip()
    except (OSError, subprocess.CalledProcessError):
        model, cpus = "?", str(os.cpu_count())
    return f"{model}, {cpus} CPUs, Linux {os.uname().release}"


def reading(build):
    """micro_bench's reading figures: the kernel the reader chooses here, the kernel list
    (io::kernel::all() in order), the median numbers per second of each reading benchmark
    (token by token, and every kernel that runs here) by name, and the median seconds per
    number of BM_bulk by name."""
    micro = executable(os.path.join(build, "bench", "micro_bench"))
    out = subprocess.run([micro, "--benchmark_filter=^BM_readInt32|^BM_bulk/",
                          "--benchmark_format=json", "--benchmark_min_time=0.1",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True).stdout
    data = json.loads(out)
    medians = [r for r in data["benchmarks"]
               if r.get("aggregate_name") == "median" and not r.get("error_occurred")]
    rates = {r["run_name"]: r["items_per_second"] for r in medians}
    per_number = {r["run_name"]: r["per_number"] for r in medians if "per_number" in r}
    kernels = [k for k in data["context"].get("kernels", "").split(",") if k]
    if not kernels:
        sys.exit(f"bench: {micro} names no kernel list")
    return data["context"].get("kernel", "?"), kernels, rates, per_number


# Kernel builds --------------------------------------------------------------------------

def release_build(b, source, d, k, name):
    """A release build of `source`'s headline programs in d with kernel k alone: None when it
    builds and runs here, else why not. A build that fails to compile ends the bench."""
    jobs = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else ["-j", str(os.cpu_count() or 2)]
    configured = subprocess.run(["cmake", "--preset", "release", "-S", source, "-B", d,
                                 f"-DIO_KERNEL={k}", "-DBUILD_TESTING=OFF",
                                 "-DBUILD_BENCHMARKS=OFF"],
                                cwd=source, capture_output=True, text=True)
    if configured.returncode != 0:
        return f"the build takes no IO_KERNEL={k} ({cmake_error(configured.stderr)})"
    built = subprocess.run(["cmake", "--build", d, "--target"] + KERNEL_TARGETS + jobs,
                           capture_output=True, text=True)
    if built.returncode != 0:
        sys.exit(f"bench: the {name} build failed:\n{built.stdout[-4000:]}{built.stderr[-2000:]}")
    probe = b.folder(b.gcd(1000), "gcd.in")
    _, _, status, err = b.attempt([os.path.join(d, *LINEAR.split("/"))], probe)
    if status != 0:
        return f"it does not run here ({err or f'exit status {status}'})"
    return None


def kernel_builds(b, kernels, root):
    """One release build of the headline programs per kernel, with that kernel alone:
    ({kernel: build folder} of those that build and run here, {kernel: why not} of the
    others)."""
    builds, absent = {}, {}
    for k in kernels:
        d = os.path.join(root, k)
        why = release_build(b, SOURCE, d, k, k)
        if why:
            absent[k] = why
        else:
            builds[k] = d
            b.owners[os.path.abspath(d)] = k
    return builds, absent


def baseline_build(b, root):
    """A release build of the headline programs of BASELINE's sources with BASELINE_KERNEL
    alone, in root/baseline-BASELINE: (build folder, None), or (None, why not). The sources
    are exported once, by git archive, so that the tree's own changes stay out of them."""
    git = shutil.which("git")
    if git is None:
        return None, "git is not installed"
    if subprocess.run([git, "-C", SOURCE, "rev-parse", "--git-dir"],
                      capture_output=True).returncode != 0:
        return None, f"{SOURCE} is not a git checkout, so it holds no commit {BASELINE}"
    commit = subprocess.run([git, "-C", SOURCE, "rev-parse", "--verify", "--quiet",
                             f"{BASELINE}^{{commit}}"], capture_output=True, text=True)
    if commit.returncode != 0:
        return None, f"commit {BASELINE} is not in the history of {SOURCE}"
    top = os.path.join(root, f"baseline-{BASELINE}")
    src = os.path.join(top, "src")
    if not os.path.isdir(src):  # exported whole or not at all: the rename comes last
        tmp = src + ".tmp"
        shutil.rmtree(tmp, ignore_errors=True)
        os.makedirs(tmp)
        archive = subprocess.Popen([git, "-C", SOURCE, "archive", commit.stdout.strip()],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        untar = subprocess.run(["tar", "-x", "-C", tmp], stdin=archive.stdout,
                               capture_output=True, text=True)
        archive.stdout.close()
        archive_err = archive.stderr.read().decode(errors="replace").strip()
        if archive.wait() != 0 or untar.returncode != 0:
            sys.exit(f"bench: exporting {BASELINE} failed: {archive_err}{untar.stderr.strip()}")
        os.replace(tmp, src)
    d = os.path.join(top, "build")
    why = release_build(b, src, d, BASELINE_KERNEL, f"baseline ({BASELINE})")
    if why:
        return None, why
    b.owners[os.path.abspath(d)] = f"baseline-{BASELINE}"
    return d, None


def baseline_micro(b, root):
    """BASELINE's micro_bench, built (with every kernel, as a release build has them) in
    root/baseline-BASELINE/micro from the sources baseline_build exported: its path, or None
    when it does not build."""
    top = os.path.join(root, f"baseline-{BASELINE}")
    src, d = os.path.join(top, "src"), os.path.join(top, "micro")
    jobs = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else ["-j", str(os.cpu_count() or 2)]
    configured = subprocess.run(["cmake", "--preset", "release", "-S", src, "-B", d,
                                 "-DBUILD_TESTING=OFF"], cwd=src, capture_output=True, text=True)
    if configured.returncode != 0:
        return None
    built = subprocess.run(["cmake", "--build", d, "--target", "micro_bench"] + jobs,
                           capture_output=True, text=True)
    path = os.path.join(d, "bench", "micro_bench")
    return path if built.returncode == 0 and os.access(path, os.X_OK) else None


def cmake_error(text):
    """The first line of CMake's first error message."""
    lines = [line.strip() for line in text.splitlines()]
    for i, line in enumerate(lines):
        if line.startswith("CMake Error"):
            return next((m for m in lines[i + 1:] if m), line)
    return next((m for m in reversed(lines) if m), "cmake failed")


def kernel_runs(b, plan):
    """{(build, input key): runs} of each (build, folder, inputs) of the plan: its program on
    each of its (key, program, path, in_name) inputs, all in the same alternated rounds;
    exits when two builds answer the same input differently."""
    cases, keys = [], []
    for k, d, inputs in plan:
        for key, program, path, in_name in inputs:
            cases.append((os.path.join(d, *program.split("/")), path, in_name))
            keys.append((k, key))
    digests = []
    runs = b.alternate(cases, b.rounds, digests)
    answers = {}
    for (k, key), dig in zip(keys, digests):
        first = answers.setdefault(key, (k, dig))
        if first[1] != dig:
            sys.exit(f"bench: the {k} and {first[0]} builds answer the {key} input differently")
    return dict(zip(keys, runs))


# Figures --------------------------------------------------------------------------------

def fit(points):
    """Least-squares line through (size, seconds): (intercept, slope)."""
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    slope = sum((x - mx) * (y - my) for x, y in points) / sxx
    return my - slope * mx, slope


def median(xs):
    xs = sorted(xs)
    m = len(xs) // 2
    return xs[m] if len(xs) % 2 else (xs[m - 1] + xs[m]) / 2


def walls(runs):
    return [w for w, _ in runs]


def peak(runs):
    return max(p for _, p in runs)


def ratio(runs, against):
    """The median of the per-round ratios of two lists of runs made in the same rounds."""
    return median([w / a for (w, _), (a, _) in zip(runs, against)])


def ms(seconds):
    return f"{seconds * 1000:.0f} ms" if seconds >= 0.1 else f"{seconds * 1000:.1f} ms"


def mib(b):
    return f"{b / MIB:.1f} MiB"


def markdown_table(header, rows):
    """A table's lines in markdown, the columns padded to one width."""
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    return [line(header), "|" + "|".join("-" * (w + 2) for w in widths) + "|"] + \
        [line(r) for r in rows]


def table(header, rows, question=None, note=None):
    """Prints a table, after its note; with a question, the page gets it under that heading."""
    if note:
        print(note)
        print()
    print("\n".join(markdown_table(header, rows)))
    print()
    if question:
        PAGE.table(question, note, header, rows)


class Page:
    """The latest-run section of bench/README.md in markdown: each table under the question it
    answers, with its note, and the lines the run prints beside them."""

    def __init__(self):
        self.parts = []

    def table(self, question, note, header, rows):
        self.parts.append(f"### {question}")
        if note:
            self.parts.append(note)
        self.parts.append("\n".join(markdown_table(header, rows)))

    def text(self, text):
        self.parts.append(text)

    def write(self, path, heading):
        with open(path, "w") as f:
            f.write("\n\n".join([heading] + self.parts) + "\n")


PAGE = Page()


class Targets:
    """The targets' lines: ok, MISS, or skip with the reason where what a target names is
    not here. A quick run prints them for its figures but judges nothing: its exit status
    is 0."""

    def __init__(self, quick):
        self.quick = quick
        self.lines = []

    def check(self, ok, text):
        self.lines.append(("ok" if ok else "MISS", text))

    def skip(self, text, reason):
        self.lines.append(("skip", f"{text}: {reason}"))

    def count(self, word):
        return sum(1 for status, _ in self.lines if status == word)

    def report(self):
        print("Targets (a quick run's lines, on its fewer rounds, judge nothing):" if self.quick
              else "Targets:")
        for status, text in self.lines:
            print(f"  {status:<4}  {text}")
        print()
        PAGE.table("Which targets does the run meet?",
                   "A quick run's lines, on its fewer rounds, judge nothing." if self.quick
                   else None, ["", "target"], [list(line) for line in self.lines])

    def verdict(self):
        """The last line, and the exit status: 1 when a target is missed."""
        if self.quick:
            print("quick run: no target is checked")
            return 0
        missed, skipped = self.count("MISS"), self.count("skip")
        note = f" ({skipped} skipped)" if skipped else ""
        print("bench: every target checked was met" + note if missed == 0 else
              f"bench: {missed} target(s) missed{note}")
        return 0 if missed == 0 else 1


# The scaling plot -----------------------------------------------------------------------

def ticks(top):
    """Round steps from 0 to at least `top`, about five of them."""
    raw = max(top, 1e-9) / 5
    step = 10 ** math.floor(math.log10(raw))
    step *= next(m for m in (1, 2, 5, 10) if raw <= m * step)
    return [i * step for i in range(math.ceil(top / step - 1e-9) + 1)]


def scaling_svg(path, sizes, lines):
    """A line chart of `lines` ((name, colour, values at each size)) against the sizes on a
    log axis, written as SVG by hand."""
    width, height = 720, 420
    left, right, top, bottom = 70, 30, 40, 60
    plot_w, plot_h = width - left - right, height - top - bottom
    lo, hi = math.log10(min(sizes)), math.log10(max(sizes))
    span = (hi - lo) or 1
    ys = ticks(max(max(v) for _, _, v in lines))
    y_top = ys[-1] or 1
    x_at = lambda s: left + (math.log10(s) - lo) / span * plot_w
    y_at = lambda v: top + plot_h - max(v, 0) / y_top * plot_h
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="sans-serif" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<text x="{width / 2}" y="22" text-anchor="middle" font-size="14">'
           "Net time per token, start-up taken away</text>"]
    for v in ys:
        y = y_at(v)
        out.append(f'<line x1="{left}" y1="{y:.1f}" x2="{left + plot_w}" y2="{y:.1f}" '
                   'stroke="#ddd"/>')
        out.append(f'<text x="{left - 6}" y="{y + 4:.1f}" text-anchor="end">{v:g}</text>')
    for e in range(math.ceil(lo), math.floor(hi) + 1):
        x = x_at(10 ** e)
        out.append(f'<line x1="{x:.1f}" y1="{top}" x2="{x:.1f}" y2="{top + plot_h}" '
                   'stroke="#ddd"/>')
        out.append(f'<text x="{x:.1f}" y="{top + plot_h + 18}" text-anchor="middle">10'
                   f'<tspan dy="-6" font-size="9">{e}</tspan></text>')
    out.append(f'<polyline points="{left},{top} {left},{top + plot_h} {left + plot_w},'
               f'{top + plot_h}" fill="none" stroke="black"/>')
    out.append(f'<text x="{left + plot_w / 2}" y="{height - 14}" text-anchor="middle">'
               "queries / numbers</text>")
    out.append(f'<text x="18" y="{top + plot_h / 2}" text-anchor="middle" '
               f'transform="rotate(-90 18 {top + plot_h / 2})">net ns per token</text>')
    for i, (name, colour, values) in enumerate(lines):
        points = " ".join(f"{x_at(s):.1f},{y_at(v):.1f}" for s, v in zip(sizes, values))
        out.append(f'<polyline points="{points}" fill="none" stroke="{colour}" '
                   'stroke-width="2"/>')
        for s, v in zip(sizes, values):
            out.append(f'<circle cx="{x_at(s):.1f}" cy="{y_at(v):.1f}" r="3" fill="{colour}"/>')
        ly = top + 14 + 18 * i
        lx = left + plot_w - 150
        out.append(f'<line x1="{lx}" y1="{ly}" x2="{lx + 24}" y2="{ly}" stroke="{colour}" '
                   'stroke-width="2"/>')
        out.append(f'<text x="{lx + 30}" y="{ly + 4}">{name}</text>')
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


# The sections of a run -----------------------------------------------------------------

N_TRI, Q_TRI = 1 << 20, 10_000_000
N_GCD = 10_000_000
N_MIXED = 3_000_000  # the numbers, or the queries, of each mixed input
DENSITIES = (2, 4, 5, 16, 32, 64, 256)  # in a mixed input, 1 token in K stops every window
FORM_DENSITIES = (5, 16, 32, 64)  # 1 in K signed or padded, against the same tokens plain
N_BIG = 50_000_000
SEPARATORS = {"crlf": "CR LF", "double": "separators doubled"}
# The avx512 build keeps up with this commit's, built from its sources with the same kernel
# alone: move it as the reader gets faster.
BASELINE = "27f8d55"
BASELINE_KERNEL = "avx512"
BASELINE_BUILD = f"{BASELINE_KERNEL} at {BASELINE}"  # its name in the kernel runs


class Kernels:
    """The kernel list, the builds of those that run here, why the others are not here, the
    kernel table's reference (avx512, or the first kernel that runs), and the baseline build
    of BASELINE (its folder, or why there is none)."""

    def __init__(self, names, builds, absent):
        self.names = names
        self.builds = builds
        self.absent = absent
        self.base = "avx512" if "avx512" in builds else next(iter(builds))
        self.baseline, self.baseline_absent = None, None
        self.baseline_micro = None  # BASELINE's micro_bench
        self.chosen = "?"  # the kernel the default build's reader chooses here

    def missing(self, k):
        """Why kernel k's figures are not here, or None."""
        if k not in self.names:
            return f"{k} is not in the kernel list ({', '.join(self.names)})"
        if k not in self.builds:
            return f"the {k} build: {self.absent[k]}"
        return None

    @staticmethod
    def bulk_name(k, shape=0):
        """micro_bench's BM_bulk of kernel k."""
        return f"BM_bulk/{shape}/{k}"


def prepare_kernels(b, root):
    """Prints the machine; builds the kernels of micro_bench's list. Returns the Kernels and
    micro_bench's reading rates and times per number."""
    chosen, names, rates, per_number = reading(b.build)
    print(f"Machine: {machine()}; the reader's {chosen} kernel")
    print(f"Building the headline programs with each kernel alone ({', '.join(names)}) in "
          f"{root} ...", flush=True)
    builds, absent = kernel_builds(b, names, root)
    for k, why in absent.items():
        print(f"  skipped {k}: {why}")
    if not builds:
        sys.exit("bench: no kernel build runs here")
    kn = Kernels(names, builds, absent)
    kn.chosen = chosen
    if kn.base != "avx512":
        print(f"  the kernel table's reference is the {kn.base} build, the first kernel that "
              f"runs here: {kn.missing('avx512')}")
    print(f"Building the headline programs of {BASELINE} with the {BASELINE_KERNEL} kernel "
          "alone ...", flush=True)
    why = kn.missing(BASELINE_KERNEL)
    if why:
        kn.baseline_absent = why
    else:
        kn.baseline, kn.baseline_absent = baseline_build(b, root)
    if kn.baseline_absent:
        print(f"  skipped: {kn.baseline_absent}")
    else:
        kn.baseline_micro = baseline_micro(b, root)
        if kn.baseline_micro is None:
            print(f"  {BASELINE}'s micro_bench does not build here")
    return kn, rates, per_number


def headline_inputs(b):
    """The inputs of the headline programs by key: "tri" and "gcd", each also as people
    write files ("tri crlf", "gcd double", ...)."""
    print(f"Generating inputs in {b.data} (once) ...", flush=True)
    inputs = {"tri": b.triangles(N_TRI, Q_TRI), "gcd": b.gcd(N_GCD)}
    for sep in SEPARATORS:
        inputs[f"tri {sep}"] = b.triangles(N_TRI, Q_TRI, sep=sep)
        inputs[f"gcd {sep}"] = b.gcd(N_GCD, sep=sep)
    return inputs


def mixed_inputs(b):
    """The inputs where some tokens stop the windows of every wide kernel, which leave them to
    the portable kernel: numbers zero-padded to 16 characters. [(key, program, what it holds,
    path)]: for each program, 1 token in K of each density so, the others plain; for
    dropone_linear also every number so, and every number signed and every number zero-padded
    to 12 characters, which the windows take."""
    mixed = [("gcd signed", "dropone_linear", "every number signed (+123)",
              b.gcd_formed(N_MIXED, Form("signed", 1, (signed,)))),
             ("gcd zeros", "dropone_linear", "every number zero-padded to 12 characters",
              b.gcd_formed(N_MIXED, Form("zeros", 1, (zero_padded,)))),
             ("gcd padded16", "dropone_linear", "every number zero-padded to 16 characters",
              b.gcd_formed(N_MIXED, Form("padded16", 1, (padded16,))))]
    forms = [(k, Form(f"stops{k}", k, (padded16,))) for k in DENSITIES]
    mixed += [(f"gcd stops 1/{k}", "dropone_linear",
               f"1 number in {k} zero-padded to 16 characters", b.gcd_formed(N_MIXED, form))
              for k, form in forms]
    mixed += [(f"tri stops 1/{k}", "isosceles",
               f"1 vertex number in {k} zero-padded to 16 characters",
               b.triangles_formed(N_TRI, N_MIXED, form)) for k, form in forms]
    return mixed


def form_inputs(b, mixed):
    """The token forms against the same tokens written plain: [(key, program, what, path,
    the plain input's path)], for dropone_linear every number signed and every number padded
    to 12 characters (of `mixed`) and 1 number in K of each in turn for K in FORM_DENSITIES,
    and for isosceles every vertex number signed and every one padded."""
    plain_gcd = b.gcd_formed(N_MIXED, PLAIN)
    cases = [(key, program, what, path, plain_gcd) for key, program, what, path in mixed
             if key in ("gcd signed", "gcd zeros")]
    cases += [(f"gcd 1/{k}", "dropone_linear", f"1 number in {k} signed or zero-padded",
               b.gcd_formed(N_MIXED, Form(f"mixed{k}", k, (signed, zero_padded))), plain_gcd)
              for k in FORM_DENSITIES]
    plain_tri = b.triangles_formed(N_TRI, N_MIXED, PLAIN)
    for name, what, form in (("signed", "every vertex number signed", signed),
                             ("zeros", "every vertex number zero-padded to 12 characters",
                              zero_padded)):
        cases.append((f"tri {name}", "isosceles", what,
                      b.triangles_formed(N_TRI, N_MIXED, Form(name, 1, (form,))), plain_tri))
    return cases


def token_forms(b, cases):
    """The default build on each form against the same tokens written plain and against the
    stream baseline on the form, in the same alternated rounds: (table rows, {key: (times
    the plain tokens' time, times faster than the stream baseline)})."""
    print(f"Timing the token forms against plain tokens and the stream baseline "
          f"({b.rounds} alternated rounds) ...", flush=True)
    commands = []  # (key, kind, argv, folder)
    for key, program, _, path, plain in cases:
        in_name, mode = ("gcd.in", "gcd") if program == "dropone_linear" else \
            ("triangles.in", "triangles")
        prog = b.program(LINEAR if program == "dropone_linear" else ISOSCELES)
        form_dir, plain_dir = b.folder(path, in_name), b.folder(plain, in_name)
        commands += [(key, "form", [prog], form_dir), (key, "plain", [prog], plain_dir),
                     (key, "stream", [b.stream(), mode], form_dir)]
    for _, _, argv, d in commands:
        b.run_once(argv, d)  # warms the page cache
    runs = {(key, kind): [] for key, kind, _, _ in commands}
    for _ in range(b.rounds):
        order = list(range(len(commands)))
        b.order.shuffle(order)
        for i in order:
            key, kind, argv, d = commands[i]
            runs[(key, kind)].append(b.run_once(argv, d))
    rows, figures = [], {}
    for key, program, what, path, _ in cases:
        form, plain, stream = (runs[(key, kind)] for kind in ("form", "plain", "stream"))
        figures[key] = (ratio(form, plain), ratio(stream, form))
        rows.append([program, what, f"{os.path.getsize(path) / MIB:.0f} MiB",
                     ms(median(walls(form))), ms(median(walls(plain))),
                     f"{figures[key][0]:.2f}x", ms(median(walls(stream))),
                     f"{figures[key][1]:.1f}x faster"])
    return rows, figures


def yardsticks(b, inputs):
    """The headline programs against the byte floor and the stream baseline: (table rows,
    {name: time, floor ratio of each series, peak}). The floor targets are judged on the
    median of three independent series; the stream baseline, information only, runs in the
    first."""
    series = 1 if b.quick else 3
    print(f"Timing against the byte floor ({series} series of {b.rounds} alternated rounds) "
          f"and the stream baseline (the first series) ...", flush=True)
    tri = ("triangles.in", "triangles", Q_TRI + 3)
    gcd = ("gcd.in", "gcd", N_GCD + 1)
    cases = [("isosceles", ISOSCELES, "tri", tri, "n = 2^20, q = 10^7"),
             ("dropone_linear", LINEAR, "gcd", gcd, "n = 10^7"),
             ("dropone_linear_nolast", "dropone/dropone_linear_nolast", "gcd", gcd, "n = 10^7")]
    for sep, label in SEPARATORS.items():
        cases.append((f"isosceles {sep}", ISOSCELES, f"tri {sep}", tri, f"q = 10^7, {label}"))
        cases.append((f"dropone_linear {sep}", LINEAR, f"gcd {sep}", gcd, f"n = 10^7, {label}"))
    measured = {name: [] for name, *_ in cases}
    for s in range(series):
        for name, program, key, (in_name, mode, _), _ in cases:
            if s == 0 or name != "dropone_linear_nolast":
                measured[name].append(b.compare(program, inputs[key], in_name,
                                                output_name(in_name), mode, b.rounds,
                                                stream=s == 0))
    rows = []
    results = {}
    for name, _, key, (_, _, tokens), size in cases:
        first = measured[name][0]["runs"]
        program_runs = [r for m in measured[name] for r in m["runs"]["program"]]
        floor_runs = [r for m in measured[name] for r in m["runs"]["floor"]]
        floors = [ratio(m["runs"]["program"], m["runs"]["floor"]) for m in measured[name]]
        t = median(walls(program_runs))
        vs_stream = ratio(first["stream"], first["program"])
        input_mib = os.path.getsize(inputs[key]) / MIB
        results[name] = {"time": t, "floors": floors, "peak": peak(program_runs)}
        rows.append([name, size, f"{input_mib:.0f} MiB", ms(t), f"{input_mib / t:.0f}",
                     f"{t / tokens * 1e9:.1f}", f"{vs_stream:.2f}x faster",
                     f"{median(floors):.2f}x", mib(peak(program_runs))])
        tf = median(walls(floor_runs))
        ts = median(walls(first["stream"]))
        rows.append(["  byte floor", "same bytes", "", ms(tf), f"{input_mib / tf:.0f}",
                     f"{tf / tokens * 1e9:.1f}", "", "", mib(peak(floor_runs))])
        rows.append(["  stream baseline", "same tokens", "", ms(ts), f"{input_mib / ts:.0f}",
                     f"{ts / tokens * 1e9:.1f}", "", "", mib(peak(first["stream"]))])
    return rows, results


def exhaustive(b):
    """The exhaustive reference, long enough to take seconds, at sizes enough to show its
    growth: (table rows, [(n, median seconds)])."""
    sizes = [10_000, 20_000] if b.quick else [10_000, 20_000, 40_000]
    runs = b.alternate([("dropone/dropone_exhaustive", b.gcd(n), "gcd.in") for n in sizes], 3)
    rows, times = [], []
    for n, r in zip(sizes, runs):
        t = median(walls(r))
        times.append((n, t))
        rows.append(["dropone_exhaustive", f"n = {n:,}",
                     f"{os.path.getsize(b.gcd(n)) / MIB:.1f} MiB", ms(t), "",
                     f"{t / (n * n) * 1e9:.2f} per n^2", "", "", mib(peak(r))])
    return rows, times


def past_floor(b, kn, inputs):
    """The avx512 build and the baseline build on each headline input beyond its byte floor,
    the three in the same alternated rounds, in three series (one in a quick run). Returns
    {program: {"series": each series' median of the per-round ratios (T - T_floor) /
    (T_baseline - T_floor), "ours", "baseline", "floor": median wall times, "mark": the
    most the target against the baseline allows of the floor on this file}}, or None
    without a baseline build."""
    if kn.baseline_absent:
        return None
    print(f"The {BASELINE_KERNEL} build and the baseline build beyond the byte floor ...",
          flush=True)
    found = {}
    for program, rel, key, in_name in (("isosceles", ISOSCELES, "tri", "triangles.in"),
                                       ("dropone_linear", LINEAR, "gcd", "gcd.in")):
        d = b.folder(inputs[key], in_name)
        ours = b.timed(os.path.join(kn.builds[BASELINE_KERNEL], *rel.split("/")))
        theirs = b.timed(os.path.join(kn.baseline, *rel.split("/")))
        b.run_once([theirs], d)
        b.run_once([ours], d)
        out_bytes = os.path.getsize(os.path.join(d, output_name(in_name)))
        commands = {"ours": [ours], "baseline": [theirs],
                    "floor": [b.floor(), in_name, "floor.out", str(out_bytes)]}
        series, walls_of = [], {name: [] for name in commands}
        for _ in range(1 if b.quick else 3):
            per_round = []
            for _ in range(b.rounds):
                order = list(commands)
                b.order.shuffle(order)
                got = {name: b.run_once(commands[name], d)[0] for name in order}
                for name, wall in got.items():
                    walls_of[name].append(wall)
                if got["baseline"] > got["floor"]:
                    per_round.append((got["ours"] - got["floor"]) /
                                     (got["baseline"] - got["floor"]))
            series.append(median(per_round) if per_round else math.inf)
        t = {name: median(w) for name, w in walls_of.items()}
        # The mark against the floor that the target against the baseline gives on this file.
        if program == "isosceles":
            mark = 1 + PAST_FLOOR_LIMIT * (t["baseline"] - t["floor"]) / t["floor"]
        else:
            mark = LINEAR_LIMIT * t["baseline"] / t["floor"]
        found[program] = dict(t, series=series, mark=mark)
    return found


# isosceles beyond the byte floor, dropone_linear and isosceles, at most these of the
# baseline build's.
PAST_FLOOR_LIMIT = 0.7
LINEAR_LIMIT = 0.85
ISOSCELES_LIMIT = 1.03
# The least share of the portable build's gap to the avx512 build on dropone_linear that a
# kernel build closes; and the most of the avx512 build's time the sse42 build takes on
# isosceles.
GAP_SHARES = {"sse42": 0.56, "avx2": 0.81}
ISOSCELES_SSE42 = 1.10

# The micro-benchmarks held against BASELINE's, each a time (a query, a line, a number) and
# the most it may take of the baseline's. The writer's lines only have to be no slower: within
# NO_SLOWER, the spread of the ratio between runs in turn of one and the same code.
NO_SLOWER = 1.05
MICRO_LIMITS = {"BM_changeAll/1048576": 0.6, "BM_formatLines/0": NO_SLOWER,
                "BM_formatLines/3": NO_SLOWER, "BM_onePass/0": 0.5}
MICRO_WHAT = {"BM_changeAll/1048576": "a batch of flips at n = 2^20",
              "BM_formatLines/0": "the writer's lines, answers moving by less than 2^23",
              "BM_formatLines/3": "the writer's lines, answers moving by less than 2^13",
              "BM_onePass/0": "the one-pass method, 10^7 numbers in memory"}


def micro_limit_text(name, whose=f" {BASELINE}'s"):
    """A micro-benchmark's target against the baseline's, in words."""
    limit = MICRO_LIMITS[name]
    if limit == NO_SLOWER:
        return f"no slower{' than' + whose if whose else ''} (at most {limit:g}x)"
    return f"at most {limit:g}x{whose}"


def micro_against_baseline(b, kn):
    """micro_bench's MICRO_LIMITS benchmarks against BASELINE's micro_bench, the two run in
    turn three times (once in a quick run); prints a line. Returns {name: the median of the
    runs' ratios}, or None without BASELINE's micro_bench."""
    if kn.baseline_micro is None:
        return None
    pattern = "^(" + "|".join(MICRO_LIMITS) + ")$"
    ours = executable(os.path.join(b.build, "bench", "micro_bench"))

    def times(micro):
        out = subprocess.run([micro, f"--benchmark_filter={pattern}", "--benchmark_format=json",
                              "--benchmark_min_time=0.2"],
                             capture_output=True, text=True, check=True).stdout
        return {r["name"]: r["real_time"] for r in json.loads(out)["benchmarks"]}

    ratios = {name: [] for name in MICRO_LIMITS}
    runs = 1 if b.quick else 3
    for _ in range(runs):
        theirs, mine = times(kn.baseline_micro), times(ours)
        for name in MICRO_LIMITS:
            if name in theirs and name in mine:
                ratios[name].append(mine[name] / theirs[name])
    return {name: median(r) for name, r in ratios.items() if r}


def baseline_table(b, kn, kr, past, micro):
    """The tree against BASELINE, one table: the avx512 build's whole runs (the kernel
    rounds), its time beyond the byte floor (past_floor's rounds) and micro_bench's steps."""
    if kn.baseline_absent:
        print(f"No baseline build of {BASELINE}: {kn.baseline_absent}")
        print()
        PAGE.text(f"No baseline build of {BASELINE} here: {kn.baseline_absent}.")
        return
    rows = []
    for program, key, limit in (("dropone_linear", "gcd", LINEAR_LIMIT),
                                ("isosceles", "tri", ISOSCELES_LIMIT)):
        ours, theirs = kr[(BASELINE_KERNEL, key)], kr[(BASELINE_BUILD, key)]
        rows.append([f"{program}, the whole run", ms(median(walls(ours))),
                     ms(median(walls(theirs))), f"{ratio(ours, theirs):.2f}x",
                     f"at most {limit:g}x"])
    for program in ("isosceles", "dropone_linear"):
        p = past[program]
        listed = ", ".join(f"{r:.2f}x" for r in p["series"])
        limit = f"at most {PAST_FLOOR_LIMIT:g}x" if program == "isosceles" else ""
        rows.append([f"{program} beyond a byte floor of {ms(p['floor'])}",
                     ms(p["ours"] - p["floor"]), ms(p["baseline"] - p["floor"]),
                     f"{median(p['series']):.2f}x (the series {listed})", limit])
        rows.append([f"{program} against that floor", f"{p['ours'] / p['floor']:.2f}x", "",
                     "", f"at most {p['mark']:.2f}x (from the target against {BASELINE})"])
    for name in MICRO_LIMITS:
        if micro and name in micro:
            rows.append([f"`{name}`: {MICRO_WHAT[name]}", "", "", f"{micro[name]:.2f}x",
                         micro_limit_text(name, "")])
    runs = 1 if b.quick else 3
    table(["measure", f"{BASELINE_KERNEL} build", f"{BASELINE} ({BASELINE_KERNEL})", "ratio",
           "target"], rows,
          question=f"How much faster is the tree than the baseline commit {BASELINE}?",
          note=f"The avx512 build against {BASELINE}'s sources built the same way (the "
               f"{BASELINE_KERNEL} kernel alone). The whole runs come from the kernel builds' "
               f"rounds; the times beyond the byte floor from {runs} series of {b.rounds} "
               "rounds of the two builds and the floor, the ratio the median of the series' "
               "medians of the per-round ratios; the micro-benchmarks from our micro_bench "
               f"and {BASELINE}'s run in turn {runs} times, the median of the ratios.")


def kernel_case(key, path):
    """The kernel runs' case of an input: isosceles on the "tri" keys, else dropone_linear."""
    if key.startswith("tri"):
        return (key, ISOSCELES, path, "triangles.in")
    return (key, LINEAR, path, "gcd.in")


def side_by_side(b, kn, per_number, inputs, mixed):
    """Every kernel build on every headline and mixed input, and the baseline build on the
    two headline inputs, in the same alternated rounds; prints the tables. Returns
    {(build, input key): runs}, and one such dict a series for the mixed inputs, the first
    being the runs above."""
    print(f"The kernel builds side by side ({b.rounds} alternated rounds) ...", flush=True)
    headline = [kernel_case(key, path) for key, path in inputs.items()]
    mixed_cases = [kernel_case(key, path) for key, _, _, path in mixed]
    plan = [(k, d, headline + mixed_cases) for k, d in kn.builds.items()]
    if kn.baseline:
        plan.append((BASELINE_BUILD, kn.baseline,
                     [case for case in headline if case[0] in ("gcd", "tri")]))
    kr = kernel_runs(b, plan)
    # The mixed inputs are judged within 5 %: two more series of their own, so that their
    # targets take the median of three series' ratios, which one slow spell cannot move.
    extra = 0 if b.quick else 2
    series = [kr] + [kernel_runs(b, [(k, d, mixed_cases) for k, d in kn.builds.items()])
                     for _ in range(extra)]
    base = kn.base
    print()
    rows = []
    portable_bulk = per_number.get(kn.bulk_name("portable"))
    for k in kn.builds:
        vs = lambda key: f"{ratio(kr[(k, key)], kr[(base, key)]):.2f}x"
        of_lf = lambda key, sep: f"{ratio(kr[(k, f'{key} {sep}')], kr[(k, key)]):.2f}x"
        bulk = per_number.get(kn.bulk_name(k))
        share = gap_share(kn, kr, k, "gcd") if k not in ("avx512", "portable") else None
        rows.append([k, ms(median(walls(kr[(k, "gcd")]))), vs("gcd"),
                     "" if share is None else f"{share * 100:.0f} %",
                     ms(median(walls(kr[(k, "tri")]))), vs("tri"),
                     of_lf("gcd", "crlf"), of_lf("gcd", "double"),
                     of_lf("tri", "crlf"), of_lf("tri", "double"),
                     "" if bulk is None else f"{bulk * 1e9:.2f} ns",
                     "" if bulk is None or portable_bulk is None else
                     f"{bulk / portable_bulk:.2f}x"])
    table(["kernel", "dropone_linear", f"vs {base}", "gap closed", "isosceles", f"vs {base}",
           "dropone_linear CR LF / LF", "doubled / LF", "isosceles CR LF / LF", "doubled / LF",
           "BM_bulk/0", "vs portable"], rows,
          question="What does each kernel build give?",
          note="One build per kernel, forced to it (`-DIO_KERNEL=<kernel>`): every run-time "
               "choice of both programs is limited to that kernel's instruction set (the "
               "reader's kernel in both, the counter's vector forms in isosceles, the strip "
               "test in dropone_linear), so each row is what a processor at that level gets. "
               "Median wall time of each build; ratios are medians of the per-round ratios. "
               "'gap closed' is the share of the portable build's extra time over the avx512 "
               "build's that the build takes off, (portable - build) / (portable - avx512), "
               "from the vs avx512 column. BM_bulk/0 is micro_bench's time per number for "
               "the kernel alone, 16 numbers a line, against the portable kernel's in the "
               "same run.")
    order = list(kn.builds)
    rows = []
    for k, after in zip(order, order[1:]):
        rows.append([k, f"the {after} build"] +
                    [f"{median(walls(kr[(after, key)])) / median(walls(kr[(k, key)])):.2f}x"
                     for key in ("tri", "gcd")])
    if rows:
        table(["kernel", "switched off: instead", "isosceles", "dropone_linear"], rows,
              question="What does each kernel buy?",
              note="Each kernel build against the next kernel's build, which is what a "
                   "processor without that kernel's instructions gets: the next build's "
                   "median time over this build's, from the table above.")
    rows = []
    for key, program, what, path in mixed:
        row = [program, what, f"{os.path.getsize(path) / MIB:.0f} MiB"]
        for k in kn.builds:
            row.append(ms(median([w for runs in series for w in walls(runs[(k, key)])])))
            if "portable" in kn.builds:
                row.append(f"{median(mixed_ratios(series, k, key)):.2f}x")
        rows.append(row)
    header = ["program", "input", "size"]
    for k in kn.builds:
        header += [k] + (["vs portable"] if "portable" in kn.builds else [])
    table(header, rows, question="Does any mix of tokens read slower on a wide kernel?",
          note=f"Each kernel build on the mixed inputs, {N_MIXED:,} numbers or queries each "
               "(isosceles n = 2^20): numbers zero-padded to 16 characters stop the windows of "
               "every wide kernel, and the portable kernel takes them; every number signed or "
               "padded to 12 characters the windows take. Median wall time of "
               f"{len(series)} series; against the portable build the median of the series' "
               "ratios.")
    return kr, series


def gap_share(kn, kr, k, key):
    """The share of the portable build's gap to the avx512 build that build k closes on an
    input, from the two builds' medians of the per-round ratios to the avx512 build; None
    where a build is missing or the portable build is not the slower."""
    if "avx512" not in kn.builds or "portable" not in kn.builds or k not in kn.builds:
        return None
    r_k = ratio(kr[(k, key)], kr[("avx512", key)])
    r_p = ratio(kr[("portable", key)], kr[("avx512", key)])
    return (r_p - r_k) / (r_p - 1) if r_p > 1 else None


def mixed_ratios(series, k, key):
    """Build k's time over the portable build's on a mixed input, in each series."""
    return [ratio(runs[(k, key)], runs[("portable", key)]) for runs in series]


def scaling(b):
    """Both headline programs at growing sizes, and dropone_linear once far beyond them for
    its peak memory; prints the table and the fits. Returns the sizes, the net ns per token
    of each ((size, isosceles, dropone_linear)), the peaks of each program at each size and
    the far run's peak."""
    sizes = [100_000, 1_000_000, 10_000_000] if b.quick else \
        [100_000, 300_000, 1_000_000, 3_000_000, 10_000_000]
    print("Scaling ...", flush=True)
    # Every size, and the start-up, in each round, so that a slow spell of the machine
    # falls on all of them alike.
    cases = [(ISOSCELES, b.triangles(N_TRI, q), "triangles.in") for q in [0] + sizes] + \
        [(LINEAR, b.gcd(n), "gcd.in") for n in [2] + sizes]
    runs = b.alternate(cases, 2 * b.rounds)
    times = [median(walls(r)) for r in runs]
    peaks = [peak(r) for r in runs]
    half = len(sizes) + 1
    start_t, start_g = times[0], times[half]
    rows = [["start-up", ms(start_t), "", "", ms(start_g), "", ""]]
    plot = []
    for i, size in enumerate(sizes):
        tt, tg = times[1 + i], times[half + 1 + i]
        net_t, net_g = (tt - start_t) / size * 1e9, (tg - start_g) / size * 1e9
        plot.append((size, net_t, net_g))
        rows.append([f"{size:,}", ms(tt), f"{net_t:.1f}", mib(peaks[1 + i]),
                     ms(tg), f"{net_g:.1f}", mib(peaks[half + 1 + i])])
    big = b.alternate([(LINEAR, b.gcd(N_BIG), "gcd.in")], 1)[0]  # one run, after a warm-up
    t_big = median(walls(big))
    rows.append([f"{N_BIG:,} (one run)", "", "", "", ms(t_big),
                 f"{(t_big - start_g) / N_BIG * 1e9:.1f}", mib(peak(big))])
    table(["queries / numbers", "isosceles", "net ns/query", "peak", "dropone_linear",
           "net ns/number", "peak"], rows,
          question="Do the time per token and the memory stay flat as the input grows?",
          note="Median wall time of each size, all in the same rounds; 'net' takes away the "
               "start-up: for isosceles the load of n = 2^20 with no query, for "
               "dropone_linear a run on n = 2.")
    fits = []
    for name, at in (("isosceles", times[1:half]), ("dropone_linear", times[half + 1:])):
        a, slope = fit(list(zip(sizes, at)))
        fits.append(f"{name} {ms(a)} + {slope * 1e9:.1f} ns a token")
    line = f"Least-squares fits over the sizes up to {sizes[-1]:,}: {'; '.join(fits)}."
    print(line)
    print()
    PAGE.text(line)
    return {"sizes": sizes, "plot": plot, "big peak": peak(big),
            "isosceles peaks": peaks[1:half], "dropone_linear peaks": peaks[half + 1:]}


def worst_cases(b, inputs):
    """The one-pass method's worst cases against ordinary input of the same count; prints
    the table. Returns [(name, ratio to ordinary)] and the peaks."""
    print("The one-pass method's worst cases ...", flush=True)
    worst = [("ordinary input", inputs["gcd"]),
             ("31 prefix divisor changes", b.gcd_changing(N_GCD)),
             ("the Fibonacci pair around zeros", b.gcd_fibonacci(N_GCD))]
    runs = b.alternate([(LINEAR, path, "gcd.in") for _, path in worst], b.rounds)
    ratios = []
    rows = []
    for i, ((name, path), r) in enumerate(zip(worst, runs)):
        t = median(walls(r))
        against = ratio(r, runs[0])
        if i > 0:
            ratios.append((name, against))
        rows.append([name, f"{os.path.getsize(path) / MIB:.0f} MiB", ms(t),
                     f"{t / N_GCD * 1e9:.1f}", "" if i == 0 else f"{against:.2f}x",
                     mib(peak(r))])
    table(["input", "size", "median wall", "ns/number", "vs ordinary", "peak"], rows,
          question="Do the one-pass method's worst cases cost more?",
          note=f"dropone_linear on its worst cases against ordinary input, n = 10^7, "
               f"{b.rounds} alternated rounds; 'vs ordinary' the median of the per-round "
               "ratios.")
    return ratios, [peak(r) for r in runs]


def nolast_pair(b, inputs):
    """dropone_linear_nolast over dropone_linear, side by side in each round, so that a slow
    spell of the machine falls on both."""
    pair = b.alternate([(LINEAR, inputs["gcd"], "gcd.in"),
                        ("dropone/dropone_linear_nolast", inputs["gcd"], "gcd.in")], b.rounds)
    nolast = ratio(pair[1], pair[0])
    line = (f"dropone_linear_nolast against dropone_linear, side by side in {b.rounds} rounds: "
            f"{(nolast - 1) * 100:+.1f} %.")
    print(line)
    print()
    PAGE.text(line)
    return nolast


# Targets --------------------------------------------------------------------------------

MEMORY = {"isosceles": 16 * MIB, "dropone_linear": 8 * MIB}


def floor_lines(results):
    """The headline programs against the byte floor: information, no target (the marks
    against the floor follow from the targets against the baseline build, below)."""
    print("Against the byte floor (information; the median of the series' ratios):")
    for program in ("isosceles", "dropone_linear"):
        for sep in ("", " crlf", " double"):
            floors = results[program + sep]["floors"]
            each = ", ".join(f"{f:.2f}x" for f in floors)
            print(f"  {program + sep}: {median(floors):.2f}x (the series {each})")
    print()


def memory_targets(t, results):
    """Peak memory on the headline inputs."""
    for program, memory in MEMORY.items():
        for sep in ("", " crlf", " double"):
            name = program + sep
            t.check(results[name]["peak"] <= memory,
                    f"{name} peak memory at most {mib(memory)}: {mib(results[name]['peak'])}")


# The token forms in dropone_linear against the same tokens written plain: at most these.
FORM_LIMITS = {"gcd signed": 3.0, "gcd zeros": 3.0, "gcd 1/5": 3.0, "gcd 1/16": 3.0,
               "gcd 1/32": 1.5, "gcd 1/64": 1.5}
FORM_STREAM = 10.0  # and every one at least this many times faster than the stream baseline


def form_targets(t, cases, figures):
    """dropone_linear on every form against its plain tokens and the stream baseline."""
    for key, program, what, _, _ in cases:
        if key not in FORM_LIMITS:
            continue
        vs_plain, vs_stream = figures[key]
        t.check(vs_plain <= FORM_LIMITS[key],
                f"{program} on {what} at most {FORM_LIMITS[key]:g}x the time of the same tokens "
                f"written plain: {vs_plain:.2f}x")
        t.check(vs_stream >= FORM_STREAM,
                f"{program} on {what} at least {FORM_STREAM:g}x faster than the stream "
                f"baseline: {vs_stream:.1f}x")


def kernel_targets(t, kn, kr, series, per_number, mixed):
    """The kernel builds against the avx512 build, the avx512 build against the baseline
    build, each kernel build on its CR LF and doubled-separator files against its LF files
    and on the mixed inputs against the portable build (the median of the series' ratios);
    micro_bench's time per number of the wide kernels against the portable kernel's."""
    # On dropone_linear a build's ratio to the avx512 build grows as the rest of the time,
    # mostly the byte floor, which the machine sets, shrinks; the share of the portable
    # build's gap that a kernel closes stays with the kernels.
    for k, limit in GAP_SHARES.items():
        text = (f"dropone_linear of the {k} build closes at least {limit * 100:.0f} % of the "
                "portable build's gap to the avx512 build")
        why = kn.missing(k) or kn.missing("avx512") or kn.missing("portable")
        share = None if why else gap_share(kn, kr, k, "gcd")
        if why:
            t.skip(text, why)
        elif share is None:
            t.check(False, f"{text}: the portable build is not the slower")
        else:
            t.check(share >= limit, f"{text}: {share * 100:.0f} %")
    text = f"isosceles of the sse42 build at most {ISOSCELES_SSE42:g}x the avx512 build's time"
    why = kn.missing("sse42") or kn.missing("avx512")
    if why:
        t.skip(text, why)
    else:
        r = ratio(kr[("sse42", "tri")], kr[("avx512", "tri")])
        t.check(r <= ISOSCELES_SSE42, f"{text}: {r:.2f}x")
    for program, key, limit in (("dropone_linear", "gcd", LINEAR_LIMIT),
                                ("isosceles", "tri", ISOSCELES_LIMIT)):
        text = (f"{program} of the {BASELINE_KERNEL} build at most {limit:g}x the time of the "
                f"baseline build ({BASELINE}, the {BASELINE_KERNEL} kernel alone)")
        if kn.baseline_absent:
            t.skip(text, kn.baseline_absent)
        else:
            r = ratio(kr[(BASELINE_KERNEL, key)], kr[(BASELINE_BUILD, key)])
            t.check(r <= limit, f"{text}: {r:.2f}x")
    for k in kn.names:
        if k not in kn.builds:
            t.skip(f"the {k} build's CR LF and doubled-separator files within 1.2x of LF, and "
                   "its mixed inputs within 1.05x of the portable build", kn.missing(k))
            continue
        for program, key in (("dropone_linear", "gcd"), ("isosceles", "tri")):
            for sep, label in (("crlf", "CR LF line ends"), ("double", "doubled separators")):
                r = ratio(kr[(k, f"{key} {sep}")], kr[(k, key)])
                t.check(r <= 1.2, f"{program} of the {k} build on {label} within 1.2x of its "
                                  f"LF time: {r:.2f}x")
        if k == "portable":
            continue
        for key, program, what, _ in mixed:
            text = (f"{program} of the {k} build on {what} at most 1.05x the portable "
                    "build's time")
            why = kn.missing("portable")
            if why:
                t.skip(text, why)
            else:
                each = mixed_ratios(series, k, key)
                listed = ", ".join(f"{e:.2f}x" for e in each)
                t.check(median(each) <= 1.05,
                        f"{text} (median of the series {listed}): {median(each):.2f}x")
    portable = per_number.get(kn.bulk_name("portable"))
    for k, limit in (("sse42", 0.55), ("avx2", 0.45)):
        text = (f"BM_bulk/0 of the {k} kernel at most {limit:g}x the portable kernel's time a "
                "number (the same micro_bench run)")
        why = kn.missing(k) or kn.missing("portable")
        got = None if why else per_number.get(kn.bulk_name(k))
        if why or got is None or portable is None:
            t.skip(text, why or "micro_bench reports no figure for it here")
        else:
            t.check(got <= limit * portable,
                    f"{text}: {got * 1e9:.2f} against {portable * 1e9:.2f} ns, "
                    f"{got / portable:.2f}x")


def baseline_targets(t, kn, floors, micro):
    """isosceles beyond the byte floor, and micro_bench's steps, against the baseline's."""
    text = (f"isosceles of the {BASELINE_KERNEL} build beyond the byte floor at most "
            f"{PAST_FLOOR_LIMIT:g}x the baseline build's time beyond it")
    if floors is None:
        t.skip(text, kn.baseline_absent)
    else:
        each = floors["isosceles"]["series"]
        listed = ", ".join(f"{e:.2f}x" for e in each)
        t.check(median(each) <= PAST_FLOOR_LIMIT, f"{text} (median of the series {listed}): "
                                     f"{median(each):.2f}x")
    for name, limit in MICRO_LIMITS.items():
        text = f"{name} {micro_limit_text(name)} (micro_bench, in turn)"
        if micro is None or name not in micro:
            t.skip(text, kn.baseline_absent or f"{BASELINE}'s micro_bench is not here")
        else:
            t.check(micro[name] <= limit, f"{text}: {micro[name]:.2f}x")


def portable_targets(t, kn, rates):
    """The portable kernel against the general path alone, on the same bytes (micro_bench)."""
    for digits in (7, 10):
        for sep, label in ((0, "LF"), (1, "CR LF"), (2, "doubled separators")):
            text = (f"the portable kernel no slower than reading token by token, {digits}-digit "
                    f"numbers, {label}")
            got = rates.get(f"BM_readInt32s/{digits}/portable/{sep}")
            alone = rates.get(f"BM_readInt32/{digits}/{sep}")
            if got is None or alone is None:
                t.skip(text, kn.missing("portable") or "micro_bench reports no figure here")
            else:
                t.check(got >= alone, f"{text}: {got / 1e6:.0f} against {alone / 1e6:.0f} M/s")


def growth_targets(t, results, scaled, worst, worst_peaks, ex, nolast):
    """The one-pass method's growth, worst cases and memory; the exhaustive method's n^2;
    the two linear programs alike."""
    t.check(abs(nolast - 1) <= 0.05,
            f"dropone_linear_nolast within 5 % of dropone_linear (side by side in each round): "
            f"{(nolast - 1) * 100:+.1f} %")
    linear_peaks = [results["dropone_linear"]["peak"]] + scaled["dropone_linear peaks"] + \
        [scaled["big peak"]] + worst_peaks
    t.check(max(linear_peaks) <= 8 * MIB,
            f"dropone_linear peak memory at most 8 MiB at every size, 10^5 to "
            f"{N_BIG:,} numbers: {mib(min(linear_peaks))} to {mib(max(linear_peaks))}")
    for name, r in worst:
        t.check(r <= 1.1, f"dropone_linear on {name} no slower per number than on ordinary "
                          f"input (within the machine's 10 %): {r:.2f}x")
    (n0, t0), (n1, t1) = ex[0], ex[-1]
    exponent = math.log(t1 / t0) / math.log(n1 / n0)
    t.check(1.8 <= exponent <= 2.2,
            f"dropone_exhaustive grows as n^2: time ~ n^{exponent:.2f} from n = {n0:,} to "
            f"{n1:,}")
    # Below 10^6 tokens the net time is a few milliseconds, within the start-up's own spread
    # on a shared machine: flatness is judged where the per-token time dominates.
    for col, name in ((1, "isosceles"), (2, "dropone_linear")):
        per = [row[col] for row in scaled["plot"] if row[0] >= 1_000_000]
        spread = max(per) / min(per)
        t.check(spread <= 1.5, f"{name} net time per token flat from 10^6 to "
                               f"{scaled['sizes'][-1]:,}: {min(per):.1f} to {max(per):.1f} ns "
                               f"(within {spread:.2f}x)")
    iso = scaled["isosceles peaks"]
    t.check(max(iso) - min(iso) <= 1 * MIB,
            f"isosceles peak memory flat in q: {mib(min(iso))} to {mib(max(iso))}")


# The run --------------------------------------------------------------------------------

def arguments():
    """(BUILD_DIR, kernel builds' folder or None, quick, markdown file or None)."""
    args = sys.argv[1:]
    quick = "--quick" in args
    args = [a for a in args if a != "--quick"]

    def option(name):
        if name not in args:
            return None
        i = args.index(name)
        if i + 1 >= len(args):
            usage()
        value = os.path.abspath(args[i + 1])
        del args[i:i + 2]
        return value

    kernel_root, markdown = option("--kernel-builds"), option("--markdown")
    if len(args) != 1:
        usage()
    return args[0], kernel_root, quick, markdown


def main():
    build, kernel_root, quick, markdown = arguments()
    b = Bench(build, quick)
    started = datetime.datetime.now(datetime.timezone.utc)
    kn, rates, per_number = prepare_kernels(b, kernel_root or b.build + "-kernels")
    inputs = headline_inputs(b)

    rows, results = yardsticks(b, inputs)
    ex_rows, ex = exhaustive(b)
    print()
    table(["program", "input", "size", "median wall", "input MiB/s", "ns/token",
           "vs stream baseline", "vs byte floor", "peak memory"], rows + ex_rows,
          question="How fast is each program against its yardsticks?",
          note="Median wall time; the stream baseline's ratio is the median of the per-round "
               "ratios, the byte floor's the median of the series' (each the median of its "
               "per-round ratios).")
    floor_lines(results)
    mixed = mixed_inputs(b)
    form_cases = form_inputs(b, mixed)
    form_rows, form_figures = token_forms(b, form_cases)
    table(["program", "input", "size", "median wall", "same tokens plain", "vs plain",
           "stream baseline", "vs stream baseline"], form_rows,
          question="How fast are the other token forms?",
          note=f"The default build on {N_MIXED:,} numbers or queries (isosceles n = 2^20) "
               "written in each form, against the same tokens written plain and against the "
               "stream baseline on the same form, in the same alternated rounds; the ratios "
               "are medians of the per-round ratios.")
    kr, series = side_by_side(b, kn, per_number, inputs, mixed)
    floors = past_floor(b, kn, inputs)
    micro = micro_against_baseline(b, kn)
    baseline_table(b, kn, kr, floors, micro)
    scaled = scaling(b)
    worst, worst_peaks = worst_cases(b, inputs)
    for program in ("isosceles", "dropone_linear"):
        for sep in SEPARATORS:
            slower = results[f"{program} {sep}"]["time"] / results[program]["time"]
            print(f"{program} {sep}: {slower:.2f}x the time of the LF file")
    nolast = nolast_pair(b, inputs)

    t = Targets(quick)
    memory_targets(t, results)
    form_targets(t, form_cases, form_figures)
    kernel_targets(t, kn, kr, series, per_number, mixed)
    baseline_targets(t, kn, floors, micro)
    growth_targets(t, results, scaled, worst, worst_peaks, ex, nolast)
    portable_targets(t, kn, rates)
    t.report()

    print("Micro-benchmarks:", flush=True)
    subprocess.run([executable(os.path.join(b.build, "bench", "micro_bench")),
                    "--benchmark_min_time=0.1"], check=True)
    print()
    svg = os.path.join(b.build, "bench-scaling.svg")
    plot = scaled["plot"]
    scaling_svg(svg, [size for size, _, _ in plot],
                [("isosceles", "#1f5fa8", [a for _, a, _ in plot]),
                 ("dropone_linear", "#c0392b", [g for _, _, g in plot])])
    print(f"Scaling plot: {svg}")
    elapsed = datetime.datetime.now(datetime.timezone.utc) - started
    print(f"The bench took {elapsed.total_seconds() / 60:.1f} minutes, the builds included.")
    if markdown:
        PAGE.write(markdown, f"{started:%Y-%m-%d}, {machine()}; the reader's {kn.chosen} "
                             f"kernel in the default build; `make bench"
                             f"{' BENCH_FLAGS=--quick' if quick else ''}`, "
                             f"{b.rounds} rounds.")
        print(f"The latest-run section in markdown: {markdown}")
    return t.verdict()


if __name__ == "__main__":
    sys.exit(main())
