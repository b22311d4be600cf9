"""Reads a DXF file with ezdxf and prints, as JSON, what a reader finds in it: the audit's findings, the
header values, line types, text styles and every entity of model space and paper space."""
import json
import sys

import ezdxf


def entity_record(entity):
    dxf = entity.dxf
    record = {
        "type": entity.dxftype(),
        "layer": dxf.layer,
        "color": dxf.color,
        "linetype": dxf.linetype,
        "ltscale": dxf.ltscale,
        "lineweight": dxf.lineweight,
        "paperspace": dxf.paperspace,
    }
    if entity.dxftype() == "LWPOLYLINE":
        record["points"] = [list(p) for p in entity.get_points("xy")]
        record["closed"] = entity.closed
    elif entity.dxftype() == "LINE":
        record["start"] = list(dxf.start)
        record["end"] = list(dxf.end)
    elif entity.dxftype() == "TEXT":
        record.update(text=dxf.text, insert=list(dxf.insert), height=dxf.height, style=dxf.style,
                      halign=dxf.halign, valign=dxf.valign,
                      align_point=list(dxf.align_point) if dxf.hasattr("align_point") else None)
    return record


doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print(json.dumps({
    "errors": [str(e.message) for e in auditor.errors],
    "fixes": [str(f.message) for f in auditor.fixes],
    "ltscale": doc.header["$LTSCALE"],
    "textstyle": doc.header["$TEXTSTYLE"],
    "linetypes": {lt.dxf.name: [t.value for t in lt.pattern_tags.tags if t.code == 49] for lt in doc.linetypes},
    "insunits": doc.header.get("$INSUNITS"),
    "paper": [list(doc.header[name]) if name != "$PSVPSCALE" else doc.header[name]
              for name in ("$PLIMMIN", "$PLIMMAX", "$PINSBASE", "$PSVPSCALE") if name in doc.header],
    "styles": {style.dxf.name: [style.dxf.font, style.get_extended_font_data()[0]] for style in doc.styles},
    "entities": [entity_record(e) for e in doc.modelspace()] + [entity_record(e) for e in doc.layout("Layout1")],
}, ensure_ascii=False))
