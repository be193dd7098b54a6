#!/usr/bin/env python3
"""The MapExchange plugin reading through GDAL's virtual file layer: the
samples' data bases, a case-blind name, the exchange files and a parameter
file inside a zip and a tar file give the features of the plain files; a data
base on a web server (a small HTTP server on 127.0.0.1 that answers byte
ranges) opens by reading its index and at most 1 MiB of a coordinate file
made much larger than that, and gives the same features.

    virtual_files_test.py BIN_DIR SOURCE_DIR

Exits 77 (skipped) where ogrinfo or GDAL's Python bindings are missing.
"""

import http.server
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import threading
import unittest

import plugin_suite
import zipfile

try:
    from osgeo import gdal
except ImportError:
    gdal = None

BIN_DIR = SOURCE_DIR = None
MIB = 1 << 20


def read_features(path, options=()):
    """(layer, FID) -> (fields, geometry as WKT) of every layer, and the
    layers' coordinate system as WKT."""
    dataset = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["MapExchange"],
                          open_options=list(options))
    features = {}
    srs = None
    for i in range(dataset.GetLayerCount()):
        layer = dataset.GetLayer(i)
        if layer.GetSpatialRef() is not None:
            srs = layer.GetSpatialRef().ExportToWkt()
        for feature in layer:
            geometry = feature.GetGeometryRef()
            features[(layer.GetName(), feature.GetFID())] = (
                [feature.GetField(j) for j in range(feature.GetFieldCount())],
                geometry.ExportToIsoWkt() if geometry else None)
    return features, srs


class RangeHandler(http.server.SimpleHTTPRequestHandler):
    """Files of the served folder, a `Range: bytes=A-B` answered with 206
    and those bytes; the bytes of each file sent are counted."""

    served = {}  # path -> bytes of the file sent
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.translate_path(self.path)
        if not os.path.isfile(path):
            self.send_error(404)
            return
        size = os.path.getsize(path)
        first, last = 0, size - 1
        found = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range", ""))
        if found:
            first = int(found.group(1))
            if found.group(2):
                last = min(last, int(found.group(2)))
            if first >= size:
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % size)
                self.end_headers()
                return
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(last - first + 1))
        self.send_header("Accept-Ranges", "bytes")
        self.end_headers()
        if self.command == "HEAD":
            return
        with open(path, "rb") as f:
            f.seek(first)
            data = f.read(last - first + 1)
        self.wfile.write(data)
        with self.lock:
            name = os.path.basename(path)
            self.served[name] = self.served.get(name, 0) + len(data)

    do_HEAD = do_GET


class VirtualFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        gdal.UseExceptions()
        cls.dir = tempfile.mkdtemp(prefix="map_exchange_virtual_")
        plain = cls.plain = os.path.join(cls.dir, "plain")
        os.makedirs(os.path.join(plain, "lower"))
        for sample, name in (("sample_ventol", "SAMPLE"), ("sample_kestra", "PLANE")):
            subprocess.run([os.path.join(BIN_DIR, "make_database"),
                            os.path.join(SOURCE_DIR, "samples", sample + ".txt"),
                            os.path.join(plain, name)], check=True)
        # Copied from DOS media: the names in small letters, found by the
        # lookup's case-blind step through the archive's listing.
        for extension in ("NDX", "LSF"):
            shutil.copy(os.path.join(plain, "SAMPLE." + extension),
                        os.path.join(plain, "lower", "sample." + extension.lower()))
        expected = os.path.join(SOURCE_DIR, "tests", "data", "expected")
        for extension in ("loc", "att"):
            shutil.copy(os.path.join(expected, "sample_code1." + extension),
                        os.path.join(plain, "out." + extension))
        shutil.copy(os.path.join(SOURCE_DIR, "samples", "params",
                                 "code1_transverse_mercator.txt"),
                    os.path.join(plain, "P.txt"))
        names = sorted(os.path.relpath(os.path.join(folder, file), plain)
                       for folder, _, files in os.walk(plain) for file in files)
        with zipfile.ZipFile(os.path.join(cls.dir, "old.zip"), "w",
                             zipfile.ZIP_DEFLATED) as archive:
            for name in names:
                archive.write(os.path.join(plain, name), "data/" + name)
        with tarfile.open(os.path.join(cls.dir, "old.tar"), "w") as archive:
            for name in names:
                archive.add(os.path.join(plain, name), "data/" + name)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def test_the_driver_says_it_reads_virtual_files(self):
        driver = gdal.GetDriverByName("MapExchange")
        self.assertEqual(driver.GetMetadataItem(gdal.DCAP_VIRTUALIO), "YES")

    def test_zipped_and_tarred_files_read_as_the_plain_ones(self):
        # (name in the folder, open options with {} for the folder, the plain
        # file's name where it differs)
        cases = (
            ("SAMPLE.NDX", ["PARAMS={}/P.txt"], None),
            ("SAMPLE", [], None),
            ("PLANE.NDX", ["SRS=EPSG:26913"], None),
            ("lower/SAMPLE", [], "SAMPLE"),
            ("out.loc", ["PARAMS={}/P.txt"], None),
        )
        for prefix, archive in (("/vsizip/", "old.zip"), ("/vsitar/", "old.tar")):
            folder = prefix + os.path.join(self.dir, archive) + "/data"
            for name, options, plain_name in cases:
                with self.subTest(prefix=prefix, name=name):
                    virtual = read_features(folder + "/" + name,
                                            [o.format(folder) for o in options])
                    plain = read_features(
                        os.path.join(self.plain, plain_name or name),
                        [o.format(self.plain) for o in options])
                    self.assertTrue(plain[0])
                    self.assertEqual(virtual, plain)
        # ogrinfo as a user types it.
        info = subprocess.run(
            ["ogrinfo", "-ro", "-so", "/vsizip/" + os.path.join(self.dir, "old.zip")
             + "/data/SAMPLE.NDX"], capture_output=True, text=True, check=False)
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertIn("using driver `MapExchange' successful", info.stdout)

    def test_a_missing_member_and_a_missing_parameter_file_are_named(self):
        folder = "/vsizip/" + os.path.join(self.dir, "old.zip") + "/data"
        with self.assertRaises(RuntimeError) as raised:
            read_features(folder + "/SAMPLE.NDX", ["PARAMS=%s/NONE.txt" % folder])
        self.assertIn("PARAMS=%s/NONE.txt: cannot open: No such file or directory"
                      % folder, str(raised.exception))

    def test_a_data_base_on_a_web_server_is_read_at_offsets(self):
        served = os.path.join(self.dir, "served")
        os.makedirs(served)
        for extension in ("NDX", "LSF"):
            shutil.copy(os.path.join(self.plain, "SAMPLE." + extension),
                        os.path.join(served, "BIG." + extension))
        # Records beyond those the index names: the file is large, and only
        # the records read are fetched.
        with open(os.path.join(served, "BIG.LSF"), "ab") as f:
            f.write(bytes(16 * MIB))

        class Handler(RangeHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=served, **kwargs)

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        # However the test ends, the server stops within two minutes.
        stop = threading.Timer(120, server.shutdown)
        stop.daemon = True
        stop.start()
        try:
            url = "/vsicurl/http://127.0.0.1:%d/" % server.server_address[1]
            environment = dict(os.environ, GDAL_DISABLE_READDIR_ON_OPEN="EMPTY_DIR",
                               GDAL_HTTP_TIMEOUT="20", GDAL_HTTP_MAX_RETRY="0")
            RangeHandler.served.clear()
            opened = subprocess.run(["ogrinfo", "-ro", "-so", url + "BIG.NDX"],
                                    capture_output=True, text=True, timeout=60,
                                    env=environment, check=False)
            self.assertEqual(opened.returncode, 0, opened.stderr)
            self.assertIn("using driver `MapExchange' successful", opened.stdout)
            sizes = {name: os.path.getsize(os.path.join(served, name))
                     for name in ("BIG.NDX", "BIG.LSF")}
            self.assertGreater(sizes["BIG.LSF"], 16 * MIB)
            counted = dict(RangeHandler.served)
            self.assertGreaterEqual(counted.get("BIG.NDX", 0), sizes["BIG.NDX"])
            self.assertGreater(counted.get("BIG.LSF", 0), 0)
            self.assertLessEqual(counted["BIG.LSF"], MIB, counted)

            # A name in the wrong case: the server lists no folder, so the
            # lookup's case-blind step is left out and the open fails.
            wrong = subprocess.run(["ogrinfo", "-ro", "-so", url + "big"],
                                   capture_output=True, text=True, timeout=60,
                                   env=environment, check=False)
            self.assertNotEqual(wrong.returncode, 0)

            gdal.SetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR")
            try:
                remote = read_features(url + "BIG.NDX")
            finally:
                gdal.SetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", None)
            self.assertEqual(remote, read_features(os.path.join(served, "BIG.NDX")))
        finally:
            stop.cancel()
            server.shutdown()
            server.server_close()


if __name__ == "__main__":
    sys.exit(plugin_suite.run(VirtualFiles, ("ogrinfo",), sys.modules[__name__]))
