#!/usr/bin/env python3
"""The coordinate system file that ventex writes beside the location file,
as GDAL and PROJ read it: for every code the .prj read back by OSR is the
PROJ form that exchange-tool proj prints, and cs2cs projects a table of
points through either to the same metres; ogrinfo and GDAL's bindings open
a .loc with no option in that coordinate system (SRS and PARAMS still come
first); exchange-tool geojson carries it in its crs member, which GDAL
reads.

    prj_test.py BIN_DIR SOURCE_DIR

Exits 77 (skipped) where ogrinfo, cs2cs or GDAL's Python bindings are
missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import plugin_suite

try:
    from osgeo import gdal, osr
except ImportError:
    gdal = None

BIN_DIR = SOURCE_DIR = None
PARAMS = {1: "code1_transverse_mercator", 2: "code2_albers_equal_area",
          3: "code3_lambert_conformal_conic", 4: "code4_mercator",
          5: "code5_polyconic", 6: "code6_transverse_mercator",
          7: "code7_oblique_mercator", 8: "code8_equidistant_conic"}
# Longitude, latitude: the samples' region, the standard parallels, and
# points far from the central meridian and the centre line.
POINTS = [(-105, 40), (-100, 35), (-110, 45), (-96, 29.5), (-104.5, 39.5),
          (-90, 30), (-120, 50), (-105, 0.5)]


def params(code):
    return os.path.join(SOURCE_DIR, "samples", "params", PARAMS[code] + ".txt")


def run(*command, stdin=None):
    return subprocess.run(command, capture_output=True, text=True, input=stdin,
                          check=False)


def proj4_of(srs):
    return srs.ExportToProj4().strip()


def cs2cs(*crs):
    """The table's points projected from longitude and latitude on the same
    figure: `crs` is cs2cs's arguments."""
    text = "".join("%r %r\n" % point for point in POINTS)
    result = run("cs2cs", "-f", "%.6f", *crs, stdin=text)
    if result.returncode != 0:
        raise AssertionError("cs2cs %s: %s" % (" ".join(crs), result.stderr))
    return [tuple(float(v) for v in line.split()[:2])
            for line in result.stdout.splitlines()]


class CoordinateSystemFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        gdal.UseExceptions()
        osr.UseExceptions()
        cls.dir = tempfile.mkdtemp(prefix="map_exchange_prj_")
        subprocess.run([os.path.join(BIN_DIR, "make_database"),
                        os.path.join(SOURCE_DIR, "samples", "sample_ventol.txt"),
                        cls.path("SAMPLE")], check=True)
        cls.proj = {}
        for code in PARAMS:
            result = run(os.path.join(BIN_DIR, "ventex"), "-p", params(code),
                         cls.path("SAMPLE"), cls.path("code%d.loc" % code),
                         cls.path("code%d.att" % code))
            assert result.returncode == 0, result.stderr
            proj = run(os.path.join(BIN_DIR, "exchange-tool"), "proj", params(code))
            assert proj.returncode == 0, proj.stderr
            cls.proj[code] = proj.stdout.strip()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    @classmethod
    def path(cls, name):
        return os.path.join(cls.dir, name)

    def prj(self, code):
        with open(self.path("code%d.prj" % code), encoding="ascii") as f:
            return f.read()

    def expected(self, code):
        srs = osr.SpatialReference()
        srs.ImportFromProj4(self.proj[code])
        return srs

    def test_every_code_reads_back_as_its_proj_form(self):
        for code in PARAMS:
            with self.subTest(code=code):
                esri = osr.SpatialReference()
                self.assertEqual(esri.ImportFromESRI([self.prj(code)]), 0)
                self.assertEqual(proj4_of(esri), proj4_of(self.expected(code)))
                # As GDAL takes a file name wherever it takes a coordinate
                # system.
                named = osr.SpatialReference()
                named.SetFromUserInput(self.path("code%d.prj" % code))
                self.assertEqual(proj4_of(named), proj4_of(self.expected(code)))

    def test_cs2cs_projects_the_points_alike_through_either(self):
        for code in PARAMS:
            with self.subTest(code=code):
                figure = " ".join(p for p in self.proj[code].split()
                                  if p.startswith(("+a=", "+b=")))
                through_proj = cs2cs(*("+proj=longlat %s +no_defs +to %s"
                                       % (figure, self.proj[code])).split())
                # One projected CRS: -I goes from its own longitude and
                # latitude to it.
                through_prj = cs2cs("-I", self.prj(code))
                self.assertEqual(len(through_prj), len(POINTS))
                for point, ours, theirs in zip(POINTS, through_prj, through_proj):
                    for a, b in zip(ours, theirs):
                        self.assertAlmostEqual(a, b, delta=1e-6, msg=str(point))

    def test_a_loc_opens_with_its_coordinate_system_and_no_option(self):
        info = run("ogrinfo", "-ro", "-so", self.path("code3.loc"), "lines")
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertIn("Lambert Conic Conformal (2SP)", info.stdout)
        self.assertIn('PARAMETER["Longitude of false origin",-105,', info.stdout)
        for code in PARAMS:
            with self.subTest(code=code):
                dataset = gdal.OpenEx(self.path("code%d.loc" % code), gdal.OF_VECTOR)
                for i in range(dataset.GetLayerCount()):
                    srs = dataset.GetLayer(i).GetSpatialRef()
                    self.assertIsNotNone(srs)
                    self.assertEqual(proj4_of(srs), proj4_of(self.expected(code)))

    def test_srs_and_params_come_before_the_prj(self):
        def layer_srs(options):
            dataset = gdal.OpenEx(self.path("code3.loc"), gdal.OF_VECTOR,
                                  open_options=options)
            return dataset.GetLayer(0).GetSpatialRef()
        self.assertEqual(proj4_of(layer_srs(["PARAMS=" + params(1)])),
                         proj4_of(self.expected(1)))
        self.assertEqual(layer_srs(["SRS=EPSG:32613"]).GetAuthorityCode(None),
                         "32613")
        # A file GDAL does not read is a warning, and no coordinate system.
        shutil.copy(self.path("code3.loc"), self.path("bad.loc"))
        shutil.copy(self.path("code3.att"), self.path("bad.att"))
        with open(self.path("bad.prj"), "w", encoding="ascii") as f:
            f.write("not a coordinate system")
        info = run("ogrinfo", "-ro", "-so", self.path("bad.loc"), "lines")
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertIn("bad.prj: not a coordinate system that GDAL reads",
                      info.stderr)
        self.assertIn("Layer SRS WKT:\n(unknown)\n", info.stdout)

    def test_geojson_carries_it_in_its_crs_member(self):
        out = self.path("code7.geojson")
        result = run(os.path.join(BIN_DIR, "exchange-tool"), "geojson",
                     self.path("code7.loc"), self.path("code7.att"), "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        dataset = gdal.OpenEx(out, gdal.OF_VECTOR)
        srs = dataset.GetLayer(0).GetSpatialRef()
        self.assertIsNotNone(srs)
        self.assertEqual(proj4_of(srs), proj4_of(self.expected(7)))
        info = run("ogrinfo", "-ro", "-so", out, "code7")
        self.assertIn("Hotine Oblique Mercator (variant A)", info.stdout)


if __name__ == "__main__":
    sys.exit(plugin_suite.run(CoordinateSystemFile, ("ogrinfo", "cs2cs"), sys.modules[__name__]))
