#pragma once
// The driver's way to its files: GDAL's virtual file layer (VSIFOpenL,
// VSIFReadL, VSIStatL, VSIReadDir), so that the converters' readers read a
// data base, a parameter file or exchange files inside a zip or tar file, on
// a web server or in a cloud bucket as they read a plain file. Its files are
// read on one thread: a VSI handle keeps a file offset.

#include "platform/file_access.hpp"

namespace converter {

const FileAccess &vsi_files();

} // namespace converter
