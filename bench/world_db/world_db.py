#!/usr/bin/env python3
"""Builds the benchmark data bases from the world's shorelines, rivers and
borders as `gmt coast -M` dumps them (longitude and latitude text).

GMT cuts every line at the edges of its internal bins; pieces whose ends meet
exactly are joined again before they become features. The same features are
written four ways, all in the same vertex order:

  WORLD.NDX / WORLD.LSF    VENTOL data base (latitude, longitude)
  PLANE.NDX / PLANE.LSF    KESTRA data base (plane x, y in metres)
  world.geojson            the features with longitude/latitude, for GDAL
  world_lonlat.f64         every vertex record as two little-endian doubles
                           (longitude, latitude), for the bare projection timing
  summary.txt              key=value counts read by bench/run

Feature codes: shorelines are polygon rings 400 + level (401 land, 402 lake,
403 island in a lake, 404 pond on such an island); national borders are lines
of code 1; rivers are lines of code 10 + river level, some of them smoothed
lines of code 610 + river level; one point-class feature of code 150 holds the
first vertex of every large land ring.

Standard library only; the data bases themselves are written by make_database
from a description piped to its standard input.
"""

import argparse
import array
import math
import os
import subprocess
import sys
import tempfile
import time
from collections import defaultdict

# Lines are cut into pieces of at most 8000 vertices (the run's buffers at
# their smallest) that share their end vertices.
MAX_FEATURE_VERTICES = 8000
# Rings are kept whole up to this size, so that a preview fills them as the
# coast they are (a ring cut into stretches closed on themselves draws chords
# across the land); the buffers grow to the largest ring, a few megabytes.
MAX_RING_VERTICES = 250000
# The smoother writes five points per vertex into the same 8000 entries.
MAX_SMOOTHED_VERTICES = 1600
# Few enough vertices that repeat removal in single precision cannot take a
# line below the four vertices that the spline needs.
MIN_SMOOTHED_VERTICES = 10
# Land rings from this size on give a point to the point-class feature.
POINT_RING_VERTICES = 1000

# The plane variant: a plate carree in metres about the equator.
METRES_PER_DEGREE_X = 111320.0  # 111320 * cos(0)
METRES_PER_DEGREE_Y = 110574.0

SHORELINE_CODE_BASE = 400
BORDER_CODE = 1
RIVER_CODE_BASE = 10
SMOOTHED_RIVER_CODE_BASE = 610
POINT_CODE = 150


def parse_segments(lines):
    """Reads a `gmt coast -M` dump into {level: [piece, ...]}.

    A piece is a list of vertex texts "lon\\tlat" as GMT printed them, with
    repeats of the vertex before dropped; pieces that shrink to one vertex
    (GMT emits zero-length two-vertex pieces) are left out.
    """
    by_level = defaultdict(list)
    piece = None
    for line in lines:
        if line.startswith(">"):
            if piece is not None and len(piece) > 1:
                by_level[level].append(piece)
            # "> Shore Bin # 74, Level 1"
            level = int(line.rsplit(None, 1)[-1])
            piece = []
        elif piece is not None:
            vertex = line.rstrip("\r\n")
            if not vertex:
                continue
            if not piece or piece[-1] != vertex:
                piece.append(vertex)
    if piece is not None and len(piece) > 1:
        by_level[level].append(piece)
    return by_level


def join_pieces(pieces, directed):
    """Joins pieces whose end vertices are exactly equal.

    Two pieces are joined at a vertex only where exactly two piece ends meet
    there, so that the branch points of a river network or a three-country
    border junction stay ends of their lines. When `directed` is true a piece
    end joins only a piece start (shorelines keep their orientation); else a
    piece is reversed as needed. Returns the joined lines; a closed one ends
    with its first vertex.
    """
    result = []
    open_pieces = []
    for piece in pieces:
        if piece[0] == piece[-1]:
            result.append(piece)
        else:
            open_pieces.append(piece)

    ends = defaultdict(list)
    for index, piece in enumerate(open_pieces):
        ends[piece[0]].append((index, 0))
        ends[piece[-1]].append((index, 1))

    def partner(index, side):
        piece = open_pieces[index]
        meeting = ends[piece[-1] if side else piece[0]]
        if len(meeting) != 2:
            return None
        other = meeting[1] if meeting[0] == (index, side) else meeting[0]
        if directed and other[1] == side:
            return None
        return other

    used = [False] * len(open_pieces)

    def walk(index, forward):
        used[index] = True
        piece = open_pieces[index]
        line = list(piece) if forward else piece[::-1]
        exit_side = 1 if forward else 0
        while True:
            found = partner(index, exit_side)
            if found is None or used[found[0]]:
                break
            index, entry_side = found
            used[index] = True
            piece = open_pieces[index]
            if entry_side == 0:
                line.extend(piece[1:])
                exit_side = 1
            else:
                line.extend(piece[-2::-1])
                exit_side = 0
        return line

    # Chains with a free start first, so that directed lines keep their
    # direction; then chains with only a free end; what is left are rings.
    for index in range(len(open_pieces)):
        if not used[index] and partner(index, 0) is None:
            result.append(walk(index, True))
    for index in range(len(open_pieces)):
        if not used[index] and partner(index, 1) is None:
            result.append(walk(index, False))
    for index in range(len(open_pieces)):
        if not used[index]:
            result.append(walk(index, True))
    return result


