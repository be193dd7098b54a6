#!/usr/bin/env python3
"""Times ventex and kestex end to end on the world data bases and sets the
figures beside PROJ's bare projection and ogr2ogr on the same vertices, and
beside the floor of writing the same bytes from memory.

Called by bench/run, which installs and builds what this needs; see there for
the command line. Standard library only.
"""

import argparse
import filecmp
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024

# What the figures are reported against.
TARGET_PROJ_RATIO = 1.0  # ventex end to end per vertex / PROJ bare per vertex
TARGET_PROJ_RATIO_CORES = 4  # ... with at least this many processors
TARGET_ONE_THREAD_RATIO = 1.3  # the same on one thread (--threads 1)
TARGET_OGR_FACTOR = 25.0  # ventex vertices/s / ogr2ogr vertices/s
TARGET_KESTEX_RATE = {"large": 30e6, "quick": 20e6}  # vertices/s
TARGET_PEAK_RSS_MIB = 32.0
TARGET_LINEARITY = 20.0  # large run time / quick run time
TARGET_SECOND_PASS = 1.1  # second pass time / first pass time

# This round's targets (the table at the end), all same-run ratios except the
# rate and the memory.
ONE_CORE_MERCATOR = 1.0  # ventex code 4, one thread on one core / PROJ's bare merc
ONE_CORE_TMERC = 0.5  # ventex code 1, one thread on one core / PROJ's default tmerc
ONE_CORE_KESTEX_RATE = 30e6  # kestex, one thread on one core, vertices/s
CORES_FLOOR = 2.0  # ventex code 4 on the machine's cores / writing the same bytes
BATCH_PROJECTION = 0.3  # batch projection / PROJ's bare projection of the code
# The widest path a machine without AVX-512 takes (avx2) against today's plain
# path, one thread on one core: "no slower". Until the kernels come both are
# the same code, so the figure is the run-to-run noise, which this allows.
NARROW_PATH_NOISE = 1.05


RUN_THREADS = None


def read_summary(data_dir):
    values = {}
    with open(os.path.join(data_dir, "summary.txt"), encoding="ascii") as summary:
        for line in summary:
            key, _, value = line.strip().partition("=")
            values[key] = value
    return values


def read_params(path):
    """The items of a projection parameter file for codes 1, 4 and 6: code,
    axes in km, the central meridian in degrees and, for 1 and 6, the scale
    factor."""
    with open(path, encoding="ascii") as params:
        items = [item.strip() for item in re.split(r"[,\n]", params.read()) if item.strip()]
    code = int(items[0])
    a, b = float(items[1]), float(items[2])
    degrees, minutes, seconds = (abs(float(item)) for item in items[3:6])
    sign = 1 if items[6].upper() == "E" else -1
    lon0 = sign * (degrees + minutes / 60 + seconds / 3600)
    k0 = float(items[7]) if code in (1, 6) else None
    return code, a, b, lon0, k0


def proj_strings(params):
    """PROJ definitions of the same projection (metres), and the matching
    geographic system for ogr2ogr's source."""
    code, a, b, lon0, k0 = params
    ellipsoid = "+a=%.15g +b=%.15g" % (a * 1000, b * 1000)
    if code == 4:
        projected = "+proj=merc %s +lon_0=%.15g +units=m +no_defs" % (ellipsoid, lon0)
    elif code in (1, 6):
        projected = "+proj=tmerc %s +lon_0=%.15g +k_0=%.15g +units=m +no_defs" % (
            ellipsoid, lon0, k0)
    else:
        raise ValueError("no PROJ counterpart for code %d here" % code)
    geographic = "+proj=longlat %s +no_defs" % ellipsoid
    return projected, geographic


class TimedRun:
    def __init__(self, wall, rss_kib):
        self.wall = wall
        self.rss_kib = rss_kib


def timed(command, stdin_path, time_file, stdout=subprocess.DEVNULL, env=None, pin=()):
    """Runs a command under /usr/bin/time -v; wall time measured here, peak
    resident set size taken from time's report. `pin` goes in front (taskset
    and its processor), so that time and the command stay on it."""
    with open(stdin_path, "rb") as stdin:
        started = time.perf_counter()
        result = subprocess.run(
            list(pin) + ["/usr/bin/time", "-v", "-o", time_file] + command,
            stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, env=env)
        wall = time.perf_counter() - started
    if result.returncode != 0:
        sys.exit("%s failed (status %d):\n%s" % (
            " ".join(command), result.returncode, result.stderr.decode(errors="replace")))
    with open(time_file, encoding="ascii", errors="replace") as report:
        text = report.read()
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    return TimedRun(wall, int(match.group(1)) if match else 0)


