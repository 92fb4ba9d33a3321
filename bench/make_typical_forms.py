#!/usr/bin/env python3
"""Makes the batch of typical forms for the benchmarks: COUNT distinct
filled-in forms of 10 to 100 KB, each of its own size, numbers and form code
(tools/make_bench_form.py's form, made smaller), saved by LibreOffice in all
five kinds a user submits. In every ten: two .xls, one .xls whose structure
is protected (which LibreOffice saves encrypted), one .xlt, two .ods, three
.xlsx and one .xlsm; a locked form's name ends in _locked. One form in
eleven, of every kind in turn, has a code that is not on the list of known
forms. The content is fixed by a seeded generator, so every run makes the
same forms; the files are not kept in the repo.

Usage: make_typical_forms.py OUTDIR [COUNT]   (default 200; needs soffice)
"""

import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools"))
import make_bench_form  # noqa: E402

KNOWN_CODES = ["0606024", "0606021", "0606020", "0606026", "0000001", "0000002", "0609552", "0609535",
               "0609549", "0609541", "0609537", "0609546"]
UNKNOWN_CODE = "0699999"

# (extension, LibreOffice's filter, locked) for each form of ten in turn.
KINDS = [("xls", "xls", False), ("xlsx", "xlsx", False), ("ods", "ods", False), ("xls", "xls", True),
         ("xlt", "xlt:MS Excel 97 Vorlage/Template", False), ("xlsx", "xlsx", False), ("ods", "ods", False),
         ("xls", "xls", False), ("xlsm", "xlsm:Calc MS Excel 2007 VBA XML", False), ("xlsx", "xlsx", False)]


def shape(rng, index):
    """A typical form's size: one to three sections of a few groups of rows,
    a few dozen checks."""
    sections = rng.randint(1, 3)
    groups = rng.randint(3, 9)
    details = rng.randint(3, 5)
    value_cols = rng.randint(4, 10)
    cells = sections * groups * value_cols
    return make_bench_form.Shape(
        form_code=UNKNOWN_CODE if index % 11 == 10 else rng.choice(KNOWN_CODES),
        sections=sections, groups=groups, details=details, value_cols=value_cols,
        checks=min(cells, rng.randint(20, 90)), failing_checks=rng.randint(0, 6),
        elements_per_section=min(cells, rng.randint(8, 40)),
        title_rows=rng.randint(8, 30), reference_rows=rng.randint(10, 80))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    outdir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) == 3 else 200
    os.makedirs(outdir, exist_ok=True)
    rng = random.Random(20261213)
    with tempfile.TemporaryDirectory() as work:
        by_filter = {}
        for i in range(count):
            extension, filter_name, locked = KINDS[i % len(KINDS)]
            form = make_bench_form.build(seed=rng.randrange(1 << 30), shape=shape(rng, i))
            stem = "form_%03d%s" % (i, "_locked" if locked else "")
            fods = os.path.join(work, stem + ".fods")
            with open(fods, "w", encoding="utf-8") as f:
                f.write(form.fods(locked=locked))
            by_filter.setdefault(filter_name, []).append(fods)
        profile = "file://" + os.path.join(work, "profile")   # no clash with a running office
        for filter_name, sources in by_filter.items():
            subprocess.run(["soffice", "--headless", "-env:UserInstallation=" + profile, "--convert-to", filter_name,
                            "--outdir", outdir] + sources, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            extension = filter_name.split(":")[0]
            for source in sources:
                made = os.path.join(outdir, os.path.basename(source)[:-len(".fods")] + "." + extension)
                if not os.path.exists(made) or not os.path.getsize(made):
                    sys.exit("LibreOffice did not write " + made)
    sizes = sorted(os.path.getsize(os.path.join(outdir, f)) for f in os.listdir(outdir))
    print("made %d forms in %s, %d to %d bytes" % (len(sizes), outdir, sizes[0], sizes[-1]))


if __name__ == "__main__":
    main()