def polygon_pieces(ring):
    """Cuts a ring into polygons of at most MAX_RING_VERTICES vertices.

    The ring is closed first if it does not return to its first vertex. A
    longer ring becomes consecutive stretches that share their end vertices,
    each closed by repeating its own first vertex.
    """
    if ring[0] != ring[-1]:
        ring = ring + [ring[0]]
    if len(ring) <= MAX_RING_VERTICES:
        return [ring]
    return [stretch + [stretch[0]] for stretch in line_pieces(ring, MAX_RING_VERTICES - 1)]


def line_pieces(line, limit=MAX_FEATURE_VERTICES):
    """Cuts a line into lines of at most `limit` vertices, each starting on
    the last vertex of the one before."""
    if len(line) <= limit:
        return [line]
    pieces = []
    start = 0
    while start < len(line) - 1:
        pieces.append(line[start : start + limit])
        start += limit - 1
    return pieces


def crosses_antimeridian(line):
    """True when two neighbouring vertices lie on opposite sides of the 180
    degree meridian: projected, the line jumps across the whole map there."""
    longitudes = [float(vertex.split("\t", 1)[0]) for vertex in line]
    return any(abs(a - b) > 180 for a, b in zip(longitudes, longitudes[1:]))


def split_at_antimeridian(line):
    """Cuts a line where it steps across the 180 degree meridian, so that no
    projected line jumps across the whole map; pieces of one vertex go."""
    longitudes = [float(vertex.split("\t", 1)[0]) for vertex in line]
    pieces = []
    start = 0
    for i in range(1, len(line)):
        if abs(longitudes[i] - longitudes[i - 1]) > 180:
            pieces.append(line[start:i])
            start = i
    pieces.append(line[start:])
    return [piece for piece in pieces if len(piece) > 1]


def is_smoothed(river_level, river_number, vertex_count, line=None):
    """Every third river of the permanent levels 1 to 4 whose vertices fit
    the smoother's output becomes a smoothed line, unless it crosses the 180
    degree meridian (the spline through the jump would loop over the map)."""
    return (
        1 <= river_level <= 4
        and MIN_SMOOTHED_VERTICES <= vertex_count <= MAX_SMOOTHED_VERTICES
        and river_number % 3 == 0
        and not (line is not None and crosses_antimeridian(line))
    )


def build_features(shorelines, rivers, borders):
    """Turns joined lines into features: (code, attribute1, attribute2,
    vertices, kind) with kind "polygon", "line" or "points"; no line has more
    than MAX_FEATURE_VERTICES vertices, no ring more than MAX_RING_VERTICES."""
    features = []
    big_land_ring_starts = []
    for level in sorted(shorelines):
        for number, ring in enumerate(shorelines[level], start=1):
            if level == 1 and len(ring) >= POINT_RING_VERTICES:
                big_land_ring_starts.append(ring[0])
            for piece in polygon_pieces(ring):
                features.append((SHORELINE_CODE_BASE + level, level, number, piece, "polygon"))
    for level in sorted(borders):
        for number, whole in enumerate(borders[level], start=1):
            for line in split_at_antimeridian(whole):
                for piece in line_pieces(line):
                    features.append((BORDER_CODE, level, number, piece, "line"))
    for level in sorted(rivers):
        for number, line in enumerate(rivers[level], start=1):
            if is_smoothed(level, number, len(line), line):
                features.append((SMOOTHED_RIVER_CODE_BASE + level, level, number, line, "line"))
            else:
                for part in split_at_antimeridian(line):
                    for piece in line_pieces(part):
                        features.append((RIVER_CODE_BASE + level, level, number, piece, "line"))
    for start in range(0, len(big_land_ring_starts), MAX_FEATURE_VERTICES):
        piece = big_land_ring_starts[start : start + MAX_FEATURE_VERTICES]
        features.append((POINT_CODE, 1, 0, piece, "points"))
    return features


