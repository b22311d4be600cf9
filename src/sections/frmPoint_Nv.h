#pragma once

#include <array>
#include <optional>

#include "core/HdmPoint.h"
#include "core/TrapezoidLines.h"
#include "data/GridModel.h"
#include "data/StationsAndBreaks.h"
#include "platform/db/Database.h"
#include "ui/ProgramWindow.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace terravol {

class DataGrid;

// Trapezoid-mode entry of a station's cross-section lines: the ground and design lines come from six
// figures (ground and design elevation, roadbed half-widths, fill slopes), and each construction line from
// the previous period's line raised to this period's fill elevation. The user chooses a station and one of
// its lines; the save button regenerates what the chosen line stands for, the grid shows its stored points
// and the preview draws it over the ground line.
class frmPoint_Nv : public OnceWindow<frmPoint_Nv>
{
    Q_OBJECT

public:
    frmPoint_Nv();

    // A station chosen in the station list: its line types are listed keeping the line type shown, and the
    // line of that type is shown.
    void cbStation_name_Click();
    // A line chosen in the line list: its date and points are shown, and the boxes switch between the six
    // figures (ground and design line) and the period group (construction line).
    void cbLine_name_Click();
    // Lists the line types present at the station shown and shows lineTypeName, listed or not.
    void QueryLineType(const QString &lineTypeName);
    // LINE_ID of the station's line of that type; 0 when the station has none, -1 (after saying so) when the
    // station or the line type is not found. A missing line type opens the line window and disables this
    // window until that closes.
    qint64 intLineID(const QString &stationName, const QString &lineTypeName);
    void Command1_Click();
    void PreView_Click();

    QLineEdit *cbProject_name;
    QComboBox *cbStation_name;
    QComboBox *cbLine_name;
    QLineEdit *dtpLine;
    QPushButton *PreView;
    QPushButton *Command1;
    QPushButton *Complish;
    QGroupBox *DmxDataInput_Nv;
    QLineEdit *txtCenStation;
    QLineEdit *SgxCen_Nv;
    QLineEdit *LeftLjWide;
    QLineEdit *LeftHigh;
    QLineEdit *RightLjWide;
    QLineEdit *RightHigh;
    QLabel *Label14;
    QLineEdit *SqTf_Gc;
    QLabel *Label13;
    QLineEdit *Bq_TfGc;
    DataGrid *DataGrid1;

protected:
    void load() override;
    void onUnload() override;

private:
    // The reference line's points of types 1 to 5, as far as the last loader got along the line.
    struct ReferencePoints
    {
        std::array<std::optional<double>, 6> x;
        std::array<std::optional<double>, 6> y;
    };

    QWidget *buildLineFrame();
    QWidget *buildButtonFrame();
    QGroupBox *buildBasicDataFrame();
    void fillStationList();
    // As intLineID answers, and none when a read failed (after saying so).
    std::optional<qint64> lineIdOrNone(const QString &stationName, const QString &lineTypeName);
    // Whether another copy deleted or renamed the chosen station: told, and the stations are shown as stored.
    bool chosenStationGone();
    void setConstructionMode(bool construction);
    void showLinePoints(qint64 lineId);
    void followPoints();

    void LoadDmx();
    void LoadSjx();
    void LoadDmx_PointId12345();
    void LoadOldSgx_PointId12345();
    void loadReferencePoints(qint64 lineId);
    QString LoadBq_Sgx_Gd();
    // The station the list names, if the project still has it.
    std::optional<StationRow> chosenStation();
    qint64 Dmx_Id();
    qint64 oldSgxLine_Id();
    HdmPointRows designLinePoints();
    HdmPointRows pointsOf(qint64 lineId);

    // Each regenerates its lines from the boxes and stores them; false when it refused or failed, after
    // saying why.
    bool Record_Dmx_Sjx();
    bool Record_Sgx();
    // What a generator gives, or none after saying that the stored lines it read are damaged.
    template<class Generate> auto generated(Generate generate) -> std::optional<decltype(generate())>;
    bool storeLines(const QList<std::pair<qint64, HdmPointRows>> &lines);
    void showRefusal(const InputRefusal &refusal);
    void chooseLine(int index);
    TrapezoidBoxTexts boxTexts() const;
    QLineEdit *box(TrapezoidBox which) const;

    Database m_db;
    GridModel m_points{m_db}; // after m_db, so it goes first
    ReferencePoints m_reference;
};

} // namespace terravol
