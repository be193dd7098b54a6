#!/usr/bin/env python3
"""The MapExchange plugin as GDAL's own programs and Python bindings load it
(GDAL_DRIVER_PATH names the build's plugin folder): ogrinfo's layers, counts
and fields; every feature's coordinates against the converters' expected
files; the coordinate systems; ogr2ogr to GeoPackage, Shapefile and
FlatGeobuf; a data base and the exchange files converted from it giving the
same geometries bit for bit; a malformed pair failing with its line; the layout rule and a
forced layout that does not fit.

    tools_test.py BIN_DIR SOURCE_DIR

Exits 77 (skipped) where ogrinfo, ogr2ogr or GDAL's Python bindings are
missing.
"""

import decimal
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import plugin_suite

try:
    from osgeo import gdal, ogr, osr
except ImportError:
    gdal = None

BIN_DIR = SOURCE_DIR = None
LAYERS = ("lines", "polygons", "points")


def expected_file(name):
    return os.path.join(SOURCE_DIR, "tests", "data", "expected", name)


def params(code):
    names = {1: "code1_transverse_mercator", 2: "code2_albers_equal_area",
             3: "code3_lambert_conformal_conic", 4: "code4_mercator",
             5: "code5_polyconic", 6: "code6_transverse_mercator",
             7: "code7_oblique_mercator", 8: "code8_equidistant_conic"}
    return os.path.join(SOURCE_DIR, "samples", "params", names[code] + ".txt")


def read_exchange(location, attribute):
    """The features of a pair of exchange files as the converters wrote
    them: number -> (is_point, [(x_text, y_text)], [code, a1, a2] texts)."""
    features = {}
    with open(location, encoding="ascii", newline="") as f:
        lines = f.read().split("\r\n")
    current = None
    for line in lines:
        if line == "END":
            current = None
        elif line.startswith("     ") and current is not None:
            x, y = line.split()
            current[1].append((x.lstrip("%"), y.lstrip("%")))
        elif line:
            parts = line.split()
            number = int(parts[0].lstrip("%"))
            if len(parts) == 3:
                features[number] = [True, [(parts[1], parts[2])], None]
            else:
                current = features[number] = [False, [], None]
    with open(attribute, encoding="ascii", newline="") as f:
        for line in f.read().split("\r\n"):
            if line:
                values = [v.strip().lstrip("%") for v in line.split(",")]
                features[int(values[0])][2] = values[1:]
    return features


def as_written(value):
    """Two decimals as the converters write them: the value to 16
    significant digits, then rounded half away from zero."""
    digits = decimal.Decimal("%.15e" % value)
    text = str(digits.quantize(decimal.Decimal("0.01"),
                               rounding=decimal.ROUND_HALF_UP))
    if text.startswith("-") and decimal.Decimal(text) == 0:
        return text  # the sign of a value that rounds to zero stays
    return text


def positions(geometry):
    if geometry is None:
        return []
    if geometry.GetGeometryType() == ogr.wkbPolygon:
        geometry = geometry.GetGeometryRef(0)
    return [(geometry.GetX(i), geometry.GetY(i))
            for i in range(geometry.GetPointCount())]


def read_features(path, options=()):
    """number -> (layer, geometry name, [(x, y)], [code, a1, a2]) of every
    layer, read through GDAL."""
    dataset = gdal.OpenEx(path, gdal.OF_VECTOR, open_options=list(options))
    if dataset is None:
        raise AssertionError("%s did not open: %s" % (path, gdal.GetLastErrorMsg()))
    features = {}
    for i in range(dataset.GetLayerCount()):
        layer = dataset.GetLayer(i)
        for feature in layer:
            geometry = feature.GetGeometryRef()
            features[feature.GetField("feature")] = (
                layer.GetName(),
                geometry.GetGeometryName() if geometry else "",
                positions(geometry),
                [str(feature.GetField(name))
                 for name in ("code", "attribute1", "attribute2")])
    return features


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=False)


