"""Tests of the world data base generator: reading the gmt dump, joining the
bin pieces, cutting long features and what is written for each feature.

Run: python3 -B -m unittest discover -s bench/world_db
"""

import array
import json
import os
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import world_db  # noqa: E402


def vertices(*points):
    return ["%g\t%g" % point for point in points]


class ParseSegmentsTest(unittest.TestCase):
    def test_pieces_grouped_by_level_with_repeats_and_zero_length_pieces_dropped(self):
        dump = [
            "> Shore Bin # 74, Level 1\n",
            "1\t2\n", "1\t2\n", "3\t4\n", "5\t6\n",
            "> Shore Bin # 74, Level 2\n",
            "7\t8\n", "7\t8\n",  # a piece of zero length
            "> Shore Bin # 75, Level 1\n",
            "9\t10\n", "11\t12\n",
        ]
        parsed = world_db.parse_segments(dump)
        self.assertEqual(
            dict(parsed), {1: [["1\t2", "3\t4", "5\t6"], ["9\t10", "11\t12"]]})

    def test_double_digit_level(self):
        parsed = world_db.parse_segments(["> River Bin # 2, Level 10\n", "1\t1\n", "2\t2\n"])
        self.assertEqual(list(parsed), [10])


class JoinPiecesTest(unittest.TestCase):
    def test_ring_cut_at_bin_edges_joins_back_in_its_own_direction(self):
        a, b, c, d, e = vertices((0, 0), (1, 0), (1, 1), (0, 1), (0.5, 0.5))
        pieces = [[c, d, a], [a, e, b], [b, c]]
        (ring,) = world_db.join_pieces(pieces, directed=True)
        self.assertEqual(ring[0], ring[-1])
        self.assertEqual(len(ring), 6)
        start = ring.index(a)
        self.assertEqual(ring[start : start + 3], [a, e, b])  # orientation kept

    def test_directed_join_refuses_two_ends_meeting(self):
        a, b, c = vertices((0, 0), (1, 0), (2, 0))
        joined = world_db.join_pieces([[a, b], [c, b]], directed=True)
        self.assertEqual(sorted(map(tuple, joined)), sorted([(a, b), (c, b)]))

    def test_undirected_join_reverses_a_piece(self):
        a, b, c, d = vertices((0, 0), (1, 0), (2, 0), (3, 0))
        joined = world_db.join_pieces([[a, b], [c, b], [c, d]], directed=False)
        self.assertEqual(len(joined), 1)
        self.assertIn(joined[0], ([a, b, c, d], [d, c, b, a]))

    def test_three_ends_at_one_vertex_stay_separate(self):
        hub, a, b, c = vertices((0, 0), (1, 0), (0, 1), (-1, 0))
        pieces = [[a, hub], [hub, b], [c, hub]]
        joined = world_db.join_pieces(pieces, directed=False)
        self.assertEqual(sorted(map(tuple, joined)), sorted(map(tuple, pieces)))

    def test_closed_and_unrelated_pieces_pass_through(self):
        a, b, c, d, e = vertices((0, 0), (1, 0), (1, 1), (5, 5), (6, 6))
        joined = world_db.join_pieces([[a, b, c, a], [d, e]], directed=True)
        self.assertEqual(joined, [[a, b, c, a], [d, e]])


class SmoothedChoiceTest(unittest.TestCase):
    def test_a_river_across_the_antimeridian_is_not_smoothed(self):
        across = vertices((179.5, 60.0), (179.9, 60.1), (-179.8, 60.2)) * 4
        along = vertices(*[(170.0 + 0.1 * i, 60.0) for i in range(12)])
        self.assertFalse(world_db.is_smoothed(1, 3, len(across), across))
        self.assertTrue(world_db.is_smoothed(1, 3, len(along), along))


class AntimeridianTest(unittest.TestCase):
    def test_lines_are_cut_where_they_step_across(self):
        line = vertices((179.0, 60.0), (179.9, 60.1), (-179.8, 60.2), (-179.0, 60.3))
        self.assertEqual(world_db.split_at_antimeridian(line), [line[:2], line[2:]])
        self.assertEqual(world_db.split_at_antimeridian(line[:3]), [line[:2]])


