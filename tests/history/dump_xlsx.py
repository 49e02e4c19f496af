#!/usr/bin/env python3
"""Prints every cell of a workbook as openpyxl reads it, one row a line:
the worksheet's name, then per cell d:<date-time to the ms>@<number format>,
n:<number>, s:<text> or nothing, separated by |."""
import datetime
import sys

import openpyxl


def cell_text(cell):
    value = cell.value
    if value is None:
        return ""
    if isinstance(value, datetime.datetime):
        # The nearest millisecond: a date-time cell is a fraction of a day.
        ms = round((value - datetime.datetime(1970, 1, 1)) / datetime.timedelta(milliseconds=1))
        value = datetime.datetime(1970, 1, 1) + datetime.timedelta(milliseconds=ms)
        return "d:%s.%03d@%s" % (value.strftime("%Y-%m-%d %H:%M:%S"), value.microsecond // 1000, cell.number_format)
    if isinstance(value, (int, float)):
        return "n:%r" % float(value)
    return "s:%s" % value


workbook = openpyxl.load_workbook(sys.argv[1], read_only=True)
for sheet in workbook.worksheets:
    for row in sheet.iter_rows():
        print("|".join([sheet.title] + [cell_text(cell) for cell in row]))
