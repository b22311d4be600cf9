#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/drawing/DrawingEntities.h"

namespace terravol {

// A call the drawing refuses: an unknown command text, a line type that cannot be loaded, a property
// value it cannot show. Callers that go on past a failed drawing step catch it. The drawing's own words
// follow a phrase that the user reads.
class DrawingError : public std::runtime_error
{
public:
    explicit DrawingError(const QString &what) : std::runtime_error(("绘图出错: " + what).toStdString()) {}
};

// A dash pattern in drawing units: dashes positive, gaps negative, scaled by LTSCALE and the entity's
// line-type scale when shown.
struct Linetype
{
    QString name;
    QString description;
    std::vector<double> pattern;
};

// The line types of a drawing: "Continuous" always, the others once loaded from the line type library.
class LinetypeTable
{
public:
    LinetypeTable();

    // Loads `name` from the library file "acad.lin"; a name the drawing already has, an unknown name or
    // another file is refused.
    void Load(const QString &name, const QString &fileName);
    // Case-insensitive, as the CAD application matches names.
    const Linetype *find(const QString &name) const;
    const std::vector<Linetype> &entries() const { return m_entries; }

private:
    std::vector<Linetype> m_entries;
};

struct TextStyle
{
    QString name;
    QString font;
};

// The paper a drawing's sheets are laid out for: one sheet's size in millimetres and the scale denominator N
// of 1:N, at which a drawing unit (a metre of the sections) is 1000 / N millimetres on paper.
struct DrawingPaper
{
    double width = 0;
    double height = 0;
    double scale = 0;
    bool operator==(const DrawingPaper &) const = default;
};

struct DrawingExtents
{
    double minX;
    double minY;
    double maxX;
    double maxY;
};

// One space of the drawing (model space or paper space): its entities in the order they were added.
class DrawingSpace
{
public:
    explicit DrawingSpace(DrawingDocument &document) : m_document(document) {}

    // An open polyline through the flat list x0, y0, x1, y1, ...
    LwPolyline *AddLightWeightPolyline(const std::vector<double> &xyPairs);
    Line *AddLine(DrawingPoint startPoint, DrawingPoint endPoint);
    // In the document's current text style, aligned left on its base line.
    Text *AddText(const QString &textString, DrawingPoint insertionPoint, double height);
    // The same for a text that is UTF-8 already, as the drawing routines make theirs.
    Text *addUtf8Text(std::string utf8, DrawingPoint insertionPoint, double height);

    const std::vector<std::unique_ptr<Entity>> &entities() const { return m_entities; }
    void eraseAll();
    // Counts the erasures, so that a view can tell entities added after one from those it has seen.
    std::uint64_t erasures() const { return m_erasures; }

private:
    template<class T> T *add(std::unique_ptr<T> entity);

    DrawingDocument &m_document;
    std::vector<std::unique_ptr<Entity>> m_entities;
    std::uint64_t m_erasures = 0;
};

// The drawing that the program's cross-sections are drawn into. Property and method names follow the CAD
// automation model the drawing routines are written against.
class DrawingDocument : public QObject
{
    Q_OBJECT

public:
    explicit DrawingDocument(QObject *parent = nullptr);

    DrawingSpace &ModelSpace() { return m_modelSpace; }
    const DrawingSpace &ModelSpace() const { return m_modelSpace; }
    DrawingSpace &PaperSpace() { return m_paperSpace; }
    const DrawingSpace &PaperSpace() const { return m_paperSpace; }
    LinetypeTable &Linetypes() { return m_linetypes; }
    const LinetypeTable &Linetypes() const { return m_linetypes; }

    // Only "LTSCALE" (a positive number) is a variable of this drawing.
    void SetVariable(const QString &name, double value);
    double ltscale() const { return m_ltscale; }

    // Runs a command line as typed, each carriage return standing for Enter. Understood are the text style
    // command ("-style", name, font, six empty answers), the line-type scale command ("ltscale", a number)
    // and erasing everything ("Erase", "All", an empty answer); any other text is refused.
    void SendCommand(const QString &text);

    const std::vector<TextStyle> &textStyles() const { return m_textStyles; }
    const TextStyle &currentTextStyle() const { return m_textStyles[m_currentTextStyle]; }
    // Its place among textStyles().
    std::size_t currentTextStyleEntry() const { return m_currentTextStyle; }
    const TextStyle *findTextStyle(const QString &name) const;

    // The paper a drawing run laid its sheets out for, which a saved file hands to whatever prints it; none
    // until a run says so.
    void setPaper(std::optional<DrawingPaper> paper) { m_paper = paper; }
    const std::optional<DrawingPaper> &paper() const { return m_paper; }

    // The box around every model-space entity (texts by an estimate of their width); none when empty.
    std::optional<DrawingExtents> extents() const;

    // A change of what is drawn: counted as an edit, then signalled as every change is.
    void notifyChanged();
    // Counts the changes of what is drawn, not of the set-up (LTSCALE, text styles, line types) that every
    // attach repeats, so that a viewer can tell whether the drawing has changed since it was saved.
    std::uint64_t edits() const { return m_edits; }
    // While a DrawingBatch is open the drawing may be half built.
    bool batchOpen() const { return m_openBatches > 0; }

signals:
    void changed();

private:
    // Emits changed(), or, inside a DrawingBatch, once when the batch closes.
    void signalChange();
    void defineTextStyle(const QString &name, const QString &font);

    DrawingSpace m_modelSpace{*this};
    DrawingSpace m_paperSpace{*this};
    LinetypeTable m_linetypes;
    double m_ltscale = 1.0;
    std::vector<TextStyle> m_textStyles;
    std::size_t m_currentTextStyle = 0;
    std::optional<DrawingPaper> m_paper;
    std::uint64_t m_edits = 0;
    int m_openBatches = 0;
    bool m_changedInBatch = false;

    friend class DrawingBatch;
};

// Many changes as one: while a batch is open the document signals no change, and when the outermost batch
// closes it signals once if anything changed. A drawing run opens one around its sheets, so the window
// repaints once per batch instead of once per entity.
class DrawingBatch
{
public:
    explicit DrawingBatch(DrawingDocument &document);
    ~DrawingBatch();
    DrawingBatch(const DrawingBatch &) = delete;
    DrawingBatch &operator=(const DrawingBatch &) = delete;

private:
    DrawingDocument &m_document;
};

} // namespace terravol
