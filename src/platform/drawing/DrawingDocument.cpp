/*
 * Keeps a drawing in memory and changes it through direct calls or typed command texts, answering
 * what it refuses with a DrawingError. Adding or erasing entities goes through notifyChanged,
 * which counts an edit, while a new scale or text style goes straight to signalChange, which does
 * not. signalChange emits at once or, inside a batch, sets a flag that the outermost DrawingBatch
 * turns into one signal when it is destroyed. Loading a line type signals nothing. Text styles are
 * looked up by name but referred to by their place in the list, which grows and never shrinks.
 */
#include "platform/drawing/DrawingDocument.h"

#include <QStringList>

#include <algorithm>

namespace terravol {

namespace {

const QString kLinetypeFile = QStringLiteral("acad.lin");

// The line types the program asks for by name; their patterns are the usual drafting ones.
const std::vector<Linetype> &linetypeLibrary()
{
    // Static, so the pointer that Load takes into it stays good after the lookup returns.
    static const std::vector<Linetype> library{
        {QStringLiteral("CENTER"), QStringLiteral("Center ____ _ ____ _ ____ _ ____"), {1.25, -0.25, 0.25, -0.25}},
        {QStringLiteral("HIDDEN"), QStringLiteral("Hidden __ __ __ __ __ __ __ __"), {0.25, -0.125}},
    };
    return library;
}

// Names of line types and text styles match whatever their case, as in the CAD application.
template<class Named> Named *findByName(std::vector<Named> &entries, const QString &name)
{
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const Named &entry) { return entry.name.compare(name, Qt::CaseInsensitive) == 0; });
    return found == entries.end() ? nullptr : &*found;
}

template<class Named> const Named *findByName(const std::vector<Named> &entries, const QString &name)
{
    // The cast selects the overload above instead of calling this one again; the search changes
    // nothing, and the result is const once more.
    return findByName(const_cast<std::vector<Named> &>(entries), name);
}

bool isCommand(const QStringList &answers, const char *command, qsizetype answerCount)
{
    // The count is compared first, so front() is not reached on an empty list.
    return answers.size() == answerCount && answers.front().compare(QLatin1String(command), Qt::CaseInsensitive) == 0;
}

bool allEmpty(const QStringList &answers, qsizetype from)
{
    return std::all_of(answers.begin() + from, answers.end(), [](const QString &answer) { return answer.isEmpty(); });
}

// Width of a text on one line, for the drawing's extents: full-width characters are about as wide as the
// text is high, the others a little narrower.
double estimatedWidth(const Text &text)
{
    double ems = 0;
    // "中5" at height 2 makes 1.0 + 0.7 = 1.7 ems, a width of 3.4.
    forEachUtf16Unit(text.utf8(), [&](char16_t unit) { ems += unit >= 0x2E80 ? 1.0 : 0.7; });
    return ems * text.height();
}

void include(std::optional<DrawingExtents> &extents, double x, double y)
{
    // The first point makes a box of no size. Starting from a box at the origin would stretch the
    // extents to 0,0.
    if (!extents) {
        extents = DrawingExtents{x, y, x, y};
        return;
    }
    extents->minX = std::min(extents->minX, x);
    extents->minY = std::min(extents->minY, y);
    extents->maxX = std::max(extents->maxX, x);
    extents->maxY = std::max(extents->maxY, y);
}

void include(std::optional<DrawingExtents> &extents, const Text &text)
{
    const double width = estimatedWidth(text);
    // For a width of 4 and a height of 2 at 10,5, a centred text covers 8,4 to 12,6 and a
    // left-aligned one 10,5 to 14,7.
    if (text.alignment() == kAlignmentMiddleCenter) {
        const DrawingPoint centre = text.textAlignmentPoint();
        include(extents, centre.x - width / 2, centre.y - text.height() / 2);
        include(extents, centre.x + width / 2, centre.y + text.height() / 2);
    } else {
        const DrawingPoint corner = text.insertionPoint();
        include(extents, corner.x, corner.y);
        include(extents, corner.x + width, corner.y + text.height());
    }
}

} // namespace