def plane_xy(lon, lat):
    return lon * METRES_PER_DEGREE_X, lat * METRES_PER_DEGREE_Y


class Outputs:
    """Streams the features into the two make_database processes, the GeoJSON
    file and the binary vertex file."""

    def __init__(self, make_database, outdir):
        self.ventol = subprocess.Popen(
            [make_database, "-", os.path.join(outdir, "WORLD")], stdin=subprocess.PIPE
        )
        self.kestra = subprocess.Popen(
            [make_database, "-", os.path.join(outdir, "PLANE")], stdin=subprocess.PIPE
        )
        self.geojson = open(os.path.join(outdir, "world.geojson"), "w", encoding="ascii")
        self.lonlat = open(os.path.join(outdir, "world_lonlat.f64"), "wb")
        self._write(self.ventol, ["variant ventol"])
        self._write(self.kestra, ["variant kestra"])
        self.lon_min = self.lat_min = math.inf
        self.lon_max = self.lat_max = -math.inf
        self.geojson.write('{"type":"FeatureCollection","features":[\n')
        self.first_geojson = True

    @staticmethod
    def _write(process, lines):
        process.stdin.write(("\n".join(lines) + "\n").encode("ascii"))

    def add(self, code, attribute1, attribute2, vertices, kind):
        head = "feature %d %d %d" % (code, attribute1, attribute2)
        pairs = [vertex.split("\t") for vertex in vertices]
        self._write(self.ventol, [head] + [lat + " " + lon for lon, lat in pairs])
        lons = array.array("d", [float(pair[0]) for pair in pairs])
        lats = array.array("d", [float(pair[1]) for pair in pairs])
        self._write(
            self.kestra,
            [head]
            + [
                "%.2f %.2f" % (lon * METRES_PER_DEGREE_X, lat * METRES_PER_DEGREE_Y)
                for lon, lat in zip(lons, lats)
            ],
        )
        self.lon_min = min(self.lon_min, min(lons))
        self.lon_max = max(self.lon_max, max(lons))
        self.lat_min = min(self.lat_min, min(lats))
        self.lat_max = max(self.lat_max, max(lats))

        lonlat = array.array("d", bytes(16 * len(vertices)))
        lonlat[0::2] = lons
        lonlat[1::2] = lats
        if sys.byteorder != "little":
            lonlat.byteswap()
        lonlat.tofile(self.lonlat)

        properties = '"properties":{"code":%d,"attribute1":%d,"attribute2":%d}' % (
            code,
            attribute1,
            attribute2,
        )
        positions = ["[" + vertex.replace("\t", ",") + "]" for vertex in vertices]
        if kind == "points":
            records = [
                '{"type":"Feature",%s,"geometry":{"type":"Point","coordinates":%s}}'
                % (properties, position)
                for position in positions
            ]
        else:
            # A ring too short for a GeoJSON polygon stays a line of the same vertices.
            polygon = kind == "polygon" and len(positions) >= 4
            geometry = '{"type":"%s","coordinates":%s[%s]%s}' % (
                "Polygon" if polygon else "LineString",
                "[" if polygon else "",
                ",".join(positions),
                "]" if polygon else "",
            )
            records = ['{"type":"Feature",%s,"geometry":%s}' % (properties, geometry)]
        text = ",\n".join(records)
        if not self.first_geojson:
            text = ",\n" + text
        self.first_geojson = False
        self.geojson.write(text)

    def corners(self):
        """The map corners NW, NE, SE, SW of the bounding box of all vertices,
        as (latitude, longitude)."""
        return [
            (self.lat_max, self.lon_min),
            (self.lat_max, self.lon_max),
            (self.lat_min, self.lon_max),
            (self.lat_min, self.lon_min),
        ]

    def close(self):
        # The writer keeps the corners until it finishes, so they may come last.
        ventol_corners = []
        kestra_corners = []
        for lat, lon in self.corners():
            ventol_corners.append("corner %r %r" % (lat, lon))
            kestra_corners.append("corner %.2f %.2f" % plane_xy(lon, lat))
        self._write(self.ventol, ventol_corners)
        self._write(self.kestra, kestra_corners)
        self.geojson.write("\n]}\n")
        self.geojson.close()
        self.lonlat.close()
        status = 0
        for process in (self.ventol, self.kestra):
            process.stdin.close()
            status = status or process.wait()
        return status


