#!/usr/bin/env python3
"""Writes core/dicom/GroupTagTables.inc, the 44 group tables of the DICOM tag dictionary.

Run once at development time; the output is committed and the build never runs this script.

The reference is the public DICOM data dictionary as Debian's python3-pydicom carries it
(pydicom/_dicom_dict.py). The file is parsed as data, never imported:

    apt-get download python3-pydicom && dpkg -x python3-pydicom_*.deb ref
    core/dicom/gen/make_group_tag_tables.py ref/usr/lib/python3/dist-packages/pydicom/_dicom_dict.py

The dictionary describes an older edition than the reference: each group has a fixed row count
and highest element, and a handful of rows are fixed (spellings, VRs, order). The other rows are
chosen from the reference by one rule, in this order of preference: current attributes before
retired ones; then the first attribute of each run of sixteen elements (a run opens with its most
general attribute, the others refine it); then the lowest element.
"""

import ast
import os
import sys

DEFAULT_REFERENCE = "/usr/lib/python3/dist-packages/pydicom/_dicom_dict.py"
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "GroupTagTables.inc")

# VR numbers of the library's own numbering (FL before FD, then UN and UT).
VR_NUMBERS = {
    "AE": 1, "AS": 2, "AT": 3, "CS": 4, "DA": 5, "DS": 6, "DT": 7, "FL": 8, "FD": 9, "IS": 10,
    "LO": 11, "LT": 12, "OB": 13, "OW": 14, "PN": 15, "SH": 16, "SL": 17, "SQ": 18, "SS": 19,
    "ST": 20, "TM": 21, "UI": 22, "UL": 23, "US": 24, "UN": 25, "UT": 26,
}
VR_CODES = {n: c for c, n in VR_NUMBERS.items()}
# Codes a row may carry when the reference gives them; UT only on the one fixed row, UN never.
PLAIN_VRS = {c for c, n in VR_NUMBERS.items() if 1 <= n <= 24}

# (group, rows, highest element) in build order; rows include the Group Length row.
GROUPS = [
    (0x0008, 126, 0x9237), (0x0010, 34, 0x4000), (0x0018, 459, 0xA003), (0x0020, 57, 0x9238),
    (0x0028, 81, 0x9235), (0x0032, 27, 0x4000), (0x0038, 22, 0x4000), (0x003A, 26, 0x0223),
    (0x0040, 175, 0xDB73), (0x0050, 9, 0x0020), (0x0054, 78, 0x1401), (0x0060, 8, 0x3020),
    (0x0070, 38, 0x0103), (0x0088, 8, 0x0912), (0x0100, 5, 0x0426), (0x0400, 16, 0x0550),
    (0x2000, 22, 0x0510), (0x2010, 27, 0x0520), (0x2020, 10, 0x0111), (0x2030, 3, 0x0020),
    (0x2040, 10, 0x0082), (0x2050, 4, 0x0500), (0x2100, 11, 0x0500), (0x2110, 5, 0x0099),
    (0x2120, 4, 0x0070), (0x2130, 10, 0x00C0), (0x3002, 20, 0x0034), (0x3004, 23, 0x0074),
    (0x3006, 47, 0x00C8), (0x3008, 78, 0x0251), (0x300A, 232, 0x02E2), (0x300C, 26, 0x00F0),
    (0x300E, 5, 0x0008), (0x4000, 1, 0x0000), (0x4008, 28, 0x4000), (0x4FFE, 2, 0x0001),
    (0x5200, 3, 0x9230), (0x5400, 8, 0x1010), (0x7FE0, 2, 0x0010), (0xFFFA, 2, 0xFFFA),
    (0xFFFC, 1, 0xFFFC), (0xFFFE, 3, 0xE0DD), (0x0002, 10, 0x0102), (0x0004, 19, 0x1600),
]
TOTAL_ROWS = 1785
NO_GROUP_LENGTH = {0xFFFC, 0xFFFE}

# Rows fixed whatever the reference says: (group, element) -> (VR code or None for no VR, name).
# A name of None keeps the reference's name.
FIXED = {
    (0x0008, 0x0054): ("AE", "RetrieveAE Title"),
    (0x0018, 0x101B): ("LO", "Hardcopy Device Manfuacturer's Model Name"),
    (0x0028, 0x0106): ("US", None),
    (0x0028, 0x3002): ("US", None),
    (0x0040, 0xA160): ("UT", "Text Value"),
    (0x0004, 0x1600): ("UL", "Number of References"),
    (0x5400, 0x1010): ("OB", "Waveform Data"),
    (0x7FE0, 0x0010): ("OB", "Pixel Data"),
    (0xFFFC, 0xFFFC): ("OB", "Data Set Trailing Padding"),
    (0xFFFE, 0xE000): (None, "Item Sequence Item"),
    (0xFFFE, 0xE00D): (None, "Item Delimitation Item"),
    (0xFFFE, 0xE0DD): (None, "Sequence Delimitation Item"),
}

# Rows whose reference name is given in this dictionary's own words; they are chosen as any other.
RENAMED = {
    (0x300A, 0x00A2): "Brachy Application Setup Dose Point",
}

# Group 0018 runs up to (0018,9239), then (0018,A001) to (0018,A003).
def in_window(group, element, highest):
    if group == 0x0018:
        return element <= 0x9239 or 0xA001 <= element <= 0xA003
    return element <= highest

