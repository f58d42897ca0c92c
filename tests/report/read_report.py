#!/usr/bin/env python3
"""Reads a site report the way spreadsheet programs do (Python's csv module for CSV,
openpyxl for a workbook) and prints its cells and layout as JSON for the tests."""
import csv
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter

path = sys.argv[1]
if path.endswith(".xlsx"):
    book = openpyxl.load_workbook(path)
    sheet = book["Devices"]
    rows = [["" if cell.value is None else cell.value for cell in row] for row in sheet.iter_rows()]
    types = sorted({cell.data_type for row in sheet.iter_rows() for cell in row if cell.value is not None})
    layout = {
        "sheets": book.sheetnames,
        "freeze": sheet.freeze_panes,
        "header_bold": all(cell.font.b for cell in sheet[1]),
        "widths": [sheet.column_dimensions[get_column_letter(i + 1)].width for i in range(sheet.max_column)],
        "types": types,
    }
else:
    with open(path, "rb") as f:
        raw = f.read()
    with open(path, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f, strict=True))
    layout = {"bom": raw.startswith(b"\xef\xbb\xbf"), "crlf": raw.count(b"\r\n") == len(rows)}
json.dump({"rows": rows, "layout": layout}, sys.stdout, ensure_ascii=False)
