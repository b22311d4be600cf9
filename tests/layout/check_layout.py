#!/usr/bin/env python3
"""The layout rules of the sources.

    check_layout.py ROOT

Includes run downwards only: a file of src/ may include its own folder and the layers below it, never a
layer above it nor another folder of its own layer (the four subsystem folders reach each other through the
links of src/ui). The build hides the headers of a library that is not linked; this check also sees what
the build cannot: an include by a relative path, a file outside the layer folders, and SQL text, which stays
in the data layer: no string in src/ or tools/ outside src/data and src/platform/db holds a statement. The data
layer shows nothing: its CMakeLists links neither Qt's Gui nor its Widgets, and none of its files includes a
header of theirs (the hourglass and the repaints of a run are a window's, in src/ui).
Names: a function that a header of src/core declares with a capital first letter carries one of the system's
own routine names, so it is listed in tests/layout/system_names.txt; every new name is camelCase.
Every fault is printed as FILE:LINE: what; the exit status is 1 when there is one.
"""

import bisect
import os
import re
import sys
from dataclasses import dataclass

# The layer of each folder of src/, lowest first. The platform folders are one layer and include each other
# as their libraries allow.
LAYER_OF_FOLDER = {
    'core': 0,
    'platform': 1,
    'data': 2,
    'ui': 3,
    'database': 4, 'project': 4, 'sections': 4, 'quantities': 4,
    'shell': 5,
    'app': 6,
}
SQL_FOLDERS = ('src/data', 'src/platform/db')
CHECKED_FOLDERS = ('src', 'tools')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc')
NAMED_FOLDER = 'src/core'
SYSTEM_NAMES = 'tests/layout/system_names.txt'
SHOWS_NOTHING = 'src/data'

GUI_LINK = re.compile(r'\bQt[56]?::(Gui|Widgets)\b|\bQt[56]?(Gui|Widgets)\b')
# The headers of Qt's Gui a data file could reach for; any header through the QtGui/ or QtWidgets/ path too.
GUI_HEADERS = frozenset((
    'QGuiApplication QCursor QColor QFont QFontMetrics QImage QPixmap QIcon QPainter QPainterPath QPen QBrush '
    'QTransform QPolygon QPolygonF QRegion QScreen QWindow QClipboard QKeySequence QValidator QIntValidator '
    'QDoubleValidator QRegularExpressionValidator QStandardItemModel QStandardItem QTextDocument QTextCursor '
    'QDesktopServices QApplication QWidget').split())

SQL_KEYWORD = re.compile(r'\b(SELECT|INSERT|UPDATE|DELETE|CREATE|DROP)\b')
SQL_STATEMENT = re.compile(
    r'\b(select\b.*\bfrom|insert\s+into|update\s+\w+\s+set|delete\s+from'
    r'|(create|drop)\s+(table|index|unique|view|database|schema|role|trigger|sequence))\b',
    re.IGNORECASE | re.DOTALL)
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.MULTILINE)
# A function declared: a type (a word or a closing template bracket, a pointer or reference mark glued to
# either side) and then a capitalised name and its parameter list. A constructor is told by its class name.
FUNCTION_DECLARATION = re.compile(r'(?:\b(\w+)|>)(?:\s+[*&]{0,2}|[*&]{1,2}\s+)([A-Z]\w*)\s*\(')
NOT_A_TYPE = {'return', 'new', 'delete', 'case', 'throw', 'else', 'co_return', 'goto', 'using', 'typename',
              'sizeof', 'operator'}
TYPE_NAME = re.compile(r'\b(?:class|struct|union|enum(?:\s+class)?)\s+(\w+)')
RAW_STRING_START = re.compile(r'(?:u8|u|U|L)?R"([^()\\ ]{0,16})\(')
CHAR_PREFIXES = ('u8', 'u', 'U', 'L')


@dataclass(frozen=True)
class Fault:
    path: str  # relative to the root, with forward slashes
    line: int
    kind: str  # 'upward', 'sideways', 'unplaced', 'sql', 'name' or 'gui'
    text: str

    def __str__(self):
        return f'{self.path}:{self.line}: {self.text}'


@dataclass
class Literal:
    start: int
    end: int
    text: str


def split_code(source):
    """The source with every comment blanked out (line breaks kept), and its string literals, adjacent ones
    joined as the compiler joins them."""
    code = []
    literals = []
    i, n = 0, len(source)

    def blank(text):
        return re.sub(r'[^\n]', ' ', text)

    while i < n:
        c = source[i]
        if source.startswith('//', i):
            end = source.find('\n', i)
            end = n if end < 0 else end
            code.append(blank(source[i:end]))
            i = end
        elif source.startswith('/*', i):
            end = source.find('*/', i + 2)
            end = n if end < 0 else end + 2
            code.append(blank(source[i:end]))
            i = end
        elif (raw := RAW_STRING_START.match(source, i)) and not _inside_word(source, i):
            close = ')' + raw.group(1) + '"'
            end = source.find(close, raw.end())
            end = n if end < 0 else end + len(close)
            literals.append(Literal(i, end, source[raw.end():end - len(close)]))
            code.append(source[i:end])
            i = end
        elif c == '"':
            end = _quoted_end(source, i)
            literals.append(Literal(i, end, _unescaped(source[i + 1:end - 1])))
            code.append(source[i:end])
            i = end
        elif c == "'" and _starts_character(source, i):
            end = _quoted_end(source, i)
            code.append(source[i:end])
            i = end
        else:
            code.append(c)
            i += 1
    code = ''.join(code)
    return code, _joined(code, literals)


def _inside_word(source, i):
    return i > 0 and (source[i - 1].isalnum() or source[i - 1] == '_')


