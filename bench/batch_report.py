"""What the batch reference scripts share: the verification run of
vers-check over many workbooks, in plain Python over a table reader of some
library. Each workbook is identified by P_OKUD in Data_Adr against the same
list of codes, and the same report is written (windows-1251, CR LF): the
file and date lines, the form's title and organisation lines and the names
of the failed checks in order, or the banner of an unknown document. The
report so compares with vers-check's, date and time lines aside.
"""

import time

from reference_common import sort_key, to_text

ALLOWED = "#0606024#0606021#0606020#0606026#0000001#0000002#0609552#0609535#0609549#0609541#0609537#0609546#"
BANNER = ["*" * 66, "***      Ошибка №1: Неизвестный документ!!!      ***", "*" * 66]


def now():
    return time.strftime("%H:%M:%S")


def identify(book, read_table):
    cols, rows = read_table(book, "Data_Adr")
    ide, val = cols.index("ID_Element"), cols.index("Val")
    row = next(r for r in rows if r[ide] == "P_OKUD")
    if row[val] is None:
        raise ValueError("empty code")
    code = to_text(row[val])
    return code if "#" + code + "#" in ALLOWED else "0"


def known_lines(book, read_table):
    lines = []
    cols, rows = read_table(book, "Data_Adr")
    ide, name, val = cols.index("ID_Element"), cols.index("Name"), cols.index("Val")
    if rows:
        for element in ("P_FormName", "P_Name"):
            row = next((r for r in rows if r[ide] == element), None)
            lines.append("" if row is None else to_text(row[name]) + to_text(row[val]))
    cols, rows = read_table(book, "T_Check")
    keys = [cols.index(k) for k in ("ID_Form", "ID_Section", "ID_Rule", "ID_Check")]
    name, result = cols.index("Name"), cols.index("Result")
    failed = [r for r in rows
              if isinstance(r[result], (int, float)) and not isinstance(r[result], bool) and r[result] > 0]
    failed.sort(key=lambda r: [sort_key(r[k]) for k in keys])
    lines += [to_text(r[name]) for r in failed] or ["Ошибки в документе не найдены."]
    return lines


def run(report, paths, open_book, read_table, close_book):
    """Writes the report of the workbooks at paths: open_book(path) opens
    one, read_table(book, name) reads a defined name's area as (columns,
    rows), close_book(book) lets it go."""
    with open(report, "wb") as out:
        for path in paths:
            book, code = None, ""
            try:
                book = open_book(path)
                code = identify(book, read_table)
            except Exception:
                pass
            lines = ["Файл: " + path, "Дата: " + time.strftime("%d.%m.%Y") + "   " + now()]
            lines += known_lines(book, read_table) if code > "0" else BANNER
            lines += ["Проверка завершена: " + now() + ".", "", "", ""]
            out.write("".join(line + "\r\n" for line in lines).encode("cp1251", "replace"))
            if book is not None:
                close_book(book)
