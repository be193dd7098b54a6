#pragma once
// The MapExchange vector driver of GDAL: opens a VENTOL or KESTRA data base
// (NAME.NDX with NAME.LSF beside it) or a pair of exchange files (the
// location data file, with the attribute data file beside it), read-only,
// as three layers: lines, polygons and points.
//
// Open options:
//   PARAMS=FILE          VENTOL: the projection parameter file; the features
//                        are then those VENTEX writes, in the projection's
//                        coordinate system. Exchange files: their system.
//   SRS=TEXT             a coordinate system GDAL's SetFromUserInput takes,
//                        for the layers (KESTRA, exchange files, or in place
//                        of the one PARAMS gives)
//   LAYOUT=VENTOL|KESTRA the coordinate layout, in place of the layout rule
//   ATTRIBUTES=FILE      the attribute data file of a location data file

namespace converter {

// Registers the driver with GDAL's driver manager (once).
void register_map_exchange_driver();

} // namespace converter