class Series:
    """Several runs of one measurement."""

    def __init__(self, runs):
        self.runs = runs

    @property
    def best(self):
        return min(run.wall for run in self.runs)

    @property
    def median(self):
        return statistics.median(run.wall for run in self.runs)

    @property
    def rss_mib(self):
        return max(run.rss_kib for run in self.runs) / 1024


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="bench-out-", dir=args.work_dir)
        self.time_file = os.path.join(self.work, "time.txt")
        self.answer_files = 0

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def converter_job(self, program, data_base, params, passes, threads=None, pin=(),
                      environment=None):
        """One run of a converter with every feature selected `passes` times,
        as a function that makes it and returns its TimedRun; given a path
        without suffix it keeps the run's files there (KEEP.loc, KEEP.att).
        The answers come from a file so that nothing else shares the timing;
        `pin` prefixes the run (taskset), `environment` adds variables."""
        location = os.path.join(self.work, "out.loc")
        attribute = os.path.join(self.work, "out.att")
        answers = ["", data_base] + ([params] if params is not None else [])
        answers += [location, attribute] + ["-1"] * passes + ["0"]
        self.answer_files += 1
        answer_file = os.path.join(self.work, "answers%d.txt" % self.answer_files)
        with open(answer_file, "w", encoding="ascii") as out:
            out.write("\n".join(answers) + "\n")

        env = None
        if threads is not None or environment:
            env = dict(os.environ)
            env.update(environment or {})
        if threads is not None:
            env[os.path.basename(program).upper() + "_THREADS"] = str(threads)

        def run(keep=None):
            for path in (location, attribute):
                if os.path.exists(path):
                    os.remove(path)
            result = timed([program], answer_file, self.time_file, env=env, pin=pin)
            with open(location, "rb") as written:
                written.seek(max(0, os.path.getsize(location) - 5))
                if not written.read().endswith(b"END\r\n"):
                    sys.exit("%s: the location data file does not end with END" % program)
            if keep is not None:
                os.replace(location, keep + ".loc")
                os.replace(attribute, keep + ".att")
            else:
                os.remove(location)
                os.remove(attribute)
            return result

        return run

    def take_turns(self, jobs, rounds=None):
        """Runs every job (a function of no argument) once per round, each
        after the other, so that the machine's load of the moment weighs on
        all of them alike; returns each job's results in a list."""
        results = {key: [] for key in jobs}
        for _ in range(rounds or self.args.runs):
            for key, job in jobs.items():
                results[key].append(job())
        return results

    def proj_bare(self, vertex_file, definition, pin=(), repeats=None):
        output = subprocess.run(
            list(pin) + [self.args.proj_bare, vertex_file, definition,
                         str(repeats or max(3, self.args.runs))],
            check=True, capture_output=True, text=True).stdout
        return dict(item.split("=") for item in output.split())

    def floor(self, kept, repeats=1):
        """Writes the files kept from a run again from memory, into the same
        folder (bench/write_floor.cpp); the best and median seconds."""
        output = subprocess.run(
            [self.args.write_floor, kept + ".loc", kept + ".att", self.work, str(repeats)],
            check=True, capture_output=True, text=True).stdout
        return dict(item.split("=") for item in output.split())

    def ogr2ogr(self, geopackage, geographic, projected, runs):
        csv = os.path.join(self.work, "ogr.csv")
        empty = os.path.join(self.work, "empty.txt")
        open(empty, "w").close()
        series = []
        for _ in range(runs):
            if os.path.exists(csv):
                os.remove(csv)
            series.append(timed(
                # Far from the central meridian PROJ's tmerc refuses some vertices:
                # partial reprojection drops those, and a feature left with
                # none is skipped instead of ending the run.
                ["ogr2ogr", "--config", "OGR_ENABLE_PARTIAL_REPROJECTION", "TRUE",
                 "-skipfailures", "-f", "CSV", csv, geopackage, "-lco", "GEOMETRY=AS_WKT",
                 "-s_srs", geographic, "-t_srs", projected], empty, self.time_file))
        os.remove(csv)
        return Series(series)


