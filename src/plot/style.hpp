// The look of every figure in one place: fonts, sizes, colours, margins and
// line widths. Sizes are in points at the size the figure is printed (a PNG
// is rendered at kPngScale pixels per point).
#pragma once

#include <array>

#include "parties/parties.hpp"

namespace kestal::style {

using Rgb = kestal::Colour;

inline constexpr const char* kFont = "sans-serif";
inline constexpr double kTitleSize = 12;
inline constexpr double kAxisLabelSize = 10;
inline constexpr double kTickSize = 8.5;
inline constexpr double kLegendSize = 8.5;
inline constexpr double kLabelSize = 7.5;  // member names
inline constexpr double kPngScale = 2;     // pixels per point of the PNG files

inline constexpr double kMarginLeft = 58;  // room for the tick labels and the axis label
inline constexpr double kMarginTop = 34;   // the title
inline constexpr double kMarginRight = 14;
inline constexpr double kMarginBottom = 44;  // tick labels and the axis label
inline constexpr double kTickLength = 4;
inline constexpr double kLegendRow = 13;

// The figures' sizes.
inline constexpr double kPathsWidth = 720;
inline constexpr double kPathsFrameHeight = 380;
inline constexpr double kMapWidth = 520;  // the frame is square below the legend
inline constexpr double kPartiesWidth = 640;
inline constexpr double kPartiesFrameHeight = 270;   // the medians
inline constexpr double kDistanceFrameHeight = 120;  // their distance
inline constexpr double kFitWidth = 560;
inline constexpr double kFitFrameHeight = 280;
// The dot plot: the width of the dots of a panel that names every member
// (two fit a page with their names), of one that names some, the height of
// the latter, and the least width of the figure.
inline constexpr double kDotsWidth = 135;
inline constexpr double kDotsWideWidth = 300;
inline constexpr double kDotsPanelHeight = 560;
inline constexpr double kDotsMinWidth = 360;

inline constexpr double kFrameWidth = 0.8;
inline constexpr double kLineWidth = 1.3;
inline constexpr double kPointRadius = 2.2;
inline constexpr double kGridAlpha = 0.08;
inline constexpr double kBandAlpha = 0.10;      // interval bands, filled
inline constexpr double kBandEdgeAlpha = 0.55;  // and outlined
inline constexpr double kBandEdgeWidth = 0.6;

// Okabe-Ito, readable with the common colour-vision deficiencies.
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kGrey{0.45, 0.45, 0.45};
inline constexpr Rgb kOrange{0.902, 0.624, 0};
inline constexpr Rgb kSkyBlue{0.337, 0.706, 0.914};
inline constexpr Rgb kGreen{0, 0.620, 0.451};
inline constexpr Rgb kBlue{0, 0.447, 0.698};
inline constexpr Rgb kVermillion{0.835, 0.369, 0};
inline constexpr Rgb kPurple{0.800, 0.475, 0.655};

// The parties' colours: the program's one palette (parties/parties.hpp),
// which the report and the wrappers share.
inline constexpr Rgb kDemocrat = kDemocratColour;
inline constexpr Rgb kRepublican = kRepublicanColour;
inline constexpr std::array<Rgb, 5> kOtherParties = kOtherPartyColours;

}  // namespace kestal::style
