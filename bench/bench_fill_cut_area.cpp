// Fill and cut areas of realistic cross-sections against GEOS polygon overlay, measured in one run.
// Prints stations per second for both and their ratio, after checking that both give the same areas.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include "core/FillCutArea.h"

namespace {

using terravol::HdmxPoints;

struct Section {
    HdmxPoints ground; // the previous line
    HdmxPoints design; // the current line
};

struct Areas {
    double cut = 0;
    double fill = 0;
};

// A road design: 2 % crown to the shoulders at +-12, a ditch edge at +-13, side slopes of 1:1 up into
// cut or down onto fill to +-30, depending on the ground at the shoulder.
HdmxPoints designLine(double centre, const HdmxPoints &ground)
{
    const auto groundAt = [&](double x) {
        for (std::size_t i = 0; i + 1 < ground.size(); ++i) {
            if (ground[i + 1].x >= x)
                return ground[i].y + (ground[i + 1].y - ground[i].y) * (x - ground[i].x) / (ground[i + 1].x - ground[i].x);
        }
        return ground.back().y;
    };
    const auto slopeEnd = [&](double side) {
        const double edge = centre - 0.24 - 0.3;
        return edge + (groundAt(13 * side) > edge ? 17 : -17);
    };
    const double left = slopeEnd(-1), right = slopeEnd(1);
    const double leftEdge = centre - 0.54, rightEdge = centre - 0.54;
    return {{-30, left}, {-21, left + (leftEdge - left) * 9 / 17}, {-13, leftEdge},
            {-12, centre - 0.24}, {-8, centre - 0.16}, {-4, centre - 0.08}, {0, centre}, {4, centre - 0.08},
            {8, centre - 0.16}, {12, centre - 0.24}, {13, rightEdge}, {30, right}};
}

HdmxPoints groundLine(std::mt19937 &random, int points, double centre)
{
    std::uniform_real_distribution<double> unit(-1, 1);
    const double tilt = 0.15 * unit(random);
    double wander = 3 * unit(random);
    HdmxPoints line;
    const double spacing = 64.0 / (points - 1);
    for (int i = 0; i < points; ++i) {
        wander += 0.3 * unit(random) * std::sqrt(spacing);
        line.push_back({-32 + spacing * i + 0.4 * spacing * unit(random), centre + tilt * (-32 + spacing * i) + wander});
    }
    return line;
}

HdmxPoints resampled(const HdmxPoints &line, int points)
{
    HdmxPoints dense;
    const double from = line.front().x, to = line.back().x;
    std::size_t segment = 0;
    for (int i = 0; i < points; ++i) {
        const double x = from + (to - from) * i / (points - 1);
        while (segment + 2 < line.size() && line[segment + 1].x < x)
            ++segment;
        const auto &a = line[segment], &b = line[segment + 1];
        dense.push_back({x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)});
    }
    return dense;
}

std::vector<Section> corpus(int groundPoints, int designPoints, int stations)
{
    std::mt19937 random(20240611);
    std::vector<Section> sections;
    for (int i = 0; i < stations; ++i) {
        const double centre = 100 + 0.05 * i;
        HdmxPoints ground = groundLine(random, groundPoints, centre);
        HdmxPoints design = designLine(centre, ground);
        if (designPoints != int(design.size()))
            design = resampled(design, designPoints);
        sections.push_back({std::move(ground), std::move(design)});
    }
    return sections;
}

const std::vector<Section> &realistic()
{
    static const auto sections = corpus(60, 12, 500);
    return sections;
}

const std::vector<Section> &long300()
{
    static const auto sections = corpus(300, 300, 100);
    return sections;
}

const std::vector<Section> &long3000()
{
    static const auto sections = corpus(3000, 3000, 10);
    return sections;
}

Areas terravolAreas(const Section &section)
{
    Areas areas;
    terravol::CalcFillCutArea(section.ground, section.design, areas.cut, areas.fill);
    return areas;
}

// GEOS: the ground below each line as a polygon, clipped to the stretch between the outermost crossings;
// fill is the design's ground less the previous ground, cut the other way round.
class Geos {
public:
    Geos() : context_(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(context_); }
    Geos(const Geos &) = delete;
    Geos &operator=(const Geos &) = delete;

    Areas areas(const Section &section) const
    {
        GEOSGeometry *groundLine = lineString(section.ground);
        GEOSGeometry *designLine = lineString(section.design);
        GEOSGeometry *crossings = GEOSIntersection_r(context_, groundLine, designLine);
        Areas areas;
        double left = 0, right = 0;
        if (!GEOSisEmpty_r(context_, crossings)) {
            GEOSGeom_getXMin_r(context_, crossings, &left);
            GEOSGeom_getXMax_r(context_, crossings, &right);
        }
        if (right - left > 0.02) {
            const auto [lowest, highest] = elevationRange(section);
            const double base = lowest - 1, top = highest + 1;
            GEOSGeometry *groundBelow = below(section.ground, base);
            GEOSGeometry *designBelow = below(section.design, base);
            GEOSGeometry *groundPart = GEOSClipByRect_r(context_, groundBelow, left, base, right, top);
            GEOSGeometry *designPart = GEOSClipByRect_r(context_, designBelow, left, base, right, top);
            areas.fill = differenceArea(designPart, groundPart);
            areas.cut = differenceArea(groundPart, designPart);
            for (GEOSGeometry *g : {groundBelow, designBelow, groundPart, designPart})
                GEOSGeom_destroy_r(context_, g);
        }
        for (GEOSGeometry *g : {groundLine, designLine, crossings})
            GEOSGeom_destroy_r(context_, g);
        return areas;
    }

private:
    GEOSCoordSequence *sequence(const HdmxPoints &points, std::size_t extra) const
    {
        GEOSCoordSequence *coordinates = GEOSCoordSeq_create_r(context_, points.size() + extra, 2);
        for (std::size_t i = 0; i < points.size(); ++i)
            GEOSCoordSeq_setXY_r(context_, coordinates, i, points[i].x, points[i].y);
        return coordinates;
    }