def cpu_flags():
    """The processor's flags as /proc/cpuinfo lists them (empty elsewhere)."""
    try:
        with open("/proc/cpuinfo", encoding="ascii", errors="replace") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("flags"):
                    return set(line.split(":", 1)[1].split())
    except OSError:
        pass
    return set()


VECTOR_FLAGS = ("avx2", "fma", "avx512f", "avx512vl", "avx512bw", "avx512dq", "avx512cd",
                "avx512vbmi")


def same_files(kept, other):
    return all(filecmp.cmp(kept + suffix, other + suffix, shallow=False)
               for suffix in (".loc", ".att"))


def remove_kept(kept):
    for suffix in (".loc", ".att"):
        if os.path.exists(kept + suffix):
            os.remove(kept + suffix)


def idle_times():
    """Each processor's idle time so far (idle and iowait, in clock ticks)."""
    idle = {}
    with open("/proc/stat", encoding="ascii") as stat:
        for line in stat:
            fields = line.split()
            if fields and fields[0].startswith("cpu") and fields[0] != "cpu":
                idle[int(fields[0][3:])] = int(fields[4]) + int(fields[5])
    return idle


def idlest_processor(allowed):
    """Of the processors this run may use, the one idlest over a second (on
    a shared machine the others' builds come and go); the last one where
    /proc/stat does not tell."""
    try:
        before = idle_times()
        time.sleep(1)
        after = idle_times()
        return max(allowed, key=lambda cpu: (after.get(cpu, 0) - before.get(cpu, 0), cpu))
    except (OSError, ValueError, IndexError):
        return allowed[-1]


def best_of(reports, key):
    """Of a tool's reports (one a round), the one with the smallest `key`."""
    return min(reports, key=lambda report: float(report[key]))


def measure(bench, label, data_dir, args, ogr_runs):
    summary = read_summary(data_dir)
    vertices = int(summary["vertices"])
    result = {"label": label, "dir": data_dir, "vertices": vertices, "rows": {}}
    programs = [
        ("ventex code 4", args.ventex, os.path.join(data_dir, "WORLD"), args.mercator),
        ("ventex code 1", args.ventex, os.path.join(data_dir, "WORLD"), args.transverse_mercator),
        ("kestex", args.kestex, os.path.join(data_dir, "PLANE"), None),
    ]
    # One thread on one processor, the way each process of a batch run by
    # xargs -P runs; PROJ's bare projection is pinned to the same one.
    pin = ("taskset", "-c", str(args.core))
    lonlat = os.path.join(data_dir, "world_lonlat.f64")
    flags = cpu_flags()
    for name, program, data_base, params in programs:
        projected = geographic = None
        if params is not None:
            projected, geographic = proj_strings(read_params(params))
        kept = os.path.join(bench.work, "kept") if name == "ventex code 4" else None
        one = bench.converter_job(program, data_base, params, 1, args.threads)
        jobs = {"one": one, "two": bench.converter_job(program, data_base, params, 2,
                                                       args.threads)}
        if kept is not None:
            # The floor takes its turn with the runs whose files it writes.
            jobs["floor"] = lambda kept=kept: bench.floor(kept)
        print("  %s: %s, a warm-up run, then %d rounds of one pass, two passes%s" % (
            label, name, args.runs, " and the floor" if kept else ""), flush=True)
        one(kept)
        turns = bench.take_turns(jobs)
        row = {"one": Series(turns["one"]), "two": Series(turns["two"]), "params": params}
        if kept is not None:
            row["floor"] = best_of(turns["floor"], "best_s")

        jobs = {"one_core": bench.converter_job(program, data_base, params, 1, 1, pin)}
        paths = []
        if name == "ventex code 4":
            # The paths a machine without AVX-512 takes; their files against
            # those of the run above (the widest path).
            paths = ["plain"]
            if "avx2" in flags and "fma" in flags:
                paths.insert(0, "avx2")
        same = {}
        for path in paths:
            job = bench.converter_job(program, data_base, params, 1, 1, pin,
                                      {"VENTEX_VECTOR_PATH": path})
            path_kept = os.path.join(bench.work, "kept-" + path)
            job(path_kept)
            same[path] = same_files(kept, path_kept)
            remove_kept(path_kept)
            jobs[path] = job
        if projected is not None:
            jobs["proj"] = lambda projected=projected: bench.proj_bare(lonlat, projected, pin, 1)
        print("  %s: %s, one thread on processor %d%s, %d rounds" % (
            label, name, args.core,
            "".join(", VENTEX_VECTOR_PATH=%s" % path for path in paths) +
            (", PROJ's %s" % projected.split()[0] if projected else ""), args.runs), flush=True)
        turns = bench.take_turns(jobs)
        row["one_core"] = Series(turns["one_core"])
        row["paths"] = {path: (Series(turns[path]), same[path]) for path in paths}
        if projected is not None:
            row["proj_one_core"] = best_of(turns["proj"], "best_ns")
        if kept is not None:
            remove_kept(kept)

        if name == "ventex code 4":
            row["one_thread"] = row["one_core"]
            print("  %s: %s on two threads (the writer and one worker)" % (label, name),
                  flush=True)
            row["two_threads"] = Series(bench.take_turns(
                {"two": bench.converter_job(program, data_base, params, 1, 2)})["two"])
        if projected is not None:
            row["proj"] = bench.proj_bare(lonlat, projected)
            if "+proj=tmerc" in projected:
                row["proj_approx"] = bench.proj_bare(
                    lonlat, projected.replace("+proj=tmerc", "+proj=tmerc +approx"))
            if ogr_runs > 0:
                print("  %s: ogr2ogr to %s, %d run(s)" % (label, projected.split()[0], ogr_runs),
                      flush=True)
                row["ogr"] = bench.ogr2ogr(os.path.join(data_dir, "world.gpkg"), geographic,
                                           projected, ogr_runs)
        result["rows"][name] = row
    return result


