#pragma once

#include <QCursor>
#include <memory>
#include <optional>

#include "data/AreasAndClasses.h"
#include "data/StationRange.h"
#include "platform/db/Database.h"
#include "ui/ProgramWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace terravol {

struct StationRow;

// The earthwork calculation window: for the stations of a chainage range it computes the fill and the cut
// between a previous and a current line, stores them as the area record of the line pair, and splits them by
// the ticked soil/rock classes with their percentages into sub-areas. It is the one writer of the area
// records and the sub-areas, which every quantity table reads.
class frmAreaCalc : public OnceWindow<frmAreaCalc>
{
    Q_OBJECT

public:
    // Stations are committed a batch at a time, each under a savepoint of its own inside its batch: a station
    // that fails leaves nothing and the others stay, while the database commits (and the server waits for its
    // disk) once a batch rather than once a station. The server keeps the savepoints of a transaction in a cache
    // of 64 and slows every snapshot once a transaction holds more, so a batch stays below that.
    static constexpr int StationsPerCommit = 50;

    // What a station's area record came to.
    enum class StationResult { Nothing = 0, Written = 1, LineDataMissing = -1 };

    // A ticked class of the list as a run takes it.
    struct AreaTypeRatio
    {
        QString name;
        FillOrCut fillCut = FillOrCut::Fill;
        qint64 areaTypeId = 0;
        double percentage = 0;
    };

    frmAreaCalc();
    ~frmAreaCalc() override;

    // Fills both line lists with every line type and shows the first.
    void QueryLineType();
    // Opens the percentage editor over the percentage of the list's chosen row.
    void ShowTextBox();

    // The run and its steps. The run reads the whole range once (stations, lines, points, area records and
    // sub-areas) and stores each station whole or not at all; the steps work on what it read, so they are
    // called during a run only.
    void Command1_Click();
    // The chainage of the named station and its line of the named type (-1 when the station has none);
    // false, after saying so, when the project has no station of that name with a chainage.
    bool QueryLineID(const QString &stationName, const QString &lineTypeName, double &chainage, qint64 &lineId);
    // Computes and stores the area record of a station's line pair, asking before it overwrites one.
    // Throws GeometryError when the areas cannot be computed.
    DbError WAreaToDB(qint64 currentLineId, qint64 previousLineId, double &fill, double &cut, qint64 &areaId,
                      StationResult &result);
    // Stores the sub-areas of an area record, asking before it zeroes or overwrites stored ones.
    DbError MCalcSubArea(qint64 areaId, double fill, double cut);
    // The kind and the key of the area type of that name; false, after saying so, when there is none.
    bool SubAreaType(const QString &name, FillOrCut &fillCut, qint64 &areaTypeId);
    void ShowMessage(const QString &stage, const QString &stationAndLine);

    QLabel *Label1;
    QComboBox *cbStaStart;
    QLabel *Label2;
    QComboBox *cbStaEnd;
    QLabel *Label3;
    QComboBox *cbPreLine_name;
    QLabel *Label4;
    QComboBox *cbCurLine_name;
    QTreeWidget *lvArea_Ratio;
    QLineEdit *txtRatio;
    QPushButton *Command1;
    QPushButton *Command3;
    QStatusBar *CalcStatusBar;
    QLabel *StatusPanel1;
    QLabel *StatusPanel2;

    // Set by a Yes to the overwrite questions, cleared when a run starts: area records, sub-areas, zeroing.
    bool UpdateAllArea = false;
    bool UpdateSubArea = false;
    bool UpdateZero = false;

protected:
    void load() override;
    void onUnload() override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct RunData;

    void applyButtonRule();
    void stationChosen(QComboBox *box, int &position);
    void lineChosen(QComboBox *box, int &position);
    void txtRatio_LostFocus();
    // A combo's text: its chosen entry, or its design text while none is chosen.
    static QString comboText(const QComboBox *box);

    bool readRange(const StationRange &range);
    QList<AreaTypeRatio> collectAreaTypeRatios();
    bool percentagesAccepted(const QList<AreaTypeRatio> &entries);
    DbError calcStation(const StationRow &station);
    void failedRun();
    void storingFailed(const QString &stations);

    Database m_db;
    int m_editedRow = -1;
    std::unique_ptr<RunData> m_run;
    // The pointer the window shows from its first failed run on.
    std::optional<QCursor> m_failurePointer;
};

} // namespace terravol