class PluginThroughGdal(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        gdal.UseExceptions()
        cls.dir = tempfile.mkdtemp(prefix="map_exchange_tools_")
        for sample, name in (("sample_ventol", "SAMPLE"), ("sample_kestra", "PLANE")):
            subprocess.run([os.path.join(BIN_DIR, "make_database"),
                            os.path.join(SOURCE_DIR, "samples", sample + ".txt"),
                            os.path.join(cls.dir, name)], check=True)
        cls.sample = os.path.join(cls.dir, "SAMPLE.NDX")
        cls.plane = os.path.join(cls.dir, "PLANE.NDX")
        # An exchange pair as a conversion leaves it: out.loc, out.att.
        shutil.copy(expected_file("sample_code1.loc"), os.path.join(cls.dir, "out.loc"))
        shutil.copy(expected_file("sample_code1.att"), os.path.join(cls.dir, "out.att"))
        cls.pair = os.path.join(cls.dir, "out.loc")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_ogrinfo_lists_the_layers_counts_and_fields(self):
        for source in ([self.sample, "-oo", "PARAMS=" + params(1)], [self.pair]):
            result = run("ogrinfo", "-ro", "-so", "-al", *source)
            self.assertEqual(result.returncode, 0, result.stderr)
            out = result.stdout
            self.assertIn("using driver `MapExchange' successful", out)
            blocks = out.split("Layer name: ")[1:]
            self.assertEqual([b.split("\n")[0] for b in blocks], list(LAYERS))
            expected = {"lines": ("Line String", 3), "polygons": ("Polygon", 2),
                        "points": ("Point", 5)}
            for block in blocks:
                name = block.split("\n")[0]
                geometry, count = expected[name]
                self.assertIn("\nGeometry: %s\n" % geometry, block)
                self.assertIn("\nFeature Count: %d\n" % count, block)
                for field in ("feature", "code", "attribute1", "attribute2"):
                    self.assertIn("\n%s: Integer64 (0.0)\n" % field, block)

    def check_against_files(self, read, location, attribute, rounded):
        files = read_exchange(location, attribute)
        self.assertEqual(sorted(read), sorted(files))
        for number, (is_point, vertices, attributes) in files.items():
            layer, kind, coordinates, values = read[number]
            self.assertEqual(values, attributes, number)
            if kind == "POLYGON" and vertices[0] != vertices[-1]:
                vertices = vertices + [vertices[0]]
            if kind == "POINT":
                vertices = vertices[:1]
            self.assertEqual(layer, {"POINT": "points", "LINESTRING": "lines",
                                     "POLYGON": "polygons"}[kind])
            self.assertTrue(is_point <= (kind == "POINT"), number)
            self.assertEqual(len(coordinates), len(vertices), number)
            for (x, y), (x_text, y_text) in zip(coordinates, vertices):
                if rounded:
                    self.assertEqual((as_written(x), as_written(y)),
                                     (x_text, y_text), number)
                else:
                    self.assertEqual((x, y), (float(x_text), float(y_text)), number)

    def test_every_feature_is_what_the_converters_wrote(self):
        for code in range(1, 9):
            with self.subTest(code=code):
                stem = expected_file("sample_code%d" % code)
                self.check_against_files(
                    read_features(self.sample, ["PARAMS=" + params(code)]),
                    stem + ".loc", stem + ".att", rounded=True)
        self.check_against_files(read_features(self.plane), expected_file("plane.loc"),
                                 expected_file("plane.att"), rounded=True)
        # The exchange files themselves: their values exactly.
        self.check_against_files(read_features(self.pair), self.pair,
                                 self.path("out.att"), rounded=False)

    def test_the_coordinate_systems(self):
        proj = run(os.path.join(BIN_DIR, "exchange-tool"), "proj", params(3))
        self.assertEqual(proj.returncode, 0, proj.stderr)
        expected = osr.SpatialReference()
        expected.ImportFromProj4(proj.stdout.strip())

        def layer_srs(path, options=()):
            dataset = gdal.OpenEx(path, gdal.OF_VECTOR, open_options=list(options))
            srs = [dataset.GetLayer(i).GetSpatialRef() for i in range(3)]
            return srs[0], srs

        projected, all_three = layer_srs(self.sample, ["PARAMS=" + params(3)])
        for srs in all_three:
            self.assertTrue(srs.IsSame(expected))
        degrees, _ = layer_srs(self.sample)
        self.assertTrue(degrees.IsGeographic())
        self.assertEqual(degrees.GetSemiMajor(), 6378137.0)
        self.assertIsNone(layer_srs(self.plane)[0])
        self.assertEqual(layer_srs(self.plane, ["SRS=EPSG:32613"])[0]
                         .GetAuthorityCode(None), "32613")
        pair, _ = layer_srs(self.pair, ["PARAMS=" + params(1)])
        self.assertTrue(pair.IsProjected())

    def test_ogr2ogr_writes_every_format_with_every_layer(self):
        source = read_features(self.sample, ["PARAMS=" + params(1)])
        for driver, name in (("GPKG", "out.gpkg"), ("ESRI Shapefile", "shp"),
                             ("FlatGeobuf", "fgb")):
            with self.subTest(driver=driver):
                out = self.path(name)
                result = run("ogr2ogr", "-f", driver, out, self.sample,
                             "-oo", "PARAMS=" + params(1))
                self.assertEqual(result.returncode, 0, result.stderr)
                written = read_features(out)
                self.assertEqual(sorted(written), sorted(source))
                for number, (layer, kind, coordinates, values) in source.items():
                    self.assertEqual(written[number][0], layer)
                    self.assertEqual(written[number][2], coordinates, number)
                    self.assertEqual(written[number][3], values, number)
                dataset = gdal.OpenEx(out, gdal.OF_VECTOR)
                srs = dataset.GetLayerByName("lines").GetSpatialRef()
                self.assertIsNotNone(srs)
                self.assertEqual(srs.GetProjParm(osr.SRS_PP_CENTRAL_MERIDIAN), -105)
                self.assertAlmostEqual(srs.GetSemiMajor(), 6378206.4, places=6)

    def test_a_data_base_and_its_exchange_files_give_the_same_geometries(self):
        """Through ogr2ogr into GeoPackage: the data base (with PARAMS, each
        code; KESTRA) and the exchange files that ventex or kestex write from
        it give every coordinate bit for bit alike."""
        def packed(path, options=()):
            out = self.path("route.gpkg")
            result = run("ogr2ogr", "-f", "GPKG", "-overwrite", out, path,
                         *sum((["-oo", o] for o in options), []))
            self.assertEqual(result.returncode, 0, result.stderr)
            dataset = gdal.OpenEx(out, gdal.OF_VECTOR)
            features = {}
            for i in range(dataset.GetLayerCount()):
                for feature in dataset.GetLayer(i):
                    geometry = feature.GetGeometryRef()
                    points = []
                    parts = ([geometry.GetGeometryRef(r)
                              for r in range(geometry.GetGeometryCount())]
                             if geometry and geometry.GetGeometryCount()
                             else [geometry] if geometry else [])
                    for part in parts:
                        points += [part.GetPoint_2D(j)
                                   for j in range(part.GetPointCount())]
                    features[feature.GetField("feature")] = (
                        geometry.GetGeometryName() if geometry else "",
                        b"".join(struct.pack("<dd", x, y) for x, y in points),
                        points)
            dataset = None
            os.remove(out)
            return features

        runs = [(self.sample, "ventex", ["-p", params(code)],
                 ["PARAMS=" + params(code)], "code %d" % code)
                for code in range(1, 9)]
        runs.append((self.plane, "kestex", [], [], "KESTRA"))
        for db, program, arguments, options, name in runs:
            with self.subTest(name):
                loc, att = self.path("route.loc"), self.path("route.att")
                converted = run(os.path.join(BIN_DIR, program), *arguments,
                                "--overwrite", db[:-len(".NDX")], loc, att)
                self.assertIn(converted.returncode, (0, 3), converted.stderr)
                through_db = packed(db, options)
                through_files = packed(loc)
                self.assertEqual(sorted(through_db), sorted(through_files))
                self.assertTrue(any(len(f[2]) > 1 for f in through_db.values()))
                for number, (kind, data, points) in through_files.items():
                    self.assertEqual(through_db[number][0], kind, number)
                    self.assertEqual(through_db[number][1], data,
                                     "feature %d: %r through the data base, %r "
                                     "through the files"
                                     % (number, through_db[number][2], points))

    def test_a_malformed_pair_fails_with_its_line(self):
        with open(self.pair, encoding="ascii", newline="") as f:
            lines = f.read().split("\r\n")
        # Feature 3's point line again in place of feature 4's.
        fourth = next(i for i, line in enumerate(lines) if line.startswith("    4 "))
        third = next(line for line in lines if line.startswith("    3 "))
        lines[fourth] = third
        with open(self.path("bad.loc"), "w", encoding="ascii", newline="") as f:
            f.write("\r\n".join(lines))
        shutil.copy(self.path("out.att"), self.path("bad.att"))
        message = "bad.loc:%d: feature number 3 appears twice" % (fourth + 1)
        info = run("ogrinfo", "-ro", "-al", "-q", self.path("bad.loc"))
        self.assertIn(message, info.stderr)
        self.assertIn("ERROR 1: ", info.stderr)
        converted = run("ogr2ogr", "-f", "GPKG", self.path("bad.gpkg"), self.path("bad.loc"))
        self.assertNotEqual(converted.returncode, 0)
        self.assertIn(message, converted.stderr)

    def test_the_layout_rule_and_a_forced_layout_that_does_not_fit(self):
        for path, kind in ((self.sample, "VENTOL"), (self.plane, "KESTRA")):
            result = run("ogrinfo", "-ro", "-so", path)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("LAYOUT=%s\n" % kind, result.stdout)
        forced = run("ogrinfo", "-ro", "-so", self.plane, "-oo", "LAYOUT=VENTOL")
        self.assertNotEqual(forced.returncode, 0)
        self.assertIn("LAYOUT=VENTOL does not fit the data base: the index names "
                      "coordinate record 21, and %s holds 10 records of 16 bytes"
                      % self.path("PLANE.LSF"), forced.stderr)


if __name__ == "__main__":
    sys.exit(plugin_suite.run(PluginThroughGdal, ("ogrinfo", "ogr2ogr"), sys.modules[__name__]))