def google_benchmark(program, pin, extra=()):
    """The benchmarks of a Google Benchmark program, from its JSON output."""
    output = subprocess.run(list(pin) + [program, "--benchmark_format=json"] + list(extra),
                            check=True, capture_output=True, text=True).stdout
    return [entry for entry in json.loads(output)["benchmarks"]
            if entry.get("run_type", "iteration") == "iteration"]


def projection_benchmarks(args):
    """The batch projection benchmark, when this tree has one, and today's
    point-at-a-time figures beside PROJ (proj_reference_bench), both on the
    one-core processor."""
    pin = ("taskset", "-c", str(args.core))
    found = {"batch": None, "point": None}
    if args.batch_bench:
        print("  the batch projection benchmark on processor %d" % args.core, flush=True)
        found["batch"] = google_benchmark(args.batch_bench, pin)
    if args.reference_bench:
        print("  proj_reference_bench (a point at a time) on processor %d" % args.core,
              flush=True)
        found["point"] = google_benchmark(args.reference_bench, pin,
                                          ["--benchmark_filter=BM_Ratio"])
    return found


def verdict(ok):
    return "ok" if ok else "MISSED"


def report(results, projections, core):
    print()
    header = ("program", "vertices", "best s", "median s", "Mvert/s", "RSS MiB", "PROJ ns",
              "ours ns", "/PROJ", "ogr Mv/s", "x ogr", "2nd pass")
    line = "%-14s %10s %8s %8s %8s %8s %8s %8s %6s %9s %6s %8s"
    for result in results:
        vertices = result["vertices"]
        print("%s data base: %s, %d vertices" % (result["label"], result["dir"], vertices))
        print(line % header)
        for name, row in result["rows"].items():
            one = row["one"]
            ours_ns = one.best * 1e9 / vertices
            proj_ns = float(row["proj"]["best_ns"]) if "proj" in row else None
            ogr_rate = vertices / row["ogr"].best if "ogr" in row else None
            print(line % (
                name, vertices, "%.3f" % one.best, "%.3f" % one.median,
                "%.2f" % (vertices / one.best / 1e6),
                "%.1f" % max(one.rss_mib, row["two"].rss_mib),
                "%.1f" % proj_ns if proj_ns else "-",
                "%.1f" % ours_ns,
                "%.2f" % (ours_ns / proj_ns) if proj_ns else "-",
                "%.3f" % (ogr_rate / 1e6) if ogr_rate else "-",
                "%.1f" % (vertices / one.best / ogr_rate) if ogr_rate else "-",
                "%.3f" % second_pass(row)))
        for name, row in result["rows"].items():
            if "proj_approx" in row:
                approx = row["proj_approx"]
                print("  (%s beside PROJ's tmerc +approx, the same series: %.1f ns/vertex, "
                      "%s of %d vertices refused, ours/PROJ %.2f)" % (
                          name, float(approx["best_ns"]), approx["failed"], vertices,
                          row["one"].best * 1e9 / vertices / float(approx["best_ns"])))
            if "one_thread" in row:
                print("  (%s on one thread on one processor: best %.3f s, %.1f ns/vertex; "
                      "on two threads: best %.3f s, %.1f ns/vertex)" % (
                          name, row["one_thread"].best,
                          row["one_thread"].best * 1e9 / vertices,
                          row["two_threads"].best,
                          row["two_threads"].best * 1e9 / vertices))
            if "proj" in row and int(row["proj"]["failed"]):
                print("  (%s: PROJ's default tmerc refused %s of %d vertices)" % (
                    name, row["proj"]["failed"], vertices))
        print()
    if len(results) == 2:
        large, quick = results
        print("linearity, best time large / quick (vertices x %.2f):" % (
            large["vertices"] / quick["vertices"]))
        for name in large["rows"]:
            print("  %-14s %.2f" % (name, linearity(large, quick, name)))
        print()

    cores = len(os.sched_getaffinity(0))
    print("processors this run may use: %d; converter threads: %s" % (
        cores, RUN_THREADS if RUN_THREADS else "the default (the processors, at most 8)"))
    print("the earlier rounds' targets:")
    checks = []
    for result in results:
        vertices = result["vertices"]
        label = result["label"]
        rows = result["rows"]
        for name in ("ventex code 4", "ventex code 1"):
            row = rows[name]
            proj_ns = float(row["proj"]["best_ns"])
            what = "end to end / PROJ bare"
            if "proj_approx" in row:
                proj_ns = float(row["proj_approx"]["best_ns"])
                what = "end to end / PROJ +approx"
            ratio = row["one"].best * 1e9 / vertices / proj_ns
            target = TARGET_PROJ_RATIO if cores >= TARGET_PROJ_RATIO_CORES else 1.3
            checks.append((label, name, what, "%.2f" % ratio, "<= %.1f" % target,
                           ratio <= target))
            if "one_thread" in row:
                ratio = row["one_thread"].best * 1e9 / vertices / proj_ns
                checks.append((label, name, "one thread / PROJ bare", "%.2f" % ratio,
                               "<= %.1f" % TARGET_ONE_THREAD_RATIO,
                               ratio <= TARGET_ONE_THREAD_RATIO))
                ratio = row["two_threads"].best * 1e9 / vertices / proj_ns
                checks.append((label, name, "two threads / PROJ bare", "%.2f" % ratio,
                               "(no target)", True))
            if "ogr" in row:
                factor = row["ogr"].best / row["one"].best
                checks.append((label, name, "vertices/s / ogr2ogr's", "%.1f" % factor,
                               ">= %.0f" % TARGET_OGR_FACTOR, factor >= TARGET_OGR_FACTOR))
        rate = vertices / rows["kestex"]["one"].best
        checks.append((label, "kestex", "vertices/s", "%.0f" % rate,
                       ">= %.0f" % TARGET_KESTEX_RATE[label],
                       rate >= TARGET_KESTEX_RATE[label]))
        for name, row in rows.items():
            rss = max(row["one"].rss_mib, row["two"].rss_mib)
            checks.append((label, name, "peak RSS MiB", "%.1f" % rss,
                           "<= %.0f" % TARGET_PEAK_RSS_MIB, rss <= TARGET_PEAK_RSS_MIB))
        for name, row in rows.items():
            ratio = second_pass(row)
            checks.append((label, name, "second pass / first", "%.3f" % ratio,
                           "<= %.1f" % TARGET_SECOND_PASS, ratio <= TARGET_SECOND_PASS))
    if len(results) == 2:
        for name in results[0]["rows"]:
            ratio = linearity(results[0], results[1], name)
            checks.append(("both", name, "large / quick time", "%.2f" % ratio,
                           "<= %.0f" % TARGET_LINEARITY, ratio <= TARGET_LINEARITY))
    for label, name, what, value, target, ok in checks:
        print("  %-6s %-14s %-24s %12s  %-9s %s" % (label, name, what, value, target,
                                                   verdict(ok)))
    round_targets(results, projections, core)


