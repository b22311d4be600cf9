// Fill and cut areas of cross-sections, measured in one run against two yardsticks: GEOS polygon overlay and
// the plain method that tries every pair of segments (a crossing within 0.02 of the last one dropped,
// regions between consecutive crossings, each region's side from its outline's turn as the routine takes
// it). Before timing, every section's areas are checked against the GEOS overlay, and against the plain
// method wherever both find the same crossings. The plain method is timed, and compared with ours, only on
// those sections: where it finds other crossings it does other work. Besides the corpus of long and folded
// lines, the sections of the generated project: its ground and design lines, as an area run takes them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "Harness.h"
#include "ProjectGenerator.h"
#include "core/FillCutArea.h"
#include "support/GeosOverlay.h"
#include "support/SectionCorpus.h"

namespace {

using terravol::Crossing;
using terravol::HdmxPoints;
using terravol::PlanePoint;
using terravol::corpus::Section;
using terravol::yardstick::GeosOverlay;
using terravol::yardstick::OverlayAreas;

struct Corpus
{
    std::string name;
    std::vector<Section> sections;
    bool folded;
    bool allPairs = true; // whether the quadratic yardstick is run: not on the longest lines
};

// Road sections; folded ones have a current line that turns back on itself in offset every few points (a
// ground line with overhangs, measured against the design as the previous line).
Corpus roads(const std::string &name, int groundPoints, int designPoints, int stations)
{
    return {name, terravol::corpus::roadSections(groundPoints, designPoints, stations), false, groundPoints < 30000};
}

Corpus folded(const std::string &name, int points, int stations)
{
    std::vector<Section> sections = terravol::corpus::roadSections(points, points, stations, 3);
    for (Section &section : sections)
        std::swap(section.ground, section.design);
    return {name, std::move(sections), true, points < 30000};
}

// The generated project's 5,000 stations, ground line to design line.
Corpus generated()
{
    std::vector<Section> sections;
    for (auto &[ground, design] : terravol::bench::generatedSections())
        sections.push_back({std::move(ground), std::move(design)});
    return {"generated", std::move(sections), false};
}

const std::vector<Corpus> &corpora()
{
    static const std::vector<Corpus> all{
        roads("60x12", 60, 12, 500),        roads("300x300", 300, 300, 100),
        roads("3000x3000", 3000, 3000, 10), roads("30000x30000", 30000, 30000, 1),
        folded("folded300", 300, 100),      folded("folded3000", 3000, 10),
        folded("folded30000", 30000, 1),    generated(),
    };
    return all;
}

OverlayAreas terravolAreas(const Section &section)
{
    OverlayAreas areas;
    terravol::CalcFillCutArea(section.ground, section.design, areas.cut, areas.fill);
    return areas;
}

const GeosOverlay &geos()
{
    static const GeosOverlay instance;
    return instance;
}

// GEOS as quickly as the lines allow: clipping to the outermost crossings where no line turns back.
OverlayAreas geosAreas(const Corpus &corpus, const Section &section)
{
    if (corpus.folded)
        return *geos().enclosedAreas(section.ground, section.design);
    return geos().clippedAreas(section.ground, section.design);
}

struct PlainResult
{
    OverlayAreas areas;
    std::vector<PlanePoint> crossings;
};

PlainResult plainAllPairs(const HdmxPoints &previous, const HdmxPoints &current)
{
    struct Found
    {
        PlanePoint point;
        int s, t;
    };
    const auto slope = [](const PlanePoint &a, const PlanePoint &b) {
        return b.x == a.x ? 1000000 : (b.y - a.y) / (b.x - a.x);
    };
    std::vector<Found> crossings;
    for (int s = 0; s + 1 < static_cast<int>(previous.size()); ++s) {
        const PlanePoint p1 = previous[s], p2 = previous[s + 1];
        const double kP = slope(p1, p2), bP = p1.y - kP * p1.x;
        for (int t = 0; t + 1 < static_cast<int>(current.size()); ++t) {
            const PlanePoint c1 = current[t], c2 = current[t + 1];
            const double kC = slope(c1, c2), bC = c2.y - kC * c2.x;
            if (std::fabs(kP - kC) < 0.001)
                continue;
            const double x = (bC - bP) / (kP - kC), y = kC * x + bC;
            const double left = std::max(std::min(p1.x, p2.x), std::min(c1.x, c2.x));
            const double right = std::min(std::max(p1.x, p2.x), std::max(c1.x, c2.x));
            const double bottom = std::max(std::min(p1.y, p2.y), std::min(c1.y, c2.y));
            const double top = std::min(std::max(p1.y, p2.y), std::max(c1.y, c2.y));
            const double d =
                crossings.empty() ? 999 : std::hypot(x - crossings.back().point.x, y - crossings.back().point.y);
            if (x - left < -0.02 || x - right > 0.02 || y - bottom < -0.02 || y - top > 0.02 || d <= 0.02)
                continue;
            crossings.push_back({{x, y}, s, t});
        }
    }
    PlainResult result;
    for (const Found &found : crossings)
        result.crossings.push_back(found.point);
    std::vector<PlanePoint> outline;
    for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
        const Found &from = crossings[k], &to = crossings[k + 1];
        outline.assign({from.point});
        for (int m = from.s + 1; m <= to.s; ++m)
            outline.push_back(previous[m]);
        outline.push_back(to.point);
        outline.push_back(to.point);
        for (int m = to.t; m > from.t; --m)
            outline.push_back(current[m]);
        outline.push_back(from.point);
        const double area = terravol::PolygonArea(outline, static_cast<int>(outline.size()) - 1);
        const double turning = area * (to.point.x - from.point.x);
        if (turning != 0)
            (turning < 0 ? result.areas.cut : result.areas.fill) += std::fabs(area);
    }
    return result;
}