# Group 3008 keeps its rows (3008,0100) to (3008,013A) at the end of the table.
TAIL_GROUP = 0x3008
TAIL_RANGE = (0x0100, 0x013A)
TAIL_ROWS = 12


def read_reference(path):
    tree = ast.parse(open(path, encoding="utf-8").read())
    for node in tree.body:
        target = getattr(node, "target", None) or (node.targets[0] if hasattr(node, "targets") else None)
        if getattr(target, "id", None) == "DicomDictionary":
            return ast.literal_eval(node.value)
    sys.exit("no DicomDictionary in " + path)


def first_vr(text):
    """The one VR a row carries: the first the reference allows (US for 'US or SS', OB for 'OB or OW')."""
    return text.split(" or ")[0].strip()


def preferred(reference, group, candidates, forced, count):
    """The count candidates that the rule above prefers; forced rows open their runs too."""
    run_first = {}
    for e in candidates | forced:
        run_first[e >> 4] = min(e, run_first.get(e >> 4, e))
    leaders = set(run_first.values())

    def key(e):
        retired = bool(reference[(group << 16) | e][3])
        return (retired, e not in leaders, e)
    return sorted(candidates, key=key)[:max(count, 0)]


def group_rows(reference, group, rows, highest):
    out = []
    if group not in NO_GROUP_LENGTH:
        out.append((0x0000, VR_NUMBERS["UL"], "Group Length"))
    need = rows - len(out)

    forced = {e for (g, e) in FIXED if g == group}
    if highest != 0:
        forced.add(highest)
    if group == 0x0018:
        forced |= {0x9239, 0xA001, 0xA002, 0xA003}
    candidates = set()
    for tag, entry in reference.items():
        g, e = tag >> 16, tag & 0xFFFF
        if g != group or e == 0 or not in_window(g, e, highest):
            continue
        if first_vr(entry[0]) in PLAIN_VRS:
            candidates.add(e)
    if group == TAIL_GROUP:
        tail = sorted(e for e in candidates if TAIL_RANGE[0] <= e <= TAIL_RANGE[1])
        if len(tail) < TAIL_ROWS or TAIL_RANGE[0] not in tail:
            sys.exit("reference lacks the tail rows of group 3008")
        forced |= set(tail[:TAIL_ROWS])
        candidates -= set(tail)
        # (3008,013C) stands right between (3008,00E0) and (3008,0140).
        forced |= {0x00E0, 0x013C, 0x0140}
        candidates -= {e for e in candidates if 0x00E0 < e < 0x0140}
    candidates -= forced
    if need - len(forced) > len(candidates):
        sys.exit("group %04X: reference has too few attributes" % group)
    chosen = sorted(forced | set(preferred(reference, group, candidates, forced, need - len(forced))))

    for e in chosen:
        entry = reference.get((group << 16) | e)
        if (group, e) in FIXED:
            vr, name = FIXED[(group, e)]
        elif entry is not None and first_vr(entry[0]) in PLAIN_VRS:
            vr, name = first_vr(entry[0]), None
        else:
            sys.exit("group %04X: no plain VR for element %04X" % (group, e))
        if name is None:
            name = RENAMED.get((group, e), entry[2])
        out.append((e, VR_NUMBERS[vr] if vr else 0, name))
    if group == TAIL_GROUP:
        body = [r for r in out if not TAIL_RANGE[0] <= r[0] <= TAIL_RANGE[1]]
        out = body + [r for r in out if TAIL_RANGE[0] <= r[0] <= TAIL_RANGE[1]]
    if len(out) != rows or max(r[0] for r in out) != highest:
        sys.exit("group %04X: %d rows, highest %04X" % (group, len(out), max(r[0] for r in out)))
    return out


def check(tables):
    rows = [(g, r) for g, t in tables for r in t]
    if len(rows) != TOTAL_ROWS:
        sys.exit("%d rows in all" % len(rows))
    if sum(1 for _, r in rows if r[2] == "Group Length") != 42:
        sys.exit("Group Length rows")
    if [(g, r[0]) for g, r in rows if r[1] == VR_NUMBERS["UT"]] != [(0x0040, 0xA160)]:
        sys.exit("UT rows")
    if any(r[1] == VR_NUMBERS["UN"] for _, r in rows):
        sys.exit("UN rows")


def cpp_string(text):
    if any(ord(c) > 126 or ord(c) < 32 for c in text):
        sys.exit("name outside printable ASCII: " + text)
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write(tables, reference_path):
    lines = [
        "// Generated by core/dicom/gen/make_group_tag_tables.py from the public DICOM data dictionary",
        "// (%s). Do not edit." % os.path.basename(reference_path),
        "// Included once, by TagDictionary.cpp, so that the tables are built before the dictionary.",
        "",
    ]
    for group, table in tables:
        lines.append("const TagTableEntry Group%04X[] = {" % group)
        for element, vr, name in table:
            code = "vr::" + VR_CODES[vr] if vr else "vr::None"
            lines.append("    { 0x%04X, 0x%04X, %s, %s }," % (group, element, code, cpp_string(name)))
        lines.append("};")
        lines.append("")
    lines.append("const GroupTagTable GroupTagTables[] = {")
    for group, _ in tables:
        lines.append("    { Group%04X, std::size( Group%04X ) }," % (group, group))
    lines.append("};")
    with open(OUTPUT, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_REFERENCE
    reference = read_reference(path)
    tables = [(g, group_rows(reference, g, n, h)) for g, n, h in GROUPS]
    check(tables)
    write(tables, path)


if __name__ == "__main__":
    main()
