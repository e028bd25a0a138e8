#!/usr/bin/env python3
"""Times the programs against the byte floor and the stream baseline; prints the tables.

Usage: bench/run.py BUILD_DIR [--quick]

Inputs are generated once (seeded) into BUILD_DIR/bench-data and reused; every run happens in
BUILD_DIR/bench-run. The program, the floor and the baseline run in turn, once each per
round in a shuffled order; each ratio is the median of the ratios within a round, and every
time is a median. Wall time is read around fork and wait by bench_timer; peak memory is the
child's maximum resident set (wait4), which starts from the timer's own small size.
"""

import json
import math
import os
import random
import shutil
import subprocess
import sys
import time

MIB = 1024 * 1024


def usage():
    sys.exit("usage: bench/run.py BUILD_DIR [--quick]")


class Bench:
    def __init__(self, build, quick):
        self.build = os.path.abspath(build)
        self.quick = quick
        self.data = os.path.join(self.build, "bench-data")
        self.scratch = os.path.join(self.build, "bench-run")
        os.makedirs(self.data, exist_ok=True)
        os.makedirs(self.scratch, exist_ok=True)
        self.rounds = 3 if quick else 9
        self.order = random.Random(1)  # a fixed seed: the same run order every time

    def tool(self, *parts):
        path = os.path.join(self.build, *parts)
        if not os.access(path, os.X_OK):
            sys.exit(f"bench: {path} is missing; build the release preset first")
        return path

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
        """BUILD/bench-data/NAME from the byte strings `parts` yields, unless it is there."""
        path = os.path.join(self.data, name)
        if not os.path.exists(path):
            tmp = path + ".tmp"
            with open(tmp, "wb") as out:
                for part in parts:
                    out.write(part)
            os.replace(tmp, path)
        return path

    def gcd_fibonacci(self, n):
        return self.written(f"gcd-fibonacci-n{n}.in", fibonacci_numbers(n))

    def gcd_changing(self, n):
        return self.written(f"gcd-changing-n{n}.in", changing_numbers(n))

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

    def run_once(self, argv, cwd):
        """(wall seconds, peak resident bytes) of one run; exits on a failed run. The output
        of the run before reaches the disk first: else a run that truncates the file another
        one just wrote waits for its pages to be written back, and pays for that run."""
        os.sync()
        timer = subprocess.run([self.tool("bench", "bench_timer")] + argv, cwd=cwd,
                               stdin=subprocess.DEVNULL, capture_output=True, check=True)
        wall, peak, status = timer.stdout.split()
        if int(status) != 0:
            sys.exit(f"bench: {' '.join(argv)} in {cwd} exited with {int(status)}: "
                     f"{timer.stderr.decode(errors='replace').strip()}")
        return float(wall), int(peak)

    def compare(self, program, input_path, in_name, out_name, baseline_mode, rounds):
        """Alternated runs of the program, the byte floor and the stream baseline."""
        d = self.folder(input_path, in_name)
        prog = self.tool(*program.split("/"))
        self.run_once([prog], d)  # warms the page cache and tells the output's size
        out_bytes = os.path.getsize(os.path.join(d, out_name))
        floor = [self.tool("bench", "bench_floor"), in_name, "floor.out", str(out_bytes)]
        stream = [self.tool("bench", "bench_stream"), baseline_mode]
        runs = {"program": [], "floor": [], "stream": []}
        commands = {"program": [prog], "floor": floor, "stream": stream}
        for _ in range(rounds):
            order = list(commands)
            self.order.shuffle(order)  # so that no run always follows the same one
            for name in order:
                runs[name].append(self.run_once(commands[name], d))
        return {
            "input": os.path.getsize(input_path),
            "output": out_bytes,
            "runs": runs,
        }

    def alternate(self, cases, rounds):
        """Runs of each (program, input, name) case, one of each per round, after a warm-up."""
        prepared = []
        for program, input_path, in_name in cases:
            d = self.folder(input_path, in_name)
            prog = self.tool(*program.split("/"))
            self.run_once([prog], d)
            prepared.append((prog, d))
        runs = [[] for _ in cases]
        for _ in range(rounds):
            order = list(range(len(cases)))
            self.order.shuffle(order)  # so that no run always follows the same one
            for i in order:
                prog, d = prepared[i]
                runs[i].append(self.run_once([prog], d))
        return runs


