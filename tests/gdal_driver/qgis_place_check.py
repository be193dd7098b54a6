#!/usr/bin/env python3
"""A check by hand that QGIS puts a GeoPackage written from a data base in the
right place: the sample data base is converted through the plugin with the
Transverse Mercator parameters, QGIS (python3-qgis, offscreen) opens the
three layers of the GeoPackage, each layer's first vertices taken back to
WGS 84 must be the sample's latitudes and longitudes, and the map is drawn to
a PNG to look at. Not part of CTest: python3-qgis is no build dependency.

    GDAL_DRIVER_PATH=build/gdalplugins /usr/bin/python3 \\
        tests/gdal_driver/qgis_place_check.py build/bin OUT_DIR
"""

import os
import subprocess
import sys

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
    subprocess.run(["ogr2ogr", gpkg, db + ".NDX", "-oo", "PARAMS=" + os.path.join(
        root, "samples", "params", "code1_transverse_mercator.txt")], check=True)

    app = QgsApplication([], False)
    app.initQgis()
    wgs84 = QgsCoordinateReferenceSystem("EPSG:4326")
    layers, worst = [], 0.0
    for name in ("lines", "polygons", "points"):
        layer = QgsVectorLayer(gpkg + "|layername=" + name, name, "ogr")
        assert layer.isValid(), name
        print("%s: %d features, %s" % (name, layer.featureCount(), layer.crs().toProj()))
        to_wgs84 = QgsCoordinateTransform(layer.crs(), wgs84, QgsProject.instance())
        for feature in layer.getFeatures():
            first = feature.geometry().vertexAt(0)
            point = to_wgs84.transform(first.x(), first.y())
            expected = EXPECTED.get(feature["feature"])
            if expected:
                worst = max(worst, abs(point.x() - expected[0]), abs(point.y() - expected[1]))
                print("  feature %d: lon %.6f lat %.6f (the sample: %.2f %.2f)" % (
                    feature["feature"], point.x(), point.y(), *expected))
        layers.append(layer)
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
