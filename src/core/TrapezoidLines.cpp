#include "core/TrapezoidLines.h"

#include <algorithm>
#include <cmath>

#include "core/NumberText.h"
#include "core/PlaneGeometry.h"

namespace terravol {

namespace {

constexpr double GroundBeyondToe = 2.0;

constexpr const char *BasicDataDamaged = "地面线、设计线基本数据不存在或被破坏，请重新录入！";
constexpr const char *DesignElevationWrong = "设计高程不正确，请检查";

struct BoxMessage {
    TrapezoidBox box;
    const char *message;
};

constexpr BoxMessage GroundAndDesignEmptyChecks[] = {
    {TrapezoidBox::txtCenStation, "请输入地面高程"},   {TrapezoidBox::LeftLjWide, "请输入左侧路基宽度"},
    {TrapezoidBox::RightLjWide, "请输入右侧路基宽度"}, {TrapezoidBox::SgxCen_Nv, "请输入设计高程"},
    {TrapezoidBox::LeftHigh, "请输入左脚坡度"},        {TrapezoidBox::RightHigh, "请输入右脚坡度"},
};

// A negative width or slope folds the line back over itself.
constexpr BoxMessage NegativeChecks[] = {
    {TrapezoidBox::LeftLjWide, "左侧路基宽度不正确，请检查"},
    {TrapezoidBox::RightLjWide, "右侧路基宽度不正确，请检查"},
    {TrapezoidBox::LeftHigh, "左侧填方坡度不正确，请检查"},
    {TrapezoidBox::RightHigh, "右侧填方坡度不正确，请检查"},
};

constexpr TrapezoidBox BasicDataBoxes[] = {TrapezoidBox::txtCenStation, TrapezoidBox::LeftLjWide,
                                           TrapezoidBox::RightLjWide,   TrapezoidBox::SgxCen_Nv,
                                           TrapezoidBox::LeftHigh,      TrapezoidBox::RightHigh};

InputRefusal refusal(const char *message, RefusalFocus focus, TrapezoidBox box = TrapezoidBox::txtCenStation)
{
    return {message, focus, box};
}

std::optional<InputRefusal> designAboveGround(const TrapezoidBoxTexts &boxes)
{
    if (boxes.value(TrapezoidBox::txtCenStation) > boxes.value(TrapezoidBox::SgxCen_Nv))
        return refusal(DesignElevationWrong, RefusalFocus::BoxSelected, TrapezoidBox::SgxCen_Nv);
    return std::nullopt;
}

const HdmPointRow *firstOfType(const HdmPointRows &line, PointType type)
{
    const auto point = std::ranges::find(line, type, &HdmPointRow::pointType);
    return point == line.end() ? nullptr : &*point;
}

// The top a line is raised to: its edges' offsets (the left one negative) and its elevation.
struct FillTop {
    double leftEdge;
    double rightEdge;
    double elevation;
};

// The line below walked by offset: its left edge becomes the outer left edge and is followed by the new
// top with its centre, its right edge becomes the outer right edge, its own centre goes, and every other
// point stays as an ordinary point.
HdmPointRows raisedOver(HdmPointRows below, const FillTop &top)
{
    // Points sharing an offset keep their order along the line.
    std::ranges::stable_sort(below, {}, &HdmPointRow::distance);
    HdmPointRows raised;
    const auto add = [&raised](PointType type, double distance, double elevation) {
        raised.push_back(AddPoint(type, distance, elevation, static_cast<int>(raised.size()) + 1));
    };
    for (const HdmPointRow &point : below) {
        switch (point.pointType) {
        case PointType::Centre:
            break;
        case PointType::LeftInner:
            add(PointType::LeftOuter, point.distance, point.elevation);
            add(PointType::LeftInner, top.leftEdge, top.elevation);
            add(PointType::Centre, 0, top.elevation);
            add(PointType::RightInner, top.rightEdge, top.elevation);
            break;
        case PointType::RightInner:
            add(PointType::RightOuter, point.distance, point.elevation);
            break;
        default:
            add(PointType::Ordinary, point.distance, point.elevation);
            break;
        }
    }
    return raised;
}

void requireFinite(const HdmPointRows &line)
{
    for (const HdmPointRow &point : line) {
        if (!std::isfinite(point.distance) || !std::isfinite(point.elevation))
            throw GeometryError("生成的梯形断面点不是有限数值");
    }
}

// What the construction line needs of the design line.
struct DesignEdges {
    double centreElevation;
    double leftShoulder;
    double rightShoulder;
    double leftToe;
    double rightToe;
};

std::optional<DesignEdges> designEdgesOf(const HdmPointRows &design)
{
    const HdmPointRow *centre = firstOfType(design, PointType::Centre);
    const HdmPointRow *leftShoulder = firstOfType(design, PointType::LeftInner);
    const HdmPointRow *rightShoulder = firstOfType(design, PointType::RightInner);
    const HdmPointRow *leftToe = firstOfType(design, PointType::LeftOuter);
    const HdmPointRow *rightToe = firstOfType(design, PointType::RightOuter);
    if (!centre || !leftShoulder || !rightShoulder || !leftToe || !rightToe)
        return std::nullopt;
    return DesignEdges{centre->elevation, leftShoulder->distance, rightShoulder->distance, leftToe->distance,
                       rightToe->distance};
}

// Where the fill top at `fillElevation` meets the design line's side slopes, each running from a shoulder
// at the design elevation down to a toe at the ground's centre elevation; offsets enter by their absolute
// values, elevations with their signs. Design slopes without height have edges at the design elevation
// only: the shoulders; any other fill elevation has none.
std::optional<FillTop> edgesOnDesignSlopes(const DesignEdges &design, double groundCentre, double fillElevation)
{
    const double slopeHeight = design.centreElevation - groundCentre;
    const double depthBelowTop = design.centreElevation - fillElevation;
    if (slopeHeight == 0 && depthBelowTop != 0)
        return std::nullopt;
    const auto halfWidth = [&](double shoulder, double toe) {
        if (depthBelowTop == 0)
            return std::fabs(shoulder);
        return std::fabs(shoulder) + depthBelowTop * (std::fabs(toe) - std::fabs(shoulder)) / slopeHeight;
    };
    return FillTop{-halfWidth(design.leftShoulder, design.leftToe), halfWidth(design.rightShoulder, design.rightToe),
                   fillElevation};
}

// The height of the fill at the centre. Elevations keep their signs: a ground below zero under a design
// above it has the fill of both parts.
double fillHeight(const TrapezoidFigures &figures)
{
    return figures.designElevation - figures.groundElevation;
}

} // namespace

double TrapezoidBoxTexts::value(TrapezoidBox box) const
{
    return leadingNumber((*this)[box]);
}

bool TrapezoidBoxTexts::isEmpty(TrapezoidBox box) const
{
    return isBlankText((*this)[box]);
}

TrapezoidFigures readTrapezoidFigures(const TrapezoidBoxTexts &boxes)
{
    return {boxes.value(TrapezoidBox::txtCenStation), boxes.value(TrapezoidBox::SgxCen_Nv),
            boxes.value(TrapezoidBox::LeftLjWide),    boxes.value(TrapezoidBox::RightLjWide),
            boxes.value(TrapezoidBox::LeftHigh),      boxes.value(TrapezoidBox::RightHigh)};
}

HdmPointRow AddPoint(PointType Point_id, double Distance, double Elevation, int OrderId)
{
    // Adding 0 turns -0 into 0, so a point on the centre line never shows as "-0".
    return {OrderId, Point_id, Distance + 0.0, Elevation + 0.0, 0};
}

double Left_DmxWide(const TrapezoidFigures &figures)
{
    return -(std::fabs(figures.leftWidth) + fillHeight(figures) * std::fabs(figures.leftSlope));
}

double Right_DmxWide(const TrapezoidFigures &figures)
{
    return std::fabs(figures.rightWidth) + fillHeight(figures) * std::fabs(figures.rightSlope);
}

double CacleX(double Dotx2, double n, double h, double Doty1, std::vector<std::string> &warnings)
{
    const double halfWidth = std::fabs(Dotx2) - n * std::fabs(h - Doty1);
    if (halfWidth < 0) {
        warnings.emplace_back("请检查坡度或上期线的左右宽度");
        return 0;
    }
    return halfWidth;
}

std::optional<InputRefusal> checkDmxSjxBoxes(const TrapezoidBoxTexts &boxes)
{
    for (const BoxMessage &check : GroundAndDesignEmptyChecks) {
        if (boxes.isEmpty(check.box))
            return refusal(check.message, RefusalFocus::Box, check.box);
    }
    if (auto refused = designAboveGround(boxes))
        return refused;
    for (const BoxMessage &check : NegativeChecks) {
        if (boxes.value(check.box) < 0)
            return refusal(check.message, RefusalFocus::BoxSelected, check.box);
    }
    return std::nullopt;
}

GroundAndDesignLines Record_Dmx_Sjx(const TrapezoidBoxTexts &boxes)
{
    GroundAndDesignLines lines;
    lines.refusal = checkDmxSjxBoxes(boxes);
    if (lines.refusal)
        return lines;
    const TrapezoidFigures figures = readTrapezoidFigures(boxes);
    const double leftToe = Left_DmxWide(figures);
    const double rightToe = Right_DmxWide(figures);
    const double ground = figures.groundElevation;
    lines.ground = {
        AddPoint(PointType::LeftOuter, leftToe - GroundBeyondToe, ground, 1),
        AddPoint(PointType::LeftInner, leftToe, ground, 2),
        AddPoint(PointType::Centre, 0, ground, 3),
        AddPoint(PointType::RightInner, rightToe, ground, 4),
        AddPoint(PointType::RightOuter, rightToe + GroundBeyondToe, ground, 5),
    };
    // The fill slopes rise from the toes just placed, so the design top ends where they reach its elevation.
    const double design = figures.designElevation;
    const double leftShoulder = -CacleX(leftToe, figures.leftSlope, design, ground, lines.warnings);
    const double rightShoulder = CacleX(rightToe, figures.rightSlope, design, ground, lines.warnings);
    lines.design = raisedOver(lines.ground, {leftShoulder, rightShoulder, design});
    requireFinite(lines.ground);
    requireFinite(lines.design);
    return lines;
}

std::optional<InputRefusal> checkSgxBoxes(const TrapezoidBoxTexts &boxes)
{
    for (TrapezoidBox box : BasicDataBoxes) {
        if (boxes.isEmpty(box))
            return refusal(BasicDataDamaged, RefusalFocus::FirstLine);
    }
    if (auto refused = designAboveGround(boxes))
        return refused;
    const TrapezoidBox fill = TrapezoidBox::Bq_TfGc;
    if (boxes.isEmpty(fill))
        return refusal("请输入本期施工高程", RefusalFocus::Box, fill);
    if (boxes.value(TrapezoidBox::SqTf_Gc) > boxes.value(fill))
        return refusal("输入施工高程小于上期施工高程，请检查", RefusalFocus::BoxSelected, fill);
    if (boxes.value(fill) > boxes.value(TrapezoidBox::SgxCen_Nv))
        return refusal("输入施工高程大于设计高程，请检查", RefusalFocus::BoxSelected, fill);
    return std::nullopt;
}

ConstructionLine Record_Sgx(const TrapezoidBoxTexts &boxes, const HdmPointRows &groundLine,
                            const HdmPointRows &designLine, const HdmPointRows &previousLine)
{
    ConstructionLine line;
    line.refusal = checkSgxBoxes(boxes);
    if (line.refusal)
        return line;
    if (previousLine.empty()) {
        line.refusal = refusal("上期施工线无数据，请先录入上期施工线数据", RefusalFocus::None);
        return line;
    }
    // A line typed by hand has no edges to raise from: walking it would store the previous line again
    // without any new top.
    if (!firstOfType(previousLine, PointType::LeftInner) || !firstOfType(previousLine, PointType::RightInner)) {
        line.refusal = refusal("上期施工线缺少左右边缘点，请检查", RefusalFocus::None);
        return line;
    }
    const std::optional<DesignEdges> design = designEdgesOf(designLine);
    const std::optional<double> groundCentre = centrePointElevation(groundLine);
    if (!design || !groundCentre) {
        line.refusal = refusal(BasicDataDamaged, RefusalFocus::FirstLine);
        return line;
    }
    const TrapezoidBox fill = TrapezoidBox::Bq_TfGc;
    const std::optional<FillTop> top = edgesOnDesignSlopes(*design, *groundCentre, boxes.value(fill));
    if (!top) {
        line.refusal = refusal("设计线边坡无高差，请检查", RefusalFocus::BoxSelected, fill);
        return line;
    }
    line.points = raisedOver(previousLine, *top);
    requireFinite(line.points);
    return line;
}

std::optional<double> centrePointElevation(const HdmPointRows &line)
{
    for (const HdmPointRow &point : line) {
        if (point.pointType == PointType::Centre && point.distance == 0)
            return point.elevation;
    }
    return std::nullopt;
}

std::optional<double> fillSlope(double edgeOffset, double shoulderOffset, double designElevation,
                                double referenceCentreElevation)
{
    const double slope =
        (std::fabs(edgeOffset) - std::fabs(shoulderOffset)) / (designElevation - referenceCentreElevation);
    if (!std::isfinite(slope))
        return std::nullopt;
    return slope;
}

} // namespace terravol