class CuttingTest(unittest.TestCase):
    def test_line_pieces_at_the_limit(self):
        limit = world_db.MAX_FEATURE_VERTICES
        for length, count in ((limit, 1), (limit + 1, 2), (2 * limit - 1, 2), (2 * limit, 3)):
            with self.subTest(length=length):
                line = list(range(length))
                pieces = world_db.line_pieces(line)
                self.assertEqual(len(pieces), count)
                self.assertTrue(all(len(piece) <= limit for piece in pieces))
                for before, after in zip(pieces, pieces[1:]):
                    self.assertEqual(before[-1], after[0])
                rejoined = pieces[0] + [v for piece in pieces[1:] for v in piece[1:]]
                self.assertEqual(rejoined, line)

    def test_polygon_pieces_close_every_stretch_and_cover_the_ring(self):
        limit = world_db.MAX_RING_VERTICES
        for outline_length in (3, limit - 1, limit, 3 * limit):
            with self.subTest(outline_length=outline_length):
                outline = list(range(outline_length))
                pieces = world_db.polygon_pieces(outline)  # not closed on entry
                for piece in pieces:
                    self.assertLessEqual(len(piece), limit)
                    self.assertEqual(piece[0], piece[-1])
                    self.assertNotIn(piece[0], piece[1:-1])  # the ring rule closes it last
                stretches = [piece[:-1] for piece in pieces]
                if len(pieces) == 1:
                    self.assertEqual(stretches[0], outline)
                else:
                    walked = stretches[0] + [v for s in stretches[1:] for v in s[1:]]
                    self.assertEqual(walked, outline + [outline[0]])

    def test_smoothed_choice_bounds(self):
        cases = [
            (1, 3, 9, False), (1, 3, 10, True), (4, 3, 1600, True), (4, 3, 1601, False),
            (5, 3, 100, False), (0, 3, 100, False), (2, 4, 100, False),
        ]
        for level, number, count, expected in cases:
            with self.subTest(level=level, number=number, count=count):
                self.assertEqual(world_db.is_smoothed(level, number, count), expected)


class BuildFeaturesTest(unittest.TestCase):
    def test_codes_attributes_and_the_point_feature(self):
        big = ["%d\t1" % i for i in range(world_db.POINT_RING_VERTICES)] + ["0\t1"]
        small = vertices((0, 0), (1, 0), (1, 1), (0, 0))
        river = ["%d\t2" % i for i in range(12)]
        features = world_db.build_features(
            shorelines={1: [big], 2: [small]},
            rivers={2: [river, river, river]},
            borders={1: [vertices((0, 0), (3, 3))]})
        summary = [(code, a1, a2, kind) for code, a1, a2, _, kind in features]
        self.assertEqual(summary, [
            (401, 1, 1, "polygon"), (402, 2, 1, "polygon"), (1, 1, 1, "line"),
            (12, 2, 1, "line"), (12, 2, 2, "line"), (612, 2, 3, "line"),
            (150, 1, 0, "points")])
        self.assertEqual(features[-1][3], [big[0]])


class OutputsTest(unittest.TestCase):
    """Writes through a stand-in make_database that keeps the description."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.tool = os.path.join(self.dir.name, "make_database")
        with open(self.tool, "w") as tool:
            tool.write('#!/bin/sh\ncat > "$2.txt"\n')
        os.chmod(self.tool, stat.S_IRWXU)

    def read(self, name):
        with open(os.path.join(self.dir.name, name)) as text:
            return text.read().splitlines()

    def test_every_output_holds_the_same_vertices_in_the_same_order(self):
        outputs = world_db.Outputs(self.tool, self.dir.name)
        ring = ["10.5\t-20.25", "11\t-20.25", "11\t-19", "10.5\t-20.25"]
        outputs.add(401, 1, 7, ring, "polygon")
        outputs.add(150, 1, 0, ["-1e-05\t45"], "points")
        outputs.add(402, 2, 1, ["0\t0", "1\t0", "0\t0"], "polygon")  # too short for GeoJSON
        self.assertEqual(outputs.close(), 0)

        ventol = self.read("WORLD.txt")
        self.assertEqual(ventol[:3], ["variant ventol", "feature 401 1 7", "-20.25 10.5"])
        self.assertIn("feature 150 1 0", ventol)
        self.assertIn("45 -1e-05", ventol)
        # Corners NW, NE, SE, SW of all vertices, after the features.
        self.assertEqual(ventol[-4:], ["corner 45.0 -1e-05", "corner 45.0 11.0",
                                       "corner -20.25 11.0", "corner -20.25 -1e-05"])

        kestra = self.read("PLANE.txt")
        self.assertEqual(kestra[:3], ["variant kestra", "feature 401 1 7",
                                      "%.2f %.2f" % (10.5 * 111320.0, -20.25 * 110574.0)])
        self.assertEqual(len(kestra), len(ventol))

        pairs = array.array("d")
        with open(os.path.join(self.dir.name, "world_lonlat.f64"), "rb") as binary:
            pairs.frombytes(binary.read())
        self.assertEqual(list(pairs[:4]), [10.5, -20.25, 11.0, -20.25])
        self.assertEqual(len(pairs), 2 * (len(ring) + 1 + 3))

        with open(os.path.join(self.dir.name, "world.geojson")) as geojson:
            collection = json.load(geojson)
        geometries = [f["geometry"] for f in collection["features"]]
        self.assertEqual([g["type"] for g in geometries], ["Polygon", "Point", "LineString"])
        self.assertEqual(geometries[0]["coordinates"][0][1], [11, -20.25])
        self.assertEqual(collection["features"][0]["properties"],
                         {"code": 401, "attribute1": 1, "attribute2": 7})


if __name__ == "__main__":
    unittest.main()