def round_targets(results, projections, core):
    """This round's targets, a table of each figure, its target and the
    verdict (Markdown, as docs/performance.md takes it)."""
    flags = cpu_flags()
    print()
    print("this round's targets (one-core runs and PROJ's on processor %d; same-run ratios)" %
          core)
    print("vector extensions: %s" % (
        ", ".join(flag for flag in VECTOR_FLAGS if flag in flags) or "none of AVX2, AVX-512"))
    print()
    print("| data base | figure | value | target | |")
    print("|---|---|---|---|---|")

    def row(where, figure, value, target, ok):
        print("| %s | %s | %s | %s | %s |" % (where, figure, value, target,
                                             "-" if ok is None else verdict(ok)))

    for result in results:
        vertices = result["vertices"]
        rows = result["rows"]
        where = "%s (%s)" % (result["label"], os.path.basename(result["dir"].rstrip("/")))

        def ns(series):
            return series.best * 1e9 / vertices

        for name, figure, target in (
                ("ventex code 4", "ventex code 4, one thread on one core / PROJ's bare merc",
                 ONE_CORE_MERCATOR),
                ("ventex code 1", "ventex code 1, one thread on one core / PROJ's default tmerc",
                 ONE_CORE_TMERC)):
            ours = ns(rows[name]["one_core"])
            proj = float(rows[name]["proj_one_core"]["best_ns"])
            row(where, figure, "%.2f x (%.1f / %.1f ns)" % (ours / proj, ours, proj),
                "<= %.1f x" % target, ours / proj <= target)
        rate = vertices / rows["kestex"]["one_core"].best
        row(where, "kestex, one thread on one core", "%.1f M vertices/s" % (rate / 1e6),
            ">= %.0f M" % (ONE_CORE_KESTEX_RATE / 1e6), rate >= ONE_CORE_KESTEX_RATE)
        code4 = rows["ventex code 4"]
        floor = float(code4["floor"]["best_s"])
        ratio = code4["one"].best / floor
        row(where, "ventex code 4, %s threads / the floor (%.1f MB from memory)" % (
            RUN_THREADS if RUN_THREADS else "default", float(code4["floor"]["bytes"]) / 1e6),
            "%.2f x (%.4f / %.4f s)" % (ratio, code4["one"].best, floor),
            "<= %.1f x" % CORES_FLOOR, ratio <= CORES_FLOOR)
        plain = code4["paths"]["plain"][0]
        for path, (series, same) in code4["paths"].items():
            if path == "plain":
                continue
            ratio = series.best / plain.best
            row(where, "ventex code 4, one core, VENTEX_VECTOR_PATH=%s / =plain" % path,
                "%.3f x (%.1f / %.1f ns)" % (ratio, ns(series), ns(plain)),
                "no slower (<= %.2f x, noise)" % NARROW_PATH_NOISE, ratio <= NARROW_PATH_NOISE)
        for path, (series, same) in code4["paths"].items():
            row(where, "ventex code 4, VENTEX_VECTOR_PATH=%s: the bytes of the widest path" % path,
                "the same" if same else "DIFFERENT", "the same", same)
        rss = 0.0
        for data in rows.values():
            series = [data["one"], data["two"], data["one_core"]]
            series += [path[0] for path in data.get("paths", {}).values()]
            rss = max([rss] + [run.rss_mib for run in series if run is not None])
        row(where, "peak RSS, every run above", "%.1f MiB" % rss,
            "<= %.0f MiB" % TARGET_PEAK_RSS_MIB, rss <= TARGET_PEAK_RSS_MIB)

    # code -> (PROJ's ns a point on one core, the data base, the projection),
    # from the first data base timed.
    proj_by_code = {}
    for result in results:
        for code, name, projection in (("4", "ventex code 4", "merc"),
                                       ("1", "ventex code 1", "tmerc")):
            timed = result["rows"].get(name, {}).get("proj_one_core")
            if timed is not None and code not in proj_by_code:
                proj_by_code[code] = (float(timed["best_ns"]),
                                      os.path.basename(result["dir"].rstrip("/")),
                                      projection)
    batch = projections["batch"]
    if batch is None:
        row("-", "batch projection / PROJ's bare projection of the code",
            "no batch benchmark (bench/projection_batch_bench.cpp) in this tree",
            "<= %.1f x" % BATCH_PROJECTION, None)
    for entry in batch or []:
        if "ratio" in entry:
            ratio = float(entry["ratio"])
            value = "%.2f x" % ratio
            if "ours_ns" in entry and "proj_ns" in entry:
                value += " (%.1f / %.1f ns)" % (float(entry["ours_ns"]),
                                                float(entry["proj_ns"]))
            row("points", "batch projection %s / PROJ" % entry["name"], value,
                "<= %.1f x" % BATCH_PROJECTION, ratio <= BATCH_PROJECTION)
        elif "items_per_second" in entry:
            ours = 1e9 / float(entry["items_per_second"])
            # PROJ's bare projection of the same code, pinned to the same
            # processor in this run (on the world's vertices): the last part
            # of the benchmark's name is the code.
            code = entry["name"].rsplit("/", 1)[-1]
            proj = proj_by_code.get(code)
            if proj is None:
                row("points", "batch projection %s" % entry["name"],
                    "%.1f ns a point (no PROJ run of code %s here)" % (ours, code),
                    "<= %.1f x" % BATCH_PROJECTION, None)
                continue
            ratio = ours / proj[0]
            row("points", "batch projection %s / PROJ's bare %s (%s)" % (
                entry["name"], proj[2], proj[1]),
                "%.2f x (%.1f / %.1f ns)" % (ratio, ours, proj[0]),
                "<= %.1f x" % BATCH_PROJECTION,
                ratio <= BATCH_PROJECTION if "Exact" not in entry["name"] else None)
        else:
            value = "%.1f %s an iteration" % (float(entry["real_time"]),
                                              entry.get("time_unit", "ns"))
            row("points", "batch projection %s" % entry["name"],
                value + " (no PROJ ratio in its output)", "<= %.1f x" % BATCH_PROJECTION, None)
    for entry in projections["point"] or []:
        row("points", "a point at a time, %s / PROJ (today's path)" % entry["name"],
            "%.2f x (%.1f / %.1f ns)" % (float(entry["ratio"]), float(entry["ours_ns"]),
                                          float(entry["proj_ns"])),
            "(the before of the batch row)", None)


