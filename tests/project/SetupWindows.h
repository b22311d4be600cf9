#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPalette>
#include <QStringList>
#include <QWidget>

#include "data/AreasAndClasses.h"
#include "data/ContractsAndProjects.h"
#include "data/CurrentProject.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "support/ProgramWindows.h"
#include "support/RefusedWrites.h"
#include "ui/TerravolMain.h"
#include "ui/WindowLinks.h"

namespace terravol::test {

// The base data, station and line windows on a current project of their own, beside a second project of
// the same contract section. The point windows, built elsewhere, are stood in for by a plain window and
// links that record what is asked of them.
class SetupWindowTest : public ProjectWindowTest
{
protected:
    void seed() override
    {
        addCurrentProject();
        otherProject = *catalog.addProject(contract, "支线");
        TerravolMain &m = terravolMain();
        m.ProjectID = project;
        m.ContractID = contract;
        groundType = (*lines.lineTypeNamed("地面线"))->id;
        designType = (*lines.lineTypeNamed("设计线"))->id;
        WindowLinks links;
        links.loadedPointWindow = [this] { return pointWindowLoaded ? &pointWindow : nullptr; };
        links.refillPointStationList = [this] { linkCalls << "refill stations"; };
        links.queryPointLineType = [this](const QString &name) { linkCalls << "query line type " + name; };
        links.enableTrapezoidWindow = [this] { linkCalls << "enable trapezoid window"; };
        links.unloadTrapezoidWindow = [this] { linkCalls << "unload trapezoid window"; };
        setWindowLinks(links);
        seedProject();
    }
    void TearDown() override
    {
        setWindowLinks({});
        ProjectWindowTest::TearDown();
    }
    virtual void seedProject() {}

    qint64 addStation(const QString &name, double chainage, qint64 inProject = 0)
    {
        return *stations.addStation(inProject ? inProject : project, name, chainage);
    }
    qint64 addLine(qint64 station, qint64 type, const QString &name, QDate date = {2024, 5, 1})
    {
        return *lines.addLine(station, type, name, QDateTime(date, QTime(0, 0)));
    }
    qint64 count(const QString &table)
    {
        return db.query("SELECT COUNT(*) FROM " + table)->first().value(0).toLongLong();
    }
    // A name the window was opened on, in a disabled simple combo box whose text reads as an enabled one's.
    static void expectNameBox(const QComboBox *box, const QString &name)
    {
        EXPECT_EQ(box->currentText(), name) << box->objectName().toStdString();
        EXPECT_TRUE(box->isEditable());
        EXPECT_FALSE(box->isEnabled());
        const QPalette shown = box->lineEdit()->palette();
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::Base})
            EXPECT_EQ(shown.color(QPalette::Disabled, role), shown.color(QPalette::Active, role));
    }
    static void activate(QWidget &window)
    {
        window.show();
        QApplication::setActiveWindow(&window);
    }

    ContractsAndProjects catalog{db};
    StationsAndBreaks stations{db};
    LinesAndPoints lines{db};
    AreasAndClasses areas{db};
    qint64 otherProject = 0, groundType = 0, designType = 0;
    QWidget pointWindow;
    bool pointWindowLoaded = false;
    QStringList linkCalls;
};

} // namespace terravol::test
