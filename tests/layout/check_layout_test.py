#!/usr/bin/env python3
"""The layout check refuses each kind of fault planted in a small tree, and passes what the rules allow."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layout  # noqa: E402

# Each case: the files of a tree, and the faults (path, line, kind) the check must find in it, no more.
CASES = {
    'an upward include': (
        {'src/data/Rows.cpp': '#include "data/Rows.h"\n#include "ui/TerravolMain.h"\n'},
        [('src/data/Rows.cpp', 2, 'upward')]),
    'a sideways include between subsystems, in either spelling': (
        {'src/sections/frmPoint.cpp': '#include "database/frmDatabase.h"\n#include <quantities/frmHdmDwg.h>\n'},
        [('src/sections/frmPoint.cpp', 1, 'sideways'), ('src/sections/frmPoint.cpp', 2, 'sideways')]),
    'an include through a relative path': (
        {'src/ui/Links.cpp': '#include "../shell/Main.h"\n#include "Links.h"\n'},
        [('src/ui/Links.cpp', 1, 'upward')]),
    'downward and own-folder includes, an include in a comment': (
        {'src/quantities/frmHdmExcel.cpp':
            '#include "quantities/QuantityTableRun.h"\n#include "ui/DataGrid.h"\n#include "data/LongRun.h"\n'
            '#include "platform/db/Database.h"\n#include "core/StationName.h"\n#include <QString>\n'
            '// #include "shell/Main.h"\n',
         'src/platform/drawing/DrawingWindow.cpp': '#include "platform/messages/MessageService.h"\n'},
        []),
    'a file or an include outside the layer folders': (
        {'src/extra/Helper.cpp': '', 'src/main.cpp': '',
         'src/ui/Messages.cpp': '#include <QString>\n#include "support/ScriptedMessages.h"\n'},
        [('src/extra/Helper.cpp', 1, 'unplaced'), ('src/main.cpp', 1, 'unplaced'),
         ('src/ui/Messages.cpp', 2, 'unplaced')]),
    'SQL text in a window, whole or split over joined literals, in upper or lower case': (
        {'src/quantities/frmAreaCalc.cpp':
            'auto a = QStringLiteral("SELECT STATION_ID FROM DBSTATION");\n'
            'auto b = "select name "\n    "from dbstation";\n'
            'auto c = R"sql(DELETE FROM DBHDM_AREA)sql";\n'
            'auto d = R"(a " quote)"; auto e = QStringLiteral("UPDATE DBSTATION SET STATION = ?");\n'},
        [('src/quantities/frmAreaCalc.cpp', 1, 'sql'), ('src/quantities/frmAreaCalc.cpp', 2, 'sql'),
         ('src/quantities/frmAreaCalc.cpp', 4, 'sql'), ('src/quantities/frmAreaCalc.cpp', 5, 'sql')]),
    'SQL text in a tool, and after quotes that are no strings': (
        {'tools/terravol_setup.cpp':
            "char q = '\"'; int n = 1'000; auto s = QStringLiteral(\"DROP TABLE DBSTATION\"); // \"\n"},
        [('tools/terravol_setup.cpp', 1, 'sql')]),
    'SQL text where it belongs, statement words in comments and in plain words': (
        {'src/data/StationsAndBreaks.cpp': 'auto s = QStringLiteral("INSERT INTO DBSTATION (STATION) VALUES (?)");\n',
         'src/platform/db/Database.cpp': 'auto s = QStringLiteral("CREATE TABLE T (A INTEGER)");\n',
         'src/sections/frmPoint.cpp':
            '// SELECT the line, then DELETE its points\n'
            'auto i = item("Insert", "插入"), d = item("Delete", "删除");\n'
            'auto u = tr("Update the settings");\n'},
        []),
    'an invented capitalised function in a header of the core, beside the system\'s own names': (
        {'tests/layout/system_names.txt': '# the system\'s routines\nStaNameToMeter\nRecord_Sgx\n',
         'src/core/StationName.h':
            'struct Crossing {\n    explicit Crossing(double x);\n    static Crossing *FromText(const char *t);\n};\n'
            'double StaNameToMeter(std::string &name);\nstd::vector<Crossing> FindCrossings(const Line &a,\n'
            '                                      const Line &b);\nstd::string PlainText(double value);\n'
            'double leadingNumber(std::string_view text); // PlainText(x) is no declaration\n'
            'inline double twice(double x) { return Scale(x) * Factor(2); }\n',
         'src/core/TrapezoidLines.h': 'const HdmPointRows &Record_Sgx(const Boxes &boxes);\n',
         'src/core/Helper.cpp': 'double Internal(double x) { return x; }\n',
         'src/ui/Links.h': 'void DrawHdmLine(const Line &line);\n'},
        [('src/core/StationName.h', 3, 'name'), ('src/core/StationName.h', 6, 'name'),
         ('src/core/StationName.h', 8, 'name')]),
    'Qt\'s Gui in the data layer: linked, or a header of it included': (
        {'src/data/CMakeLists.txt': '# links no Qt6::Gui\nterravol_library(terravol_data)\n'
                                    'target_link_libraries(terravol_data PUBLIC terravol_core Qt6::Core\n  Qt6::Gui)\n',
         'src/data/LongRun.cpp': '#include <QCursor>\n#include <QtGui/QGuiApplication>\n#include <QElapsedTimer>\n',
         'src/ui/MessageReporter.cpp': '#include <QGuiApplication>\n'},
        [('src/data/CMakeLists.txt', 4, 'gui'), ('src/data/LongRun.cpp', 1, 'gui'),
         ('src/data/LongRun.cpp', 2, 'gui')]),
}


class LayoutCheckTest(unittest.TestCase):
    def test_each_planted_fault_is_found_and_nothing_else(self):
        for name, (files, expected) in CASES.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for path, text in files.items():
                    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                    with open(os.path.join(root, path), 'w', encoding='utf-8') as file:
                        file.write(text)
                found = [(f.path, f.line, f.kind) for f in check_layout.check(root)]
                self.assertEqual(sorted(found), sorted(expected))

    def test_a_fault_fails_the_command(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, 'src', 'core'))
            with open(os.path.join(root, 'src', 'core', 'Area.cpp'), 'w', encoding='utf-8') as file:
                file.write('#include "data/GridModel.h"\n')
            self.assertEqual(check_layout.main(['check_layout.py', root]), 1)


if __name__ == '__main__':
    unittest.main()
