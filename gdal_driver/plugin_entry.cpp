// The entry points by which GDAL loads the driver from its plugin folder
// (GDAL_DRIVER_PATH): GDALRegister_ and the name in the file's name
// ogr_MapExchange.so, or GDALRegisterMe.

#include "gdal_driver/ogr_map_exchange.hpp"

#include <gdal.h>

#define MAP_EXCHANGE_EXPORT extern "C" __attribute__((visibility("default")))

MAP_EXCHANGE_EXPORT void GDALRegister_MapExchange() {
    if (!GDAL_CHECK_VERSION("MapExchange driver")) {
        return;
    }
    converter::register_map_exchange_driver();
}

MAP_EXCHANGE_EXPORT void GDALRegisterMe() { GDALRegister_MapExchange(); }