def numbers_text(values):
    """Numbers 16 to a line, as gen_gcd writes them."""
    values = [str(v) for v in values]
    return "".join(" ".join(values[i:i + 16]) + "\n" for i in range(0, len(values), 16)).encode()


def repeated(block, count):
    """The numbers of `block` cycled to `count` of them, as text, a block at a time."""
    text = numbers_text(block)
    for _ in range(count // len(block)):
        yield text
    yield numbers_text(block[:count % len(block)])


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
    """micro_bench's reading figures: the kernel the reader chooses here, and the median
    numbers per second of each reading benchmark (token by token, and every kernel that runs
    here) by name."""
    micro = os.path.join(build, "bench", "micro_bench")
    out = subprocess.run([micro, "--benchmark_filter=BM_readInt32", "--benchmark_format=json",
                          "--benchmark_min_time=0.1", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True).stdout
    data = json.loads(out)
    rates = {r["run_name"]: r["items_per_second"] for r in data["benchmarks"]
             if r.get("aggregate_name") == "median" and not r.get("error_occurred")}
    return data["context"].get("kernel", "?"), rates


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


def ms(seconds):
    return f"{seconds * 1000:.0f} ms" if seconds >= 0.1 else f"{seconds * 1000:.1f} ms"


def mib(b):
    return f"{b / MIB:.1f} MiB"


def table(header, rows):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    print()


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    args = [a for a in args if a != "--quick"]
    if len(args) != 1:
        usage()
    b = Bench(args[0], quick)
    checks = []

    def check(ok, text):
        checks.append(("ok  " if ok else "MISS") + "  " + text)

    # The headline comparisons -----------------------------------------------------------
    n_tri, q_tri = 1 << 20, 10_000_000
    n_gcd = 10_000_000
    kernel, rates = reading(b.build)
    print(f"Machine: {machine()}; the reader's {kernel} kernel")
    print(f"Generating inputs in {b.data} (once) ...", flush=True)
    tri = b.triangles(n_tri, q_tri)
    gcd = b.gcd(n_gcd)
    # Files as people write them: CR LF line ends, and every separator doubled.
    variants = {sep: (b.triangles(n_tri, q_tri, sep=sep), b.gcd(n_gcd, sep=sep))
                for sep in ("crlf", "double")}
    print("Timing against the byte floor and the stream baseline "
          f"({b.rounds} alternated rounds) ...", flush=True)

    rows = []
    results = {}
    cases = [
        ("isosceles", "isosceles/isosceles", tri, "triangles.in", "triangles.out", "triangles",
         q_tri + 3, f"n = 2^20, q = 10^7"),
        ("dropone_linear", "dropone/dropone_linear", gcd, "gcd.in", "gcd.out", "gcd",
         n_gcd + 1, "n = 10^7"),
        ("dropone_linear_nolast", "dropone/dropone_linear_nolast", gcd, "gcd.in", "gcd.out",
         "gcd", n_gcd + 1, "n = 10^7"),
    ]
    for sep, (t_path, g_path) in variants.items():
        label = {"crlf": "CR LF", "double": "separators doubled"}[sep]
        cases.append((f"isosceles {sep}", "isosceles/isosceles", t_path, "triangles.in",
                      "triangles.out", "triangles", q_tri + 3, f"q = 10^7, {label}"))
        cases.append((f"dropone_linear {sep}", "dropone/dropone_linear", g_path, "gcd.in",
                      "gcd.out", "gcd", n_gcd + 1, f"n = 10^7, {label}"))
    for name, program, path, in_name, out_name, mode, tokens, size in cases:
        r = b.compare(program, path, in_name, out_name, mode, b.rounds)
        runs = r["runs"]
        t = median(walls(runs["program"]))
        vs_stream = median([s / p for (p, _), (s, _) in zip(runs["program"], runs["stream"])])
        vs_floor = median([p / f for (p, _), (f, _) in zip(runs["program"], runs["floor"])])
        mbs = r["input"] / MIB / t
        results[name] = (t, vs_stream, vs_floor, peak(runs["program"]), r)
        rows.append([name, size, f"{r['input'] / MIB:.0f} MiB", ms(t), f"{mbs:.0f}",
                     f"{t / tokens * 1e9:.1f}", f"{vs_stream:.2f}x faster",
                     f"{vs_floor:.2f}x", mib(peak(runs["program"]))])
        tf = median(walls(runs["floor"]))
        ts = median(walls(runs["stream"]))
        rows.append([f"  byte floor", "same bytes", "", ms(tf), f"{r['input'] / MIB / tf:.0f}",
                     f"{tf / tokens * 1e9:.1f}", "", "", mib(peak(runs["floor"]))])
        rows.append([f"  stream baseline", "same tokens", "", ms(ts),
                     f"{r['input'] / MIB / ts:.0f}", f"{ts / tokens * 1e9:.1f}", "", "",
                     mib(peak(runs["stream"]))])

    # The exhaustive reference: long enough to take seconds, sizes enough to show its growth.
    ex_sizes = [10_000, 20_000] if quick else [10_000, 20_000, 40_000]
    ex_runs = b.alternate([("dropone/dropone_exhaustive", b.gcd(n), "gcd.in") for n in ex_sizes],
                          3)
    ex = []
    for n, runs in zip(ex_sizes, ex_runs):
        t = median(walls(runs))
        ex.append((n, t))
        rows.append(["dropone_exhaustive", f"n = {n:,}",
                     f"{os.path.getsize(b.gcd(n)) / MIB:.1f} MiB", ms(t), "",
                     f"{t / (n * n) * 1e9:.2f} per n^2", "", "", mib(peak(runs))])
    print()
    print("Programs against their yardsticks (median wall time; ratios are medians of the "
          "per-round ratios):")
    print()
    table(["program", "input", "size", "median wall", "input MiB/s", "ns/token",
           "vs stream baseline", "vs byte floor", "peak memory"], rows)

    # Scaling ----------------------------------------------------------------------------
    sizes = [100_000, 1_000_000, 10_000_000] if quick else \
        [100_000, 300_000, 1_000_000, 3_000_000, 10_000_000]
    print("Scaling (median wall time; 'net' takes away the start-up: for isosceles the load of "
          "n = 2^20 with no query, for dropone_linear a run on n = 2):", flush=True)
    print()
    # Every size, and the start-up, in each round, so that a slow spell of the machine
    # falls on all of them alike.
    scale_cases = [("isosceles/isosceles", b.triangles(n_tri, q), "triangles.in")
                   for q in [0] + sizes] + \
        [("dropone/dropone_linear", b.gcd(n), "gcd.in") for n in [2] + sizes]
    runs = b.alternate(scale_cases, 2 * b.rounds)
    times = [median(walls(r)) for r in runs]
    peaks = [peak(r) for r in runs]
    k = len(sizes) + 1
    start_t, start_g = times[0], times[k]
    srows = [["start-up", ms(start_t), "", "", ms(start_g), "", ""]]
    plot = []
    timings = {"isosceles": times[1:k], "dropone_linear": times[k + 1:]}
    for i, size in enumerate(sizes):
        tt, tg = times[1 + i], times[k + 1 + i]
        net_t, net_g = (tt - start_t) / size * 1e9, (tg - start_g) / size * 1e9
        plot.append((size, net_t, net_g))
        srows.append([f"{size:,}", ms(tt), f"{net_t:.1f}", mib(peaks[1 + i]),
                      ms(tg), f"{net_g:.1f}", mib(peaks[k + 1 + i])])
    table(["queries / numbers", "isosceles", "net ns/query", "peak", "dropone_linear",
           "net ns/number", "peak"], srows)
    for col, name in ((1, "isosceles"), (2, "dropone_linear")):
        a, slope = fit([(size, t) for size, t in zip(sizes, timings[name])])
        print(f"{name}: least-squares fit over the sizes: {ms(a)} + {slope * 1e9:.1f} ns per "
              "token")
    print()
    linear_scaling_peaks = peaks[k + 1:]

    # One run of dropone_linear far beyond the other sizes, for its peak memory.
    n_big = 50_000_000
    print(f"dropone_linear on {n_big:,} numbers (one run, after a warm-up) ...", flush=True)
    big_runs = b.alternate([("dropone/dropone_linear", b.gcd(n_big), "gcd.in")], 1)[0]
    big_peak = peak(big_runs)
    big_t = median(walls(big_runs))
    print(f"  {ms(big_t)}, {big_t / n_big * 1e9:.1f} ns/number, peak {mib(big_peak)}")
    print()

    # Worst cases of the one-pass method, against ordinary input of the same count.
    print(f"dropone_linear on its worst cases, n = 10^7 ({b.rounds} alternated rounds):",
          flush=True)
    print()
    worst = [("ordinary input", b.gcd(n_gcd)),
             ("31 prefix divisor changes", b.gcd_changing(n_gcd)),
             ("the Fibonacci pair around zeros", b.gcd_fibonacci(n_gcd))]
    worst_runs = b.alternate([("dropone/dropone_linear", path, "gcd.in") for _, path in worst],
                             b.rounds)
    worst_ratios = []
    wrows = []
    for i, ((name, path), runs) in enumerate(zip(worst, worst_runs)):
        t = median(walls(runs))
        ratio = median([w / o for (w, _), (o, _) in zip(runs, worst_runs[0])])
        if i > 0:
            worst_ratios.append((name, ratio))
        wrows.append([name, f"{os.path.getsize(path) / MIB:.0f} MiB", ms(t),
                      f"{t / n_gcd * 1e9:.1f}", "" if i == 0 else f"{ratio:.2f}x",
                      mib(peak(runs))])
    table(["input", "size", "median wall", "ns/number", "vs ordinary", "peak"], wrows)

    # Targets ----------------------------------------------------------------------------
    # The targets; files with CR LF line ends or doubled separators get 1.2x of room on
    # each ratio.
    targets = {"isosceles": (7, 1.8, 16 * MIB), "dropone_linear": (18, 2.4, 8 * MIB)}
    for program, (faster, floor_x, memory) in targets.items():
        for sep, room in (("", 1), (" crlf", 1.2), (" double", 1.2)):
            name = program + sep
            t, s, f, p, _ = results[name]
            check(s >= faster / room, f"{name} at least {faster / room:.3g}x faster than the "
                                      f"stream baseline: {s:.2f}x")
            check(f <= floor_x * room, f"{name} at most {floor_x * room:.3g}x the byte floor: "
                                       f"{f:.2f}x")
            check(p <= memory, f"{name} peak memory at most {mib(memory)}: {mib(p)}")
            if sep:
                slower = t / results[program][0]
                print(f"{name}: {slower:.2f}x the time of the LF file")
    # Side by side in each round, so that a slow spell of the machine falls on both.
    pair = b.alternate([("dropone/dropone_linear", gcd, "gcd.in"),
                        ("dropone/dropone_linear_nolast", gcd, "gcd.in")], b.rounds)
    nolast = median([o / l for (l, _), (o, _) in zip(pair[0], pair[1])])
    check(abs(nolast - 1) <= 0.05,
          f"dropone_linear_nolast within 5 % of dropone_linear (side by side in each round): "
          f"{(nolast - 1) * 100:+.1f} %")
    linear_peaks = [p] + linear_scaling_peaks + [big_peak] + [peak(r) for r in worst_runs]
    check(max(linear_peaks) <= 8 * MIB,
          f"dropone_linear peak memory at most 8 MiB at every size, 10^5 to "
          f"{n_big:,} numbers: {mib(min(linear_peaks))} to {mib(max(linear_peaks))}")
    for name, ratio in worst_ratios:
        check(ratio <= 1.1, f"dropone_linear on {name} no slower per number than on ordinary "
                            f"input (within the machine's 10 %): {ratio:.2f}x")
    (n0, t0), (n1, t1) = ex[0], ex[-1]
    exponent = math.log(t1 / t0) / math.log(n1 / n0)
    check(1.8 <= exponent <= 2.2,
          f"dropone_exhaustive grows as n^2: time ~ n^{exponent:.2f} from n = {n0:,} to {n1:,}")
    # Below 10^6 tokens the net time is a few milliseconds, within the start-up's own spread
    # on a shared machine: flatness is judged where the per-token time dominates.
    for col, name in ((1, "isosceles"), (2, "dropone_linear")):
        per = [row[col] for row in plot if row[0] >= 1_000_000]
        spread = max(per) / min(per)
        check(spread <= 1.5, f"{name} net time per token flat from 10^6 to {sizes[-1]:,}: "
                             f"{min(per):.1f} to {max(per):.1f} ns (within {spread:.2f}x)")
    iso_peaks = peaks[1:k]
    check(max(iso_peaks) - min(iso_peaks) <= 1 * MIB,
          f"isosceles peak memory flat in q: {mib(min(iso_peaks))} to {mib(max(iso_peaks))}")
    # The portable kernel against the general path alone, on the same bytes (micro_bench).
    for digits in (7, 10):
        for sep, label in ((0, "LF"), (1, "CR LF"), (2, "doubled separators")):
            portable = rates.get(f"BM_readInt32s/{digits}/3/{sep}", 0)
            alone = rates.get(f"BM_readInt32/{digits}/{sep}", float("inf"))
            check(portable >= alone,
                  f"the portable kernel no slower than reading token by token, {digits}-digit "
                  f"numbers, {label}: {portable / 1e6:.0f} against {alone / 1e6:.0f} M/s")
    print("Targets:")
    for c in checks:
        print("  " + c)
    print()

    # Micro-benchmarks of the hot paths (Google Benchmark).
    micro = os.path.join(b.build, "bench", "micro_bench")
    if os.access(micro, os.X_OK):
        print("Micro-benchmarks:", flush=True)
        subprocess.run([micro, "--benchmark_min_time=0.1"], check=True)
        print()

    # The scaling plot, where gnuplot is installed.
    gnuplot = shutil.which("gnuplot")
    if gnuplot:
        dat = os.path.join(b.build, "bench-scaling.dat")
        with open(dat, "w") as out:
            for size, a, g in plot:
                out.write(f"{size} {a:.3f} {g:.3f}\n")
        svg = os.path.join(b.build, "bench-scaling.svg")
        script = (f"set terminal svg size 720,420 noenhanced; set output '{svg}';"
                  "set logscale x; set xlabel 'queries / numbers';"
                  "set ylabel 'net ns per token'; set yrange [0:*]; set key top right;"
                  f"plot '{dat}' using 1:2 with linespoints title 'isosceles',"
                  f"'{dat}' using 1:3 with linespoints title 'dropone_linear'")
        subprocess.run([gnuplot, "-e", script], check=True)
        print(f"Scaling plot: {svg}")
    else:
        print("Scaling plot: skipped (gnuplot is not installed)")
    missed = sum(1 for c in checks if not c.startswith("ok"))
    print("bench: every target met" if missed == 0 else f"bench: {missed} target(s) missed")
    return 0 if missed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
