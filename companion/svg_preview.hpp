#pragma once
// A preview picture of the joined exchange files as SVG: every feature drawn
// by its class (polygons filled lightly, lines stroked, points as dots) in one
// colour per code, scaled to fit with the map's aspect kept and y up, with a
// scale bar of a round length in metres and a legend of the codes drawn (of
// more than 13 codes, the 12 with the most features and "N more"). Each
// feature is one element carrying data-feature and data-code attributes;
// the frame, scale bar, legend and caption are fixed decoration.

#include "exchange/exchange_files.hpp"

#include <ostream>
#include <string>

namespace converter {

struct SvgLayout {
    double map_width = 800; // the largest map area, pixels
    double map_height = 600;
};

// The longest of 1, 2 and 5 times a power of ten metres that is not above
// `at_most` (> 0).
double round_scale_length(double at_most);

// The scale bar's label: "500 m", "2 km", "0.5 m".
std::string scale_label(double metres);

// The colour of the i-th code in ascending order, "#rrggbb".
std::string code_colour(std::size_t i);

// Features without vertices cannot be drawn; they are named on `notes`. The
// files are read once for the extent and the legend and once for each kind
// of drawing (areas, lines, dots), so memory stays that of one feature.
void write_svg_preview(ExchangeReader &reader, std::ostream &out,
                       std::ostream &notes, const SvgLayout &layout = {});

} // namespace converter