def _starts_character(source, i):
    # A quote after a digit is a digit separator (1'000); after u8, u, U or L it starts a character.
    if not _inside_word(source, i):
        return True
    word = re.search(r'[A-Za-z0-9_]+$', source[:i]).group(0)
    return word in CHAR_PREFIXES


def _quoted_end(source, i):
    quote = source[i]
    j = i + 1
    while j < len(source) and source[j] != quote and source[j] != '\n':
        j += 2 if source[j] == '\\' else 1
    return min(j + 1, len(source))


def _unescaped(text):
    return re.sub(r'\\[ntrvf]', ' ', text)


def _joined(code, literals):
    joined = []
    for literal in literals:
        if joined and not code[joined[-1].end:literal.start].strip():
            joined[-1] = Literal(joined[-1].start, literal.end, joined[-1].text + literal.text)
        else:
            joined.append(literal)
    return joined


def line_starts(code):
    return [0] + [m.end() for m in re.finditer('\n', code)]


def line_of(starts, offset):
    return bisect.bisect_right(starts, offset)


def include_faults(path, folder, code, starts):
    faults = []
    for match in INCLUDE.finditer(code):
        bracket, target = match.groups()
        line = line_of(starts, match.start())
        if '/' not in target or target.startswith('.'):
            resolved = os.path.normpath(os.path.join(os.path.dirname(path), target)).split(os.sep)
            if resolved[0] != 'src' or len(resolved) < 3:
                faults.append(Fault(path, line, 'unplaced', f'"{target}" lies outside the folders of src'))
                continue
            to = resolved[1]
        else:
            to = target.split('/')[0]
        if to not in LAYER_OF_FOLDER:
            if bracket == '"':
                faults.append(Fault(path, line, 'unplaced', f'"{target}" names no folder of src'))
            continue
        if to == folder:
            continue
        if LAYER_OF_FOLDER[to] > LAYER_OF_FOLDER[folder]:
            faults.append(Fault(path, line, 'upward',
                                f'upward include: {folder} includes "{target}", from {to} above it'))
        elif LAYER_OF_FOLDER[to] == LAYER_OF_FOLDER[folder]:
            faults.append(Fault(path, line, 'sideways',
                                f'sideways include: {folder} includes "{target}"; reach {to} through src/ui links'))
    return faults


def sql_faults(path, literals, starts):
    faults = []
    for literal in literals:
        line = line_of(starts, literal.start)
        if SQL_KEYWORD.search(literal.text) or SQL_STATEMENT.search(literal.text):
            shown = ' '.join(literal.text.split())[:60]
            faults.append(Fault(path, line, 'sql',
                                f'SQL text outside src/data and src/platform/db: "{shown}"'))
    return faults


def name_faults(path, code, starts, system_names):
    faults = []
    types = set(TYPE_NAME.findall(code))
    for match in FUNCTION_DECLARATION.finditer(code):
        name = match.group(2)
        if match.group(1) in NOT_A_TYPE or name in types or name in system_names:
            continue
        faults.append(Fault(path, line_of(starts, match.start(2)), 'name',
                            f'{name}: a new function name is camelCase; a routine of the system keeps its form '
                            f'and is listed in {SYSTEM_NAMES}'))
    return faults


def read_system_names(root):
    try:
        with open(os.path.join(root, SYSTEM_NAMES), encoding='utf-8') as file:
            return {line.strip() for line in file if line.strip() and not line.startswith('#')}
    except FileNotFoundError:
        return set()


def gui_include_faults(path, code, starts):
    faults = []
    for match in INCLUDE.finditer(code):
        target = match.group(2)
        if target.startswith(('QtGui/', 'QtWidgets/')) or target in GUI_HEADERS:
            faults.append(Fault(path, line_of(starts, match.start()), 'gui',
                                f'{SHOWS_NOTHING} includes "{target}" of Qt\'s Gui; it shows nothing'))
    return faults


def gui_link_faults(root):
    path = f'{SHOWS_NOTHING}/CMakeLists.txt'
    if not os.path.exists(os.path.join(root, path)):
        return []
    with open(os.path.join(root, path), encoding='utf-8') as file:
        lines = file.read().split('\n')
    return [Fault(path, number, 'gui', f'{SHOWS_NOTHING} links Qt\'s Gui; it shows nothing')
            for number, line in enumerate(lines, 1) if GUI_LINK.search(line.split('#')[0])]


def source_files(root, folder):
    for directory, subdirectories, files in os.walk(os.path.join(root, folder)):
        subdirectories.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, '/')


def check(root):
    faults = []
    system_names = read_system_names(root)
    for folder in CHECKED_FOLDERS:
        for path in source_files(root, folder):
            with open(os.path.join(root, path), encoding='utf-8') as file:
                code, literals = split_code(file.read())
            starts = line_starts(code)
            parts = path.split('/')
            if parts[0] == 'src':
                if len(parts) < 3 or parts[1] not in LAYER_OF_FOLDER:
                    faults.append(Fault(path, 1, 'unplaced', 'a file outside the layer folders of src'))
                else:
                    faults += include_faults(path, parts[1], code, starts)
            if path.startswith(SHOWS_NOTHING + '/'):
                faults += gui_include_faults(path, code, starts)
            if not path.startswith(tuple(f + '/' for f in SQL_FOLDERS)):
                faults += sql_faults(path, literals, starts)
            if path.startswith(NAMED_FOLDER + '/') and path.endswith(('.h', '.hpp')):
                faults += name_faults(path, code, starts, system_names)
    return faults + gui_link_faults(root)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    print(f'{len(faults)} layout fault(s)' if faults else 'layout: no fault')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
