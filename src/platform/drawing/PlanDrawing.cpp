/*
 * Turns a plan into drawing entities: drawPlan hands each planned item to an Adder, whose overload
 * for that kind adds it to the space and then applies its style.
 */
#include "platform/drawing/PlanDrawing.h"

#include "platform/drawing/DrawingDocument.h"

namespace terravol {

namespace {

DrawingPoint drawingPoint(const PlanePoint &point)
{
    return {point.x, point.y, 0};
}

// A property the plan leaves unset is not touched, so the entity keeps what it had once added; an
// empty linetype counts as unset.
void applyStyle(Entity &entity, const PlanStyle &style)
{
    if (style.color)
        entity.setColor(*style.color);
    if (!style.linetype.empty())
        entity.setLinetype(QString::fromStdString(style.linetype));
    if (style.linetypeScale)
        entity.setLinetypeScale(*style.linetypeScale);
    if (style.lineweight)
        entity.setLineweight(*style.lineweight);
}

// The visitor for std::visit: a kind of planned entity without an overload here does not compile.
struct Adder
{
    DrawingSpace &space;

    Entity *operator()(const PlanPolyline &polyline) const
    {
        std::vector<double> xyPairs;
        // Two numbers per vertex, x first: (1, 2) and (3, 4) become 1, 2, 3, 4.
        xyPairs.reserve(2 * polyline.vertices.size());
        for (const PlanePoint &vertex : polyline.vertices) {
            xyPairs.push_back(vertex.x);
            xyPairs.push_back(vertex.y);
        }
        return styled(space.AddLightWeightPolyline(xyPairs), polyline.style);
    }
    Entity *operator()(const PlanLine &line) const
    {
        return styled(space.AddLine(drawingPoint(line.start), drawingPoint(line.end)), line.style);
    }
    Entity *operator()(const PlanText &planned) const
    {
        Text *text = space.addUtf8Text(planned.text, drawingPoint(planned.insertion), planned.height);
        // The plan's alignmentPoint is read only for text that is not left-aligned.
        if (planned.alignment != kAlignmentLeft) {
            text->setAlignment(planned.alignment);
            text->setTextAlignmentPoint(drawingPoint(planned.alignmentPoint));
        }
        return styled(text, planned.style);
    }

    static Entity *styled(Entity *entity, const PlanStyle &style)
    {
        applyStyle(*entity, style);
        return entity;
    }
};

} // namespace

std::vector<Entity *> drawPlan(DrawingSpace &space, const DrawingPlan &plan)
{
    std::vector<Entity *> added;
    added.reserve(plan.size());
    // If an add throws, the caller gets none of the pointers collected so far.
    for (const PlanEntity &entity : plan)
        added.push_back(std::visit(Adder{space}, entity));
    return added;
}

} // namespace terravol
