#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "core/FillCutArea.h"
#include "core/PointHeights.h"
#include "data/GridModel.h"
#include "data/LinesAndPoints.h"
#include "platform/db/Database.h"
#include "ui/ProgramWindow.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace terravol {

class DataGrid;

// The point window: the engineer chooses a station of the current project and one of its lines, and types
// the line's points, each an offset with an elevation or with a height difference from the centre elevation,
// mostly from the keyboard; a preview draws the line over the station's ground line. Reaching a station
// without a line of the chosen type stores that line with its centre point.
//
// What was typed is stored before the window shows another line, changes its entry mode or closes, and the
// lists always name the line the grid shows: every command acts on the line the lists name. Changes of
// several points are one transaction each; a failure leaves the line as it was and says so.
class frmPoint : public OnceWindow<frmPoint>
{
    Q_OBJECT

public:
    frmPoint();
    ~frmPoint() override;

    // The line list refilled with the line types of the current station: LineName is chosen when the
    // station has it, else the first entry; the grid then shows the chosen line.
    void QueryLineType(const QString &LineName);
    // The key of the line of that type at that station of the current project; 0 when the station has no
    // such line, -1 when the project has no station of that name (after saying so) or no line type has that
    // name; none when a lookup failed (after saying so).
    std::optional<qint64> intLineID(const QString &StationName, const QString &LineName);
    // The grid's columns for the entry mode: the offset, and the elevation or the height difference.
    void SetGrid();
    // The centre elevation of the shown line: the elevation of its first Centre point at offset 0.
    std::optional<double> GetCenStaElavation() const;
    // The station list refilled with the project's stations by chainage; the station whose line is shown
    // stays chosen while the project still has it, else the first station is shown as stored. A refill
    // writes nothing.
    void RefillStationList();
    // Numbers the shown line's points 0, 1, 2 ... in their order.
    void UpdateOrderId();
    // Asks, then deletes every point of the current line; the line itself stays.
    void DelAll_HdmPoint();
    // The points of a station's line of the named type, as the preview reads them; none when a read failed,
    // which is told.
    std::optional<HdmxPoints> proGetHdmx(const QString &strStaName, const QString &strLineCode);

    QComboBox *cbProject_name;
    QComboBox *cbStation_name;
    QToolButton *cmdStation;
    QComboBox *cbLine_name;
    QToolButton *cmdLineType;
    QLineEdit *dtpLine;
    QLineEdit *txtCenStation;
    QPushButton *cmdPreView;
    QPushButton *cmdAddRecord;
    QPushButton *cmdDelRecord;
    QPushButton *cmdQuit;
    DataGrid *DataGrid1;
    QGroupBox *fraDataFormat;
    QRadioButton *opElevation;
    QRadioButton *opDelta;
    // Counts while cmdDelRecord is held; the third tick asks to delete the whole line.
    QTimer *Timer1;
    QMenu *PMPoint;
    QAction *Insert;
    QAction *Delete;
    QAction *Previous;
    QAction *Lower;
    QAction *DelAllPoint;

protected:
    void load() override;
    void onUnload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where a line is found: its key (0 or -1 as intLineID answers), its station's key and, when stored, its
    // row.
    struct FoundLine
    {
        qint64 id = 0;
        qint64 stationId = 0;
        std::optional<LineRow> row;
    };

    void buildControls();
    void connectControls();

    // Selections
    void cbStation_name_Click();
    void cbLine_name_Click();
    void chooseStation(int index);
    void chooseLine(int index);
    void showFoundLine(const std::optional<FoundLine> &line);
    // The key of the current project's first station of that name, 0 when it has none; none when the lookup
    // failed (after saying so).
    std::optional<qint64> stationIdNamed(const QString &name);
    std::optional<FoundLine> findLine(const QString &stationName, const QString &lineName);
    std::optional<FoundLine> findLineAt(qint64 stationId, const QString &lineName);
    // Fills the line list with the station's line types and chooses LineName in it: false when the station
    // has no such line type (nothing is chosen then), none when the lookup failed.
    std::optional<bool> fillLineList(qint64 stationId, const QString &LineName);
    void fillStationList();
    void showStationAsStored(const QString &lineType);
    void showLine(qint64 lineId);
    // The line the lists name is the one the grid shows.
    bool listsNameShownLine() const;
    // Whether another copy deleted the shown station or line: told, and the window then shows what is stored.
    bool shownLineGone();
    // A row of the grid another copy changed or deleted, told as what went with it.
    void staleRowRefused(StaleRow what);
    void followPointCount();
    QString currentStation() const;
    QString currentLineType() const;

    // Point commands
    void appendPoint(bool byEnter);
    void deletePoint();
    void insertPoint();
    void movePoint(int step);
    void preview();
    void finish();

    // Heights
    EntryMode entryMode() const;
    void entryModeChosen(EntryMode mode);
    void centreElevationEntered();
    void gridLeft();
    void leaveShownLine();
    void deriveShownHeights();
    bool deriveShownLine(const std::function<HeightPass(std::vector<EnteredPoint> &)> &pass);
    std::optional<double> centreBoxNumber();
    // The box shows the shown line's centre elevation as the grid holds it, stored; answers it.
    std::optional<double> showStoredCentreElevation();
    bool centreElevationMissing();

    // The grid
    QList<PointRow> shownPoints() const;
    void showPointsAgain(int row);
    bool isGridOrEditor(const QObject *object) const;
    bool gridKey(QKeyEvent *event);
    bool listKey(QComboBox *list, QKeyEvent *event);
    void stepStation(int step);
    void stepLine(int step);
    void enterGridFromList();
    void popUpMenu(const QPoint &at);
    void unreadableNumber();

    // Hold to delete all
    void deleteButtonPressed();
    void deleteButtonReleased();
    void Timer1_Timer();

    Database m_db;
    GridModel m_points{m_db}; // after m_db, so it goes first
    qint64 m_shownLineId = 0;
    QString m_shownStation;
    QString m_shownLineType;
    qint64 m_shownStationId = 0;
    int intDelAllTicks = 0;
    bool m_deleteAllAsked = false;
    // A point was written or added since its line's heights were last derived.
    bool m_heightsStale = false;
    // An operation of the window runs: a focus change it causes (a message box) starts nothing else.
    bool m_busy = false;
    bool m_refusingNumber = false;
    QMetaObject::Connection m_focusWatch;
};

} // namespace terravol