def linearity(large, quick, name):
    return large["rows"][name]["one"].best / quick["rows"][name]["one"].best


def second_pass(row):
    one = row["one"].best
    return (row["two"].best - one) / one


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--large", help="data directory of the large run")
    parser.add_argument("--quick-dir", required=True, help="data directory of the quick run")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--ogr-runs-large", type=int, default=1)
    parser.add_argument("--ventex", required=True)
    parser.add_argument("--kestex", required=True)
    parser.add_argument("--proj-bare", required=True)
    parser.add_argument("--mercator", required=True)
    parser.add_argument("--transverse-mercator", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--no-ogr", action="store_true")
    parser.add_argument("--threads", type=int, help="converter threads (default: theirs)")
    parser.add_argument("--write-floor", required=True, help="bench/write_floor, built")
    parser.add_argument("--core", type=int,
                        help="the processor of the one-core runs (default: the idlest "
                        "of those this run may use, over a second before the runs)")
    parser.add_argument("--batch-bench", help="the batch projection benchmark, if built")
    parser.add_argument("--reference-bench", help="proj_reference_bench, if built")
    args = parser.parse_args()
    global RUN_THREADS
    RUN_THREADS = args.threads
    if args.runs < 1:
        sys.exit("--runs must be at least 1")
    allowed = sorted(os.sched_getaffinity(0))
    if args.core is None:
        args.core = idlest_processor(allowed)
    elif args.core not in allowed:
        sys.exit("--core %d: not a processor this run may use (%s)" % (
            args.core, ", ".join(map(str, allowed))))

    bench = Bench(args)
    try:
        results = []
        if args.large:
            results.append(measure(bench, "large", args.large, args,
                                   0 if args.no_ogr else args.ogr_runs_large))
        results.append(measure(bench, "quick", args.quick_dir, args,
                               0 if args.no_ogr else args.runs))
        projections = projection_benchmarks(args)
    finally:
        bench.close()
    report(results, projections, args.core)


if __name__ == "__main__":
    main()