    GEOSGeometry *lineString(const HdmxPoints &points) const
    {
        return GEOSGeom_createLineString_r(context_, sequence(points, 0));
    }

    GEOSGeometry *below(const HdmxPoints &points, double base) const
    {
        const std::size_t n = points.size();
        GEOSCoordSequence *ring = sequence(points, 3);
        GEOSCoordSeq_setXY_r(context_, ring, n, points.back().x, base);
        GEOSCoordSeq_setXY_r(context_, ring, n + 1, points.front().x, base);
        GEOSCoordSeq_setXY_r(context_, ring, n + 2, points.front().x, points.front().y);
        return GEOSGeom_createPolygon_r(context_, GEOSGeom_createLinearRing_r(context_, ring), nullptr, 0);
    }

    double differenceArea(const GEOSGeometry *a, const GEOSGeometry *b) const
    {
        GEOSGeometry *difference = GEOSDifference_r(context_, a, b);
        double area = 0;
        GEOSArea_r(context_, difference, &area);
        GEOSGeom_destroy_r(context_, difference);
        return area;
    }

    static std::pair<double, double> elevationRange(const Section &section)
    {
        std::vector<double> elevations;
        for (const auto *line : {&section.ground, &section.design})
            for (const auto &p : *line)
                elevations.push_back(p.y);
        const auto [lowest, highest] = std::ranges::minmax_element(elevations);
        return {*lowest, *highest};
    }

    GEOSContextHandle_t context_;
};

const Geos &geos()
{
    static const Geos instance;
    return instance;
}

template <class Compute>
void runCorpus(benchmark::State &state, const std::vector<Section> &sections, Compute compute)
{
    for (auto _ : state) {
        for (const Section &section : sections)
            benchmark::DoNotOptimize(compute(section));
    }
    state.SetItemsProcessed(state.iterations() * sections.size());
}

void BM_Terravol_60x12(benchmark::State &state) { runCorpus(state, realistic(), terravolAreas); }
void BM_Geos_60x12(benchmark::State &state) { runCorpus(state, realistic(), [](const Section &s) { return geos().areas(s); }); }
void BM_Terravol_300x300(benchmark::State &state) { runCorpus(state, long300(), terravolAreas); }
void BM_Geos_300x300(benchmark::State &state) { runCorpus(state, long300(), [](const Section &s) { return geos().areas(s); }); }
void BM_Terravol_3000x3000(benchmark::State &state) { runCorpus(state, long3000(), terravolAreas); }
void BM_Geos_3000x3000(benchmark::State &state) { runCorpus(state, long3000(), [](const Section &s) { return geos().areas(s); }); }

BENCHMARK(BM_Terravol_60x12);
BENCHMARK(BM_Geos_60x12);
BENCHMARK(BM_Terravol_300x300);
BENCHMARK(BM_Geos_300x300);
BENCHMARK(BM_Terravol_3000x3000);
BENCHMARK(BM_Geos_3000x3000);

// Both must give the same areas. The truncated angle constants leave a relative difference below 1e-6;
// beyond that, a crossing that CalcFillCutArea accepts within 0.02 past a segment's end (or drops as a
// repeat within 0.02 of the last one) moves a few square centimetres between regions, and no more.
bool sameAreas(const char *name, const std::vector<Section> &sections)
{
    constexpr double tolerancesReach = 0.01; // m2 per section
    int exact = 0;
    double worst = 0;
    for (const Section &section : sections) {
        const Areas ours = terravolAreas(section), theirs = geos().areas(section);
        const double difference = std::fabs(ours.cut - theirs.cut) + std::fabs(ours.fill - theirs.fill);
        exact += difference <= 1e-6 * std::max(1.0, theirs.cut + theirs.fill);
        worst = std::max(worst, difference);
    }
    std::printf("%-10s %4zu sections: %4d with the same areas as GEOS within 1e-6, the others within %.1e m2\n", name,
                sections.size(), exact, worst);
    return worst <= tolerancesReach;
}

// Collects stations per second so that the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end())
                stationsPerSecond[run.benchmark_name()] = rate->second.value;
        }
    }
    std::map<std::string, double> stationsPerSecond;
};

} // namespace

int main(int argc, char **argv)
{
    const bool agree = sameAreas("60x12", realistic()) & sameAreas("300x300", long300()) & sameAreas("3000x3000", long3000());
    if (!agree) {
        std::printf("the areas differ from GEOS\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *corpusName : {"60x12", "300x300", "3000x3000"}) {
        const double ours = reporter.stationsPerSecond["BM_Terravol_" + std::string(corpusName)];
        const double theirs = reporter.stationsPerSecond["BM_Geos_" + std::string(corpusName)];
        if (ours > 0 && theirs > 0)
            std::printf("%-10s Terravol %12.0f stations/s, GEOS %10.0f stations/s, ratio %.1f\n", corpusName, ours,
                        theirs, ours / theirs);
    }
    benchmark::Shutdown();
    return 0;
}
