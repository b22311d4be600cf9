#pragma once

#include <initializer_list>

#include "core/HdmPoint.h"

namespace terravol::test {

// (type, offset, elevation) of each point in line order.
struct ExamplePoint
{
    int type;
    double distance;
    double elevation;
};

// A line numbered 1, 2, 3, ... with DELTA 0, as the generators write it.
inline HdmPointRows line(std::initializer_list<ExamplePoint> points)
{
    HdmPointRows rows;
    for (const ExamplePoint &p : points)
        rows.push_back(
            {static_cast<int>(rows.size()) + 1, static_cast<PointType>(p.type), p.distance, p.elevation, 0});
    return rows;
}

// The worked embankment: ground 100, design 103, half-widths 6, slopes 1:1.5, a first period raised to
// 101.5 and a second up to the design elevation. The generators' own cases and the window's both check against these rows.
inline const HdmPointRows kEmbankmentGround =
    line({{4, -12.5, 100}, {2, -10.5, 100}, {1, 0, 100}, {3, 10.5, 100}, {5, 12.5, 100}});
inline const HdmPointRows kEmbankmentDesign =
    line({{0, -12.5, 100}, {4, -10.5, 100}, {2, -6, 103}, {1, 0, 103}, {3, 6, 103}, {5, 10.5, 100}, {0, 12.5, 100}});
inline const HdmPointRows kFirstPeriod = line({{0, -12.5, 100},
                                               {4, -10.5, 100},
                                               {2, -8.25, 101.5},
                                               {1, 0, 101.5},
                                               {3, 8.25, 101.5},
                                               {5, 10.5, 100},
                                               {0, 12.5, 100}});
inline const HdmPointRows kSecondPeriod = line({{0, -12.5, 100},
                                                {0, -10.5, 100},
                                                {4, -8.25, 101.5},
                                                {2, -6, 103},
                                                {1, 0, 103},
                                                {3, 6, 103},
                                                {5, 8.25, 101.5},
                                                {0, 10.5, 100},
                                                {0, 12.5, 100}});

} // namespace terravol::test
