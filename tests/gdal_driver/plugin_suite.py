"""The start that every test of the plugin through GDAL's tools shares: the
build's bin folder and the source root from the command line, a skip (status
77) when a tool or GDAL's Python bindings are missing, a failure when the
plugin does not load from GDAL_DRIVER_PATH, then the test case."""

import os
import shutil
import sys
import unittest

try:
    from osgeo import gdal
except ImportError:
    gdal = None


def run(case, tools, module):
    """Runs `case` once `tools` are found; sets module.BIN_DIR and
    module.SOURCE_DIR first. Returns the process status."""
    module.BIN_DIR, module.SOURCE_DIR = sys.argv[1], sys.argv[2]
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if gdal is None:
        missing.append("GDAL's Python bindings (python3-gdal)")
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        return 77
    if gdal.GetDriverByName("MapExchange") is None:
        gdal.AllRegister()
    if gdal.GetDriverByName("MapExchange") is None:
        print("the MapExchange plugin did not load from GDAL_DRIVER_PATH=%s"
              % os.environ.get("GDAL_DRIVER_PATH"))
        return 1
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(case)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1
