"""Prints what a spreadsheet reader finds in a workbook, as JSON: sheets, cell values, formats, merged ranges,
column widths, row heights, page breaks and print set-up. Texts are read as spreadsheet programs read them."""
import json
import re
import sys
import zipfile

import openpyxl
import openpyxl.reader.excel
from openpyxl.cell.text import Text
from openpyxl.utils import get_column_letter
from openpyxl.xml.functions import iterparse


# LibreOffice takes one to three hex digits too ("_x3_"), so the test reads as the most lenient of them does.
ESCAPED_CHARACTER = re.compile('_x([0-9A-Fa-f]{1,4})_')


def read_string_table(source):
    """The shared texts as spreadsheet programs read them: every _xHHHH_ is the character it names (openpyxl
    itself reads only the escaped underscore, and that with whatever follows it)."""
    tag = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}si'
    texts = []
    for _, node in iterparse(source):
        if node.tag == tag:
            content = Text.from_tree(node).content
            texts.append(ESCAPED_CHARACTER.sub(lambda m: chr(int(m.group(1), 16)), content) if content else content)
            node.clear()
    return texts


openpyxl.reader.excel.read_string_table = read_string_table


def style_of(cell):
    return [cell.number_format, bool(cell.font.b), cell.font.sz, cell.font.name, cell.border.top.style,
            cell.border.bottom.style, cell.alignment.horizontal, bool(cell.alignment.wrap_text)]


def sheet_of(ws):
    return {
        'cells': {c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None},
        'styles': {c.coordinate: style_of(c) for row in ws.iter_rows() for c in row if c.has_style},
        'merges': sorted(str(r) for r in ws.merged_cells.ranges),
        'widths': {get_column_letter(i): d.width for d in ws.column_dimensions.values() if d.customWidth
                   for i in range(d.min, d.max + 1)},
        'heights': {str(r): d.height for r, d in ws.row_dimensions.items() if d.height is not None},
        'breaks': [b.id for b in ws.row_breaks.brk],
        'print': [ws.page_setup.paperSize, ws.page_setup.orientation, ws.page_margins.left, ws.oddFooter.center.text],
    }


path = sys.argv[1]
with zipfile.ZipFile(path) as archive:
    types = archive.read('[Content_Types].xml').decode()
    parts = {name: archive.read(name).decode('utf-8', 'replace') for name in archive.namelist()
             if name.startswith('customXml/')}
book = openpyxl.load_workbook(path)
print(json.dumps({
    'sheets': book.sheetnames,
    'active': book.active.title,
    'hidden': [ws.title for ws in book.worksheets if ws.sheet_state != 'visible'],
    'isWorkbook': 'spreadsheetml.sheet.main+xml' in types and 'template.main' not in types,
    'extraParts': parts,
    'data': {ws.title: sheet_of(ws) for ws in book.worksheets},
}, ensure_ascii=False))
