#!/usr/bin/env python3
"""Times ventex and kestex end to end on the world data bases and sets the
figures beside PROJ's bare projection and ogr2ogr on the same vertices.

Called by bench/run, which installs and builds what this needs; see there for
the command line. Standard library only.
"""

import argparse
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


def timed(command, stdin_path, time_file, stdout=subprocess.DEVNULL, env=None):
    """Runs a command under /usr/bin/time -v; wall time measured here, peak
    resident set size taken from time's report."""
    with open(stdin_path, "rb") as stdin:
        started = time.perf_counter()
        result = subprocess.run(
            ["/usr/bin/time", "-v", "-o", time_file] + command,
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

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def converter(self, program, data_base, params, threads=None):
        """Runs a converter with every feature selected once and twice, the
        two kinds of run taking turns after one untimed run that warms the
        page cache; the answers come from files so that nothing else shares
        the timing. Returns the Series of one pass and of two passes."""
        location = os.path.join(self.work, "out.loc")
        attribute = os.path.join(self.work, "out.att")
        answer_files = {}
        for passes in (1, 2):
            answers = ["", data_base] + ([params] if params is not None else [])
            answers += [location, attribute] + ["-1"] * passes + ["0"]
            answer_files[passes] = os.path.join(self.work, "answers%d.txt" % passes)
            with open(answer_files[passes], "w", encoding="ascii") as out:
                out.write("\n".join(answers) + "\n")

        env = None
        if threads is not None:
            env = dict(os.environ)
            env[os.path.basename(program).upper() + "_THREADS"] = str(threads)

        def run(passes):
            for path in (location, attribute):
                if os.path.exists(path):
                    os.remove(path)
            result = timed([program], answer_files[passes], self.time_file, env=env)
            with open(location, "rb") as written:
                written.seek(max(0, os.path.getsize(location) - 5))
                if not written.read().endswith(b"END\r\n"):
                    sys.exit("%s: the location data file does not end with END" % program)
            return result

        run(1)
        runs = {1: [], 2: []}
        for _ in range(self.args.runs):
            for passes in (1, 2):
                runs[passes].append(run(passes))
        for path in (location, attribute):
            os.remove(path)
        return Series(runs[1]), Series(runs[2])

    def proj_bare(self, vertex_file, definition):
        output = subprocess.run(
            [self.args.proj_bare, vertex_file, definition, str(max(3, self.args.runs))],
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


def measure(bench, label, data_dir, args, ogr_runs):
    summary = read_summary(data_dir)
    vertices = int(summary["vertices"])
    result = {"label": label, "dir": data_dir, "vertices": vertices, "rows": {}}
    programs = [
        ("ventex code 4", args.ventex, os.path.join(data_dir, "WORLD"), args.mercator),
        ("ventex code 1", args.ventex, os.path.join(data_dir, "WORLD"), args.transverse_mercator),
        ("kestex", args.kestex, os.path.join(data_dir, "PLANE"), None),
    ]
    for name, program, data_base, params in programs:
        print("  %s: %s, a warm-up run, then %d runs each of one and two passes" % (
            label, name, args.runs),
              flush=True)
        one, two = bench.converter(program, data_base, params, args.threads)
        row = {"one": one, "two": two, "params": params}
        if name == "ventex code 4":
            print("  %s: %s on one thread, then on two (the writer and one worker)" % (
                label, name), flush=True)
            row["one_thread"], _ = bench.converter(program, data_base, params, 1)
            row["two_threads"], _ = bench.converter(program, data_base, params, 2)
        if params is not None:
            projected, geographic = proj_strings(read_params(params))
            row["proj"] = bench.proj_bare(os.path.join(data_dir, "world_lonlat.f64"), projected)
            if "+proj=tmerc" in projected:
                row["proj_approx"] = bench.proj_bare(
                    os.path.join(data_dir, "world_lonlat.f64"),
                    projected.replace("+proj=tmerc", "+proj=tmerc +approx"))
            if ogr_runs > 0:
                print("  %s: ogr2ogr to %s, %d run(s)" % (label, projected.split()[0], ogr_runs),
                      flush=True)
                row["ogr"] = bench.ogr2ogr(os.path.join(data_dir, "world.gpkg"), geographic,
                                           projected, ogr_runs)
        result["rows"][name] = row
    return result


def verdict(ok):
    return "ok" if ok else "MISSED"


def report(results):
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
                print("  (%s on one thread: best %.3f s, %.1f ns/vertex; on two: best %.3f s, "
                      "%.1f ns/vertex)" % (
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
    print("targets:")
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
    args = parser.parse_args()
    global RUN_THREADS
    RUN_THREADS = args.threads
    if args.runs < 1:
        sys.exit("--runs must be at least 1")

    bench = Bench(args)
    try:
        results = []
        if args.large:
            results.append(measure(bench, "large", args.large, args,
                                   0 if args.no_ogr else args.ogr_runs_large))
        results.append(measure(bench, "quick", args.quick_dir, args,
                               0 if args.no_ogr else args.runs))
    finally:
        bench.close()
    report(results)


if __name__ == "__main__":
    main()