bool sameAreas(const OverlayAreas &a, const OverlayAreas &b)
{
    const double scale = std::max(b.cut + b.fill, 1e-3);
    return std::fabs(a.cut - b.cut) <= 1e-6 * scale && std::fabs(a.fill - b.fill) <= 1e-6 * scale;
}

bool sameCrossings(const std::vector<Crossing> &ours, const std::vector<PlanePoint> &theirs)
{
    return ours.size() == theirs.size()
           && std::ranges::equal(ours, theirs, [](const Crossing &a, const PlanePoint &b) {
                  return terravol::PointDistance(a.point.x, a.point.y, b.x, b.y) < 1e-9;
              });
}

// Checks every section; false when any differs from the GEOS overlay, or from the plain method where both
// find the same crossings. Those sections are kept in `agreed`.
bool check(const Corpus &corpus, std::vector<Section> &agreed)
{
    int plainSame = 0, plainOther = 0;
    double plainWorst = 0;
    bool sound = true;
    for (const Section &section : corpus.sections) {
        const OverlayAreas ours = terravolAreas(section);
        const auto exact = geos().enclosedAreas(section.ground, section.design);
        if (!exact || !sameAreas(ours, *exact)
            || (!corpus.folded && !sameAreas(geos().clippedAreas(section.ground, section.design), *exact))) {
            sound = false;
            continue;
        }
        if (!corpus.allPairs)
            continue;
        const PlainResult plain = plainAllPairs(section.ground, section.design);
        if (sameCrossings(terravol::findCrossings(section.ground, section.design), plain.crossings)) {
            sound = sound && sameAreas(plain.areas, ours);
            ++plainSame;
            agreed.push_back(section);
        } else {
            ++plainOther;
            plainWorst =
                std::max({plainWorst, std::fabs(plain.areas.cut - ours.cut), std::fabs(plain.areas.fill - ours.fill)});
        }
    }
    std::printf(
        "%-12s %4zu sections: %s GEOS overlay within 1e-6; plain method: %d with the same crossings and areas, "
        "%d with other crossings (areas up to %.3g m2 apart)\n",
        corpus.name.c_str(), corpus.sections.size(), sound ? "all agree with the" : "NOT ALL agree with the",
        plainSame, plainOther, plainWorst);
    return sound;
}

