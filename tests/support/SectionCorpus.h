#pragma once

// Cross-sections for the area yardsticks: road sections (a surveyed ground line and a designed road over
// it), and the same with ground lines that turn back on themselves in offset (overhangs).

#include <cmath>
#include <random>
#include <vector>

#include "core/FillCutArea.h"

namespace terravol::corpus {

struct Section
{
    HdmxPoints ground; // the previous line
    HdmxPoints design; // the current line
};

inline double elevationAt(const HdmxPoints &line, double x)
{
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i + 1].x >= x)
            return line[i].y + (line[i + 1].y - line[i].y) * (x - line[i].x) / (line[i + 1].x - line[i].x);
    }
    return line.back().y;
}

// A road design: 2 % crown to the shoulders at +-12, a ditch edge at +-13, side slopes of 1:1 up into cut
// or down onto fill to +-30, depending on the ground at the shoulder.
inline HdmxPoints designLine(double centre, const HdmxPoints &ground)
{
    const auto slopeEnd = [&](double side) {
        const double edge = centre - 0.24 - 0.3;
        return edge + (elevationAt(ground, 13 * side) > edge ? 17 : -17);
    };
    const double left = slopeEnd(-1), right = slopeEnd(1);
    const double edge = centre - 0.54;
    return {{-30, left},         {-21, left + (edge - left) * 9 / 17},
            {-13, edge},         {-12, centre - 0.24},
            {-8, centre - 0.16}, {-4, centre - 0.08},
            {0, centre},         {4, centre - 0.08},
            {8, centre - 0.16},  {12, centre - 0.24},
            {13, edge},          {30, right}};
}

// A surveyed ground line from -32 to 32: a tilt, a random walk, and offsets jittered by 40 % of the spacing.
inline HdmxPoints groundLine(std::mt19937 &random, int points, double centre)
{
    std::uniform_real_distribution<double> unit(-1, 1);
    const double tilt = 0.15 * unit(random);
    double wander = 3 * unit(random);
    HdmxPoints line;
    const double spacing = 64.0 / (points - 1);
    for (int i = 0; i < points; ++i) {
        wander += 0.3 * unit(random) * std::sqrt(spacing);
        line.push_back(
            {-32 + spacing * i + 0.4 * spacing * unit(random), centre + tilt * (-32 + spacing * i) + wander});
    }
    return line;
}

inline HdmxPoints resampled(const HdmxPoints &line, int points)
{
    HdmxPoints dense;
    const double from = line.front().x, to = line.back().x;
    std::size_t segment = 0;
    for (int i = 0; i < points; ++i) {
        const double x = from + (to - from) * i / (points - 1);
        while (segment + 2 < line.size() && line[segment + 1].x < x)
            ++segment;
        const PlanePoint &a = line[segment], &b = line[segment + 1];
        dense.push_back({x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)});
    }
    return dense;
}

// The ground line with an overhang after about every `every`-th point: the line steps back and up before it
// goes on, so that its offsets turn back while the line stays simple and its ends stay outermost.
inline HdmxPoints withOverhangs(const HdmxPoints &ground, std::mt19937 &random, int every)
{
    std::uniform_int_distribution<int> pick(0, every - 1);
    HdmxPoints line{ground.front()};
    for (std::size_t i = 1; i + 1 < ground.size(); ++i) {
        const PlanePoint before = line.back(), here = ground[i], after = ground[i + 1];
        line.push_back(here);
        if (pick(random) != 0)
            continue;
        // Stepping back by at most 30 % of either neighbouring run and rising by more than either
        // neighbouring segment could climb over that step keeps the overhang clear of both segments.
        const double back = 0.3 * std::min(here.x - before.x, after.x - here.x);
        const double rise = 0.3 * (std::fabs(here.y - before.y) + std::fabs(after.y - here.y)) + 0.2 * back;
        line.push_back({here.x - back, here.y + rise});
    }
    line.push_back(ground.back());
    return line;
}

// `stations` sections of ground lines with `groundPoints` points and design lines with `designPoints`;
// with `overhangEvery` above zero, the ground lines turn back on themselves.
inline std::vector<Section> roadSections(int groundPoints, int designPoints, int stations, int overhangEvery = 0)
{
    std::mt19937 random(20240611);
    std::vector<Section> sections;
    for (int i = 0; i < stations; ++i) {
        const double centre = 100 + 0.05 * i;
        HdmxPoints ground = groundLine(random, groundPoints, centre);
        HdmxPoints design = designLine(centre, ground);
        if (designPoints != static_cast<int>(design.size()))
            design = resampled(design, designPoints);
        if (overhangEvery > 0)
            ground = withOverhangs(ground, random, overhangEvery);
        sections.push_back({std::move(ground), std::move(design)});
    }
    return sections;
}

} // namespace terravol::corpus
