#!/usr/bin/env python3
"""A check by hand that QGIS puts the sample data base in the right place by
every route: a GeoPackage written from it through the plugin with the
Transverse Mercator parameters, the exchange files that ventex writes from it
(opened with no option: the coordinate system comes from the .prj beside
them), and the data base zipped, opened through /vsizip/ with its parameter
file from the same zip. QGIS (python3-qgis, offscreen) opens the three layers
of each, each layer's first vertices taken back to WGS 84 must be the sample's
latitudes and longitudes, and the GeoPackage's map is drawn to a PNG to look
at. Not part of CTest: python3-qgis is no build dependency.

    GDAL_DRIVER_PATH=build/gdalplugins /usr/bin/python3 \\
        tests/gdal_driver/qgis_place_check.py build/bin OUT_DIR
"""

import os
import subprocess
import sys
import zipfile

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
from qgis.core import (QgsApplication, QgsCoordinateReferenceSystem,  # noqa: E402
                       QgsCoordinateTransform, QgsMapRendererParallelJob,
                       QgsMapSettings, QgsProject, QgsVectorLayer)
from qgis.PyQt.QtCore import QSize  # noqa: E402
from qgis.PyQt.QtGui import QColor  # noqa: E402

# First vertices of some features of samples/sample_ventol.txt: longitude,
# latitude.
EXPECTED = {1: (-104.90, 39.10), 3: (-104.30, 39.30), 6: (-104.90, 39.80),
            7: (-104.30, 39.60), 10: (-104.95, 39.95)}


def main():
    bin_dir, out = sys.argv[1], sys.argv[2]
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    os.makedirs(out, exist_ok=True)
    db = os.path.join(out, "SAMPLE")
    gpkg = os.path.join(out, "sample.gpkg")
    subprocess.run([os.path.join(bin_dir, "make_database"),
                    os.path.join(root, "samples", "sample_ventol.txt"), db], check=True)
    if os.path.exists(gpkg):
        os.remove(gpkg)
    params = os.path.join(root, "samples", "params", "code1_transverse_mercator.txt")
    subprocess.run(["ogr2ogr", gpkg, db + ".NDX", "-oo", "PARAMS=" + params], check=True)
    loc = os.path.join(out, "sample.loc")
    subprocess.run([os.path.join(bin_dir, "ventex"), "--overwrite", "-p", params, db, loc,
                    os.path.join(out, "sample.att")], check=True)
    zipped = os.path.join(out, "sample.zip")
    with zipfile.ZipFile(zipped, "w") as archive:
        for extension in ("NDX", "LSF"):
            archive.write(db + "." + extension, "SAMPLE." + extension)
        archive.write(params, "params.txt")
    inside = "/vsizip/" + zipped
    routes = [("GeoPackage", gpkg + "|layername=%s"),
              ("exchange files", loc + "|layername=%s"),
              ("zipped data base", inside + "/SAMPLE.NDX|layername=%s|option:PARAMS="
               + inside + "/params.txt")]

    app = QgsApplication([], False)
    app.initQgis()
    wgs84 = QgsCoordinateReferenceSystem("EPSG:4326")
    worst = 0.0
    for route, uri in routes:
        print(route + ":")
        layers = []
        for name in ("lines", "polygons", "points"):
            layer = QgsVectorLayer(uri % name, name, "ogr")
            assert layer.isValid(), (route, name)
            assert layer.crs().isValid(), (route, name, "no coordinate system")
            print("  %s: %d features, %s" % (name, layer.featureCount(), layer.crs().toProj()))
            to_wgs84 = QgsCoordinateTransform(layer.crs(), wgs84, QgsProject.instance())
            for feature in layer.getFeatures():
                first = feature.geometry().vertexAt(0)
                point = to_wgs84.transform(first.x(), first.y())
                expected = EXPECTED.get(feature["feature"])
                if expected:
                    worst = max(worst, abs(point.x() - expected[0]),
                                abs(point.y() - expected[1]))
                    print("    feature %d: lon %.6f lat %.6f (the sample: %.2f %.2f)" % (
                        feature["feature"], point.x(), point.y(), *expected))
            layers.append(layer)
        if route == "GeoPackage":
            drawn = layers
    layers = drawn
    extent = layers[0].extent()
    for layer in layers[1:]:
        extent.combineExtentWith(layer.extent())
    settings = QgsMapSettings()
    settings.setLayers(layers)
    settings.setDestinationCrs(layers[0].crs())
    settings.setExtent(extent.buffered(3000))
    settings.setOutputSize(QSize(600, 600))
    settings.setBackgroundColor(QColor(255, 255, 255))
    job = QgsMapRendererParallelJob(settings)
    job.start()
    job.waitForFinished()
    job.renderedImage().save(os.path.join(out, "qgis.png"))
    app.exitQgis()
    # Single-precision metres near 4,400 km north hold about 0.25 m: 1e-5
    # degrees is a metre.
    print("largest difference from the sample: %.2g degrees" % worst)
    return 0 if worst < 1e-5 else 1


if __name__ == "__main__":
    sys.exit(main())
