#!/usr/bin/python3
"""Reference for the batch benchmark: the verification run of vers-check
over many .xlsx and .xlsm workbooks, written in Python over Debian's
python3-openpyxl in read-only mode with the cached formula results
(batch_report.py), so that the two can be timed against each other and
their reports compared (date and time lines aside).

Usage: batch_openpyxl_check.py REPORT WORKBOOK.xlsx...
"""

import os
import sys

import openpyxl

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batch_report import run  # noqa: E402
from openpyxl_reference import read_table  # noqa: E402


def main():
    run(sys.argv[1], sys.argv[2:], lambda path: openpyxl.load_workbook(path, read_only=True, data_only=True),
        read_table, lambda book: book.close())


if __name__ == "__main__":
    main()