LinetypeTable::LinetypeTable() : m_entries{{QStringLiteral("Continuous"), QStringLiteral("Solid line"), {}}} {}

void LinetypeTable::Load(const QString &name, const QString &fileName)
{
    if (fileName.compare(kLinetypeFile, Qt::CaseInsensitive) != 0)
        throw DrawingError(QStringLiteral("找不到线型文件“%1”").arg(fileName));
    // "Continuous" is in the table from the start, so asking to load it ends here, in whatever
    // case it is written.
    if (find(name))
        throw DrawingError(QStringLiteral("线型“%1”已经加载").arg(name));
    const Linetype *definition = findByName(linetypeLibrary(), name);
    if (!definition)
        throw DrawingError(QStringLiteral("线型“%1”不在 %2 中").arg(name, fileName));
    // Appending keeps the places of earlier entries, which entities refer to, but may move the
    // entries themselves: a pointer from find() holds only until the next Load.
    m_entries.push_back(*definition);
}

const Linetype *LinetypeTable::find(const QString &name) const
{
    return findByName(m_entries, name);
}

template<class T> T *DrawingSpace::add(std::unique_ptr<T> entity)
{
    // Taken before the move empties the unique_ptr. The entity stays at this address while the
    // list grows, so callers may use the pointer until the space is erased or destroyed.
    T *added = entity.get();
    m_entities.push_back(std::move(entity));
    m_document.notifyChanged();
    return added;
}

LwPolyline *DrawingSpace::AddLightWeightPolyline(const std::vector<double> &xyPairs)
{
    // Four numbers are the least, as in 0, 0, 5, 2 for two vertices; an odd count would leave an x
    // without its y.
    if (xyPairs.size() < 4 || xyPairs.size() % 2 != 0)
        throw DrawingError(QStringLiteral("多段线至少需要两个顶点的 x、y 坐标"));
    std::vector<DrawingPoint> vertices;
    vertices.reserve(xyPairs.size() / 2);
    for (size_t i = 0; i < xyPairs.size(); i += 2)
        requireFinite(vertices.emplace_back(DrawingPoint{xyPairs[i], xyPairs[i + 1], 0}));
    return add(std::make_unique<LwPolyline>(m_document, std::move(vertices)));
}

Line *DrawingSpace::AddLine(DrawingPoint startPoint, DrawingPoint endPoint)
{
    requireFinite(startPoint);
    requireFinite(endPoint);
    return add(std::make_unique<Line>(m_document, startPoint, endPoint));
}

Text *DrawingSpace::AddText(const QString &textString, DrawingPoint insertionPoint, double height)
{
    return addUtf8Text(textString.toStdString(), insertionPoint, height);
}

Text *DrawingSpace::addUtf8Text(std::string utf8, DrawingPoint insertionPoint, double height)
{
    if (!isPositiveNumber(height))
        throw DrawingError(QStringLiteral("文字高度 %1 不是正数").arg(height));
    requireFinite(insertionPoint);
    // The text gets the place of the style that is current now; making another style current later
    // does not change it.
    return add(std::make_unique<Text>(m_document, std::move(utf8), insertionPoint, height,
                                      int(m_document.currentTextStyleEntry())));
}

void DrawingSpace::eraseAll()
{
    // This destroys the entities, so pointers handed out by the Add methods end here. The counter
    // rises before the signal because the canvas compares it while handling changed().
    m_entities.clear();
    ++m_erasures;
    m_document.notifyChanged();
}

DrawingDocument::DrawingDocument(QObject *parent) : QObject(parent)
{
    // Ensures that there is a current style, at place 0, before the first text is added.
    defineTextStyle(QStringLiteral("Standard"), QStringLiteral("txt"));
}

void DrawingDocument::SetVariable(const QString &name, double value)
{
    if (name.compare(QLatin1String("LTSCALE"), Qt::CaseInsensitive) != 0)
        throw DrawingError(QStringLiteral("未知的图形变量“%1”").arg(name));
    if (!isPositiveNumber(value))
        throw DrawingError(QStringLiteral("LTSCALE 必须是正数"));
    m_ltscale = value;
    signalChange();
}