template<class Compute> void runCorpus(benchmark::State &state, const Corpus &corpus, Compute compute)
{
    for (auto _ : state) {
        for (const Section &section : corpus.sections)
            benchmark::DoNotOptimize(compute(section));
    }
    state.SetItemsProcessed(state.iterations() * corpus.sections.size());
}

double pointsPerStation(const Corpus &corpus)
{
    double points = 0;
    for (const Section &section : corpus.sections)
        points += section.ground.size() + section.design.size();
    return points / corpus.sections.size();
}

// Per corpus, the sections on which the plain method finds the crossings ours finds.
std::map<std::string, Corpus> &agreedCorpora()
{
    static std::map<std::string, Corpus> agreed;
    return agreed;
}

// Each one five times, reporting the median. Ours again on the sections the plain method is timed on.
void registerBenchmarks()
{
    const auto add = [](const std::string &name, auto run) {
        benchmark::RegisterBenchmark(name.c_str(), run)->Repetitions(5)->ReportAggregatesOnly(true);
    };
    for (const Corpus &corpus : corpora()) {
        add("Terravol/" + corpus.name,
            [&corpus](benchmark::State &state) { runCorpus(state, corpus, terravolAreas); });
        add("Geos/" + corpus.name, [&corpus](benchmark::State &state) {
            runCorpus(state, corpus, [&](const Section &s) { return geosAreas(corpus, s); });
        });
        const auto agreed = agreedCorpora().find(corpus.name);
        if (corpus.allPairs && agreed != agreedCorpora().end() && !agreed->second.sections.empty()) {
            const Corpus &same = agreed->second;
            add("TerravolOnAgreed/" + corpus.name,
                [&same](benchmark::State &state) { runCorpus(state, same, terravolAreas); });
            add("AllPairs/" + corpus.name, [&same](benchmark::State &state) {
                runCorpus(state, same, [](const Section &s) { return plainAllPairs(s.ground, s.design).areas; });
            });
        }
    }
}

// Collects each benchmark's median seconds per station so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (run.aggregate_name == "median" && rate != run.counters.end())
                secondsPerStation[run.run_name.function_name] = 1 / rate->second.value;
        }
    }
    std::map<std::string, double> secondsPerStation;
};

} // namespace

int main(int argc, char **argv)
{
    bool sound = true;
    for (const Corpus &corpus : corpora()) {
        std::vector<Section> agreed;
        sound = check(corpus, agreed) && sound;
        agreedCorpora()[corpus.name] = {corpus.name, std::move(agreed), corpus.folded, corpus.allPairs};
    }
    if (!sound)
        terravol::bench::fail(QStringLiteral("the areas differ from the yardsticks"));
    benchmark::Initialize(&argc, argv);
    registerBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Corpus &corpus : corpora()) {
        const double ours = reporter.secondsPerStation["Terravol/" + corpus.name];
        const double geosTime = reporter.secondsPerStation["Geos/" + corpus.name];
        const double plain = reporter.secondsPerStation["AllPairs/" + corpus.name];
        const double oursOnAgreed = reporter.secondsPerStation["TerravolOnAgreed/" + corpus.name];
        char allPairs[64] = "not run";
        if (corpus.allPairs && agreedCorpora()[corpus.name].sections.empty())
            std::snprintf(allPairs, sizeof allPairs, "not compared: other crossings on every section");
        if (plain > 0)
            std::snprintf(allPairs, sizeof allPairs, "%.2fx slower on the %zu sections of the same crossings",
                          plain / oursOnAgreed, agreedCorpora()[corpus.name].sections.size());
        if (ours > 0)
            std::printf("%-12s Terravol %9.1f us/station %6.1f ns/point; GEOS %6.1fx slower; all pairs %s\n",
                        corpus.name.c_str(), ours * 1e6, ours * 1e9 / pointsPerStation(corpus), geosTime / ours,
                        allPairs);
    }
    benchmark::Shutdown();
    return 0;
}
