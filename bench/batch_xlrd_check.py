#!/usr/bin/python3
"""Reference for the batch benchmark: the verification run of vers-check
over many .xls and .xlt workbooks, written in Python over Debian's
python3-xlrd (batch_report.py), so that the two can be timed against each
other and their reports compared (date and time lines aside).

Usage: batch_xlrd_check.py REPORT WORKBOOK.xls...
"""

import os
import sys

import xlrd

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batch_report import run  # noqa: E402
from xlrd_reference import read_table  # noqa: E402


def main():
    run(sys.argv[1], sys.argv[2:], lambda path: xlrd.open_workbook(path, on_demand=True), read_table,
        lambda book: book.release_resources())


if __name__ == "__main__":
    main()
