#!/usr/bin/env python3
"""Times the MapExchange GDAL driver beside GDAL's own GeoJSON driver on the
same features, and the memory of exchange-tool geojson.

A VENTOL data base of about VERTICES vertices is generated (random-walk
lines, smoothed lines, polygon rings, points and alternate points spread over
the world, as a make_database description), converted by ventex with the
Mercator parameters, and turned into GeoJSON by exchange-tool geojson
--params. Then, in the same run and to the same output format, ogr2ogr reads:

  data base   DB.NDX -oo PARAMS=...   through the plugin (projected, smoothed)
  exchange    out.loc                 through the plugin (the exchange files)
  geojson     out.geojson             through GDAL's GeoJSON driver

and the wall time (best of --runs) and peak RSS of each are printed, with
the ratios of the plugin's times to the GeoJSON driver's. Called by
bench/run --driver, which builds the programs and sets GDAL_DRIVER_PATH.
Standard library only.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import time

MIB = 1024 * 1024


def write_description(path, vertices, seed=12345):
    """A VENTOL description of about `vertices` vertices; returns the count
    of vertices written and of features."""
    rng = random.Random(seed)
    written = features = 0
    with open(path, "w", encoding="ascii") as out:
        out.write("variant ventol\n")
        for lat, lon in ((70, -180), (70, 180), (-70, 180), (-70, -180)):
            out.write("corner %d %d\n" % (lat, lon))
        while written < vertices:
            kind = rng.random()
            lat = rng.uniform(-65, 65)
            lon = rng.uniform(-175, 175)
            if kind < 0.45:
                code, count = rng.randint(1, 99), rng.randint(2, 400)
            elif kind < 0.55:
                code, count = rng.randint(600, 699), rng.randint(6, 60)
            elif kind < 0.85:
                code, count = rng.randint(400, 499), rng.randint(4, 300)
            elif kind < 0.95:
                code, count = rng.randint(100, 399), rng.randint(1, 50)
            else:
                code, count = rng.randint(500, 599), rng.randint(1, 40)
            out.write("feature %d %d %d\n" % (code, rng.randint(0, 9999), rng.randint(0, 99)))
            lines = []
            first = (lat, lon)
            for i in range(count):
                if code // 100 == 4 and i == count - 1:
                    lat, lon = first  # a closed ring
                else:
                    lat = max(-80.0, min(80.0, lat + rng.uniform(-0.01, 0.01)))
                    lon = max(-179.9, min(179.9, lon + rng.uniform(-0.01, 0.01)))
                lines.append("%.6f %.6f\n" % (lat, lon))
            out.write("".join(lines))
            written += count
            features += 1
    return written, features


def timed(command, time_file, env=None):
    started = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-v", "-o", time_file] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    wall = time.perf_counter() - started
    if result.returncode != 0:
        sys.exit("%s failed (status %d):\n%s" % (
            " ".join(command), result.returncode, result.stderr.decode(errors="replace")[-2000:]))
    with open(time_file, encoding="ascii", errors="replace") as report:
        match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", report.read())
    return wall, int(match.group(1)) / 1024 if match else 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vertices", type=int, default=4_000_000)
    parser.add_argument("--runs", type=int, default=2)
    parser.add_argument("--formats", default="GPKG,FlatGeobuf")
    parser.add_argument("--bin", required=True, help="the build's bin folder")
    parser.add_argument("--params", required=True, help="the parameter file (Mercator)")
    parser.add_argument("--data-dir", required=True)
    args = parser.parse_args()

    data = os.path.join(args.data_dir, "driver-%d" % args.vertices)
    os.makedirs(data, exist_ok=True)
    db = os.path.join(data, "DB")
    loc, att = os.path.join(data, "out.loc"), os.path.join(data, "out.att")
    geojson = os.path.join(data, "out.geojson")
    summary = os.path.join(data, "summary.txt")
    time_file = os.path.join(data, "time.txt")
    if not os.path.exists(summary):
        print("== generating a data base of about %d vertices in %s" % (args.vertices, data),
              flush=True)
        description = os.path.join(data, "description.txt")
        vertices, features = write_description(description, args.vertices)
        subprocess.run([os.path.join(args.bin, "make_database"), description, db], check=True)
        os.remove(description)
        answers = "\n%s\n%s\n%s\n%s\n-1\n0\n" % (db, args.params, loc, att)
        subprocess.run([os.path.join(args.bin, "ventex")], input=answers.encode(),
                       stdout=subprocess.DEVNULL, check=True)
        with open(summary, "w", encoding="ascii") as out:
            out.write("vertices=%d\nfeatures=%d\n" % (vertices, features))
    with open(summary, encoding="ascii") as f:
        counts = dict(line.strip().split("=") for line in f if "=" in line)
    written_vertices = 0  # vertex lines and point lines
    with open(loc, "rb") as lines:
        for line in lines:
            written_vertices += line.startswith(b"     ") or len(line.split()) == 3
    print("data base: %s vertices in %s features; exchange files %.0f MiB + %.0f MiB" % (
        counts["vertices"], counts["features"], os.path.getsize(loc) / MIB,
        os.path.getsize(att) / MIB), flush=True)

    wall, rss = timed([os.path.join(args.bin, "exchange-tool"), "geojson", loc, att,
                       "--params", args.params, "-o", geojson], time_file)
    print("exchange-tool geojson --params: %.2f s, peak RSS %.1f MiB (%.0f MiB location "
          "file, %.0f MiB GeoJSON)" % (wall, rss, os.path.getsize(loc) / MIB,
                                      os.path.getsize(geojson) / MIB), flush=True)

    sources = [("data base (plugin)", [db + ".NDX", "-oo", "PARAMS=" + args.params]),
               ("exchange files (plugin)", [loc]),
               ("GeoJSON driver", [geojson])]
    print("\n%-26s %-11s %8s %9s %8s" % ("read by ogr2ogr", "to", "best s", "RSS MiB", "/GeoJSON"))
    for driver in args.formats.split(","):
        # A GeoPackage holds the three layers; FlatGeobuf writes a folder of
        # one file per layer.
        out = os.path.join(data, "ogr.gpkg" if driver == "GPKG" else "ogr-" + driver)
        results = {}
        for _ in range(args.runs):
            for name, source in sources:
                if os.path.isdir(out):
                    shutil.rmtree(out)
                elif os.path.exists(out):
                    os.remove(out)
                wall, rss = timed(["ogr2ogr", "-f", driver, out] + source, time_file)
                best, peak = results.get(name, (wall, rss))
                results[name] = (min(best, wall), max(peak, rss))
        reference = results["GeoJSON driver"][0]
        for name, _ in sources:
            best, peak = results[name]
            print("%-26s %-11s %8.2f %9.1f %8.2f" % (name, driver, best, peak, best / reference),
                  flush=True)
    print("\n(%s vertices written by ventex; best of %d runs)" % (written_vertices, args.runs))


if __name__ == "__main__":
    main()
