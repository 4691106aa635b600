#!/usr/bin/env python3
"""Writes core/tiff/TiffTagTable.cpp, the TIFF field-type names and tag descriptions.

Run once at development time; the output is committed and the build never runs this script.

The tags are every tag of the TIFF 6.0 tag list from 254 to 341, plus ColorResponseUnit of
TIFF 5.0 and the fax, sub-IFD and JPEG-table tags of later extensions. Each row carries a short
lower-case phrase that says what the tag holds.
"""

import os
import sys

OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "TiffTagTable.cpp")

# Field types 0 to 12: none, then the twelve of TIFF 6.0 in numeric order.
DATA_TYPES = ["NoType", "Byte", "Ascii", "Short", "Long", "Rational", "SByte", "Undefined", "SShort",
              "SLong", "SRational", "Float", "Double"]

# TIFF 6.0 tags from 254 to 341.
TIFF6 = {
    254: "NewSubfileType", 255: "SubfileType", 256: "ImageWidth", 257: "ImageLength",
    258: "BitsPerSample", 259: "Compression", 262: "PhotometricInterpretation", 263: "Threshholding",
    264: "CellWidth", 265: "CellLength", 266: "FillOrder", 269: "DocumentName",
    270: "ImageDescription", 271: "Make", 272: "Model", 273: "StripOffsets", 274: "Orientation",
    277: "SamplesPerPixel", 278: "RowsPerStrip", 279: "StripByteCounts", 280: "MinSampleValue",
    281: "MaxSampleValue", 282: "XResolution", 283: "YResolution", 284: "PlanarConfiguration",
    285: "PageName", 286: "XPosition", 287: "YPosition", 288: "FreeOffsets", 289: "FreeByteCounts",
    290: "GrayResponseUnit", 291: "GrayResponseCurve", 292: "T4Options", 293: "T6Options",
    296: "ResolutionUnit", 297: "PageNumber", 301: "TransferFunction", 305: "Software",
    306: "DateTime", 315: "Artist", 316: "HostComputer", 317: "Predictor", 318: "WhitePoint",
    319: "PrimaryChromaticities", 320: "ColorMap", 321: "HalftoneHints", 322: "TileWidth",
    323: "TileLength", 324: "TileOffsets", 325: "TileByteCounts", 332: "InkSet", 333: "InkNames",
    334: "NumberOfInks", 336: "DotRange", 337: "TargetPrinter", 338: "ExtraSamples",
    339: "SampleFormat", 340: "SMinSampleValue", 341: "SMaxSampleValue",
}
# TIFF 5.0 and later extensions.
EXTENSIONS = {
    300: "ColorResponseUnit", 326: "BadFaxLines", 327: "CleanFaxData", 328: "ConsecutiveBadFaxLines",
    330: "SubIFDs", 347: "JPEGTables",
}

# Rows whose text is fixed, spelled as stored.
FIXED = {
    254: "subfile data descriptor",
    256: "image width in pixels",
    273: "offsets to data strips",
    279: "bytes counts for strips",
    292: "32 flag bits",
    293: "32 flag bits",
    305: "name & release",
    320: "RGB map for pallette image",
    322: "rows/data tile",
    323: "cols/data tile",
    336: "dot range",
    340: "variable MinSampleValue",
    341: "variable MaxSampleValue",
    347: "JPEG table stream",
}

# The other rows.
DESCRIPTIONS = {
    255: "old-style subfile kind",
    257: "image height in pixels",
    258: "bits in each sample",
    259: "compression scheme",
    262: "meaning of pixel values",
    263: "bilevel conversion method",
    264: "width of halftone cell",
    265: "height of halftone cell",
    266: "bit order in each byte",
    269: "source document name",
    270: "text describing the image",
    271: "maker of the input device",
    272: "model of the input device",
    274: "row and column order",
    277: "components per pixel",
    278: "rows in each strip",
    280: "smallest sample value",
    281: "largest sample value",
    282: "horizontal pixels per unit",
    283: "vertical pixels per unit",
    284: "chunky or planar samples",
    285: "source page name",
    286: "left offset of image",
    287: "top offset of image",
    288: "offsets to unused blocks",
    289: "sizes of unused blocks",
    290: "gray response precision",
    291: "optical density per gray level",
    296: "unit of x and y resolution",
    297: "page number and page count",
    300: "color response precision",
    301: "transfer curve per channel",
    306: "date and time of creation",
    315: "person who made the image",
    316: "computer that made the image",
    317: "differencing before compression",
    318: "chromaticity of white point",
    319: "chromaticities of primaries",
    321: "gray range to keep detail",
    324: "offsets to data tiles",
    325: "byte counts of data tiles",
    326: "count of damaged fax lines",
    327: "fax line repair state",
    328: "longest run of damaged lines",
    330: "offsets to child directories",
    332: "ink set of separated image",
    333: "names of the inks",
    334: "count of inks",
    337: "intended printing conditions",
    338: "meaning of extra samples",
    339: "how samples are interpreted",
}


def rows():
    names = {**TIFF6, **EXTENSIONS}
    texts = {**DESCRIPTIONS, **FIXED}
    if len(TIFF6) != 59 or len(names) != 65 or set(texts) != set(names) or set(DESCRIPTIONS) & set(FIXED):
        sys.exit("tag sets disagree")
    out = [(tag, names[tag], texts[tag]) for tag in sorted(names)]
    shared = [t for t, _, d in out if list(texts.values()).count(d) > 1]
    if shared != [292, 293]:
        sys.exit("descriptions shared by %s" % shared)
    for tag, _, text in out:
        if tag not in FIXED and text != text.lower():
            sys.exit("description of %d is not lower case" % tag)
        if '"' in text or "\\" in text:
            sys.exit("description of %d needs escaping" % tag)
    return out


def main():
    lines = [
        "// Generated by core/tiff/gen/make_tiff_tag_table.py. Do not edit.",
        "",
        '#include "core/tiff/TiffTagTable.h"',
        "",
        "namespace qiv",
        "{",
        "",
        "// Both tables share this unit so that they are built in this order.",
        "",
        "const std::string TiffDataTypeNames[] = {",
    ]
    lines += ['    "%s",' % name for name in DATA_TYPES]
    lines += ["};", "", "const TiffTagTableEntry TiffTagTable[] = {"]
    lines += ['    { %d, "%s" }, // %s' % (tag, text, name) for tag, name, text in rows()]
    lines += ["};", "", "} // end of namespace qiv"]
    with open(OUTPUT, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