def dump(resolution, option, work_dir):
    """Starts one `gmt coast` dump; returns the process (text on stdout). gmt
    keeps session files in its working directory, hence `work_dir`."""
    command = ["gmt", "coast", "-R-180/180/-90/90", "-D" + resolution, option, "-M"]
    if option == "-W":
        command.append("-A0")  # every polygon, however small
    return subprocess.Popen(
        command, stdout=subprocess.PIPE, text=True, bufsize=1 << 20, cwd=work_dir)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("resolution", choices=["f", "h", "i", "l", "c"])
    parser.add_argument("outdir")
    parser.add_argument("--make-database", required=True, help="path of make_database")
    args = parser.parse_args()
    os.makedirs(args.outdir, exist_ok=True)

    started = time.monotonic()
    parsed = {}
    with tempfile.TemporaryDirectory(prefix="gmt-") as work_dir:
        dumps = {kind: dump(args.resolution, option, work_dir) for kind, option in
                 (("shore", "-W"), ("river", "-Ia"), ("border", "-N1"))}
        for kind, process in dumps.items():
            parsed[kind] = parse_segments(process.stdout)
            if process.wait() != 0:
                sys.exit("gmt coast failed for the %s dump" % kind)
    raw_vertices = {k: sum(len(p) for ps in v.values() for p in ps) for k, v in parsed.items()}
    raw_pieces = {k: sum(len(ps) for ps in v.values()) for k, v in parsed.items()}
    dumped = time.monotonic()

    shorelines = {lv: join_pieces(ps, directed=True) for lv, ps in parsed["shore"].items()}
    rivers = {lv: join_pieces(ps, directed=False) for lv, ps in parsed["river"].items()}
    borders = {lv: join_pieces(ps, directed=False) for lv, ps in parsed["border"].items()}
    del parsed
    features = build_features(shorelines, rivers, borders)
    joined = time.monotonic()

    outputs = Outputs(args.make_database, args.outdir)
    counts = defaultdict(int)
    feature_counts = defaultdict(int)
    for feature in features:
        outputs.add(*feature)
        group = "points" if feature[4] == "points" else str(feature[0])
        counts[group] += len(feature[3])
        feature_counts[group] += 1
    if outputs.close() != 0:
        sys.exit("make_database failed")
    written = time.monotonic()

    total = sum(counts.values())
    summary = [
        "resolution=%s" % args.resolution,
        "vertices=%d" % total,
        "features=%d" % len(features),
        "shoreline_vertices=%d" % sum(v for k, v in counts.items() if k.startswith("4")),
        "border_vertices=%d" % counts[str(BORDER_CODE)],
        "river_vertices=%d" % sum(v for k, v in counts.items()
                                  if k.isdigit() and RIVER_CODE_BASE <= int(k) < 100),
        "smoothed_river_vertices=%d" % sum(v for k, v in counts.items()
                                           if k.isdigit() and int(k) >= 600),
        "point_vertices=%d" % counts["points"],
    ]
    with open(os.path.join(args.outdir, "summary.txt"), "w", encoding="ascii") as out:
        out.write("\n".join(summary) + "\n")

    print("gmt coast -D%s: %s pieces, %s vertices" % (
        args.resolution,
        ", ".join("%s %d" % (k, raw_pieces[k]) for k in raw_pieces),
        ", ".join("%s %d" % (k, raw_vertices[k]) for k in raw_vertices)))
    print("features by code (features / vertices):")
    for group in sorted(counts, key=lambda g: (g == "points", int(g) if g.isdigit() else 0)):
        print("  %-6s %8d %10d" % (group, feature_counts[group], counts[group]))
    print("\n".join("  " + line for line in summary))
    print("times: dump %.1f s, join %.1f s, write %.1f s" % (
        dumped - started, joined - dumped, written - joined))


if __name__ == "__main__":
    main()