void DrawingDocument::SendCommand(const QString &text)
{
    if (!text.endsWith(QChar(13)))
        throw DrawingError(QStringLiteral("命令“%1”没有以回车结束").arg(text));
    // "ltscale\r2\r" splits into "ltscale", "2" and an empty piece after the last return; that
    // piece is no answer and is dropped.
    QStringList answers = text.split(QChar(13));
    answers.removeLast();

    // Eight answers are the command, the name, the font and five empty ones.
    if (isCommand(answers, "-style", 8) && !answers[1].isEmpty() && !answers[2].isEmpty() && allEmpty(answers, 3)) {
        defineTextStyle(answers[1], answers[2]);
    } else if (isCommand(answers, "ltscale", 2)) {
        bool isNumber = false;
        const double scale = answers[1].toDouble(&isNumber);
        if (!isNumber)
            throw DrawingError(QStringLiteral("LTSCALE “%1”不是数值").arg(answers[1]));
        // Goes through SetVariable so that a typed scale meets the same check as one set directly.
        SetVariable(QStringLiteral("LTSCALE"), scale);
    } else if (isCommand(answers, "erase", 3) && answers[1].compare(QLatin1String("All"), Qt::CaseInsensitive) == 0
               && answers[2].isEmpty()) {
        // Erases model space alone; paper space keeps its entities.
        m_modelSpace.eraseAll();
    } else {
        // A raw carriage return would not be visible in the message.
        QString shown = text;
        shown.replace(QChar(13), QLatin1String("\\r"));
        throw DrawingError(QStringLiteral("未知命令“%1”").arg(shown));
    }
}

const TextStyle *DrawingDocument::findTextStyle(const QString &name) const
{
    return findByName(m_textStyles, name);
}

// The text style command changes the font of a style that exists, makes a new one otherwise, and in both
// cases makes it the current style.
void DrawingDocument::defineTextStyle(const QString &name, const QString &font)
{
    TextStyle *style = findByName(m_textStyles, name);
    if (style)
        style->font = font;
    else
        style = &m_textStyles.emplace_back(TextStyle{name, font});
    // Kept as a place, not a pointer, because adding a style may move the list. A redefined style
    // keeps its place, so texts already using it take the new font.
    m_currentTextStyle = std::size_t(style - m_textStyles.data());
    signalChange();
}

void DrawingDocument::notifyChanged()
{
    // Counted at once even inside a batch, where the signal waits.
    ++m_edits;
    signalChange();
}

void DrawingDocument::signalChange()
{
    if (m_openBatches > 0)
        m_changedInBatch = true;
    else
        emit changed();
}

DrawingBatch::DrawingBatch(DrawingDocument &document) : m_document(document)
{
    ++m_document.m_openBatches;
}

DrawingBatch::~DrawingBatch()
{
    // The decrement stands first so that it happens in either case. An inner batch returns here
    // and leaves the flag for the outermost one.
    if (--m_document.m_openBatches > 0 || !m_document.m_changedInBatch)
        return;
    // Cleared before the signal, or a slot that opens and closes a batch of its own would find the
    // old flag and signal again.
    m_document.m_changedInBatch = false;
    emit m_document.changed();
}

std::optional<DrawingExtents> DrawingDocument::extents() const
{
    // Worked out anew from model space at each call, so the cost grows with the number of entities
    // and vertices.
    std::optional<DrawingExtents> extents;
    for (const auto &entity : m_modelSpace.entities()) {
        switch (entity->kind()) {
        case Entity::Kind::LwPolyline:
            for (const DrawingPoint &vertex : static_cast<const LwPolyline &>(*entity).vertices())
                include(extents, vertex.x, vertex.y);
            break;
        case Entity::Kind::Line: {
            const auto &line = static_cast<const Line &>(*entity);
            include(extents, line.startPoint().x, line.startPoint().y);
            include(extents, line.endPoint().x, line.endPoint().y);
            break;
        }
        case Entity::Kind::Text: include(extents, static_cast<const Text &>(*entity)); break;
        }
    }
    return extents;
}

} // namespace terravol
