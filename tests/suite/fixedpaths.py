#!/usr/bin/env python3
"""Fails when a test, benchmark or script names a fixed folder outside the
checkout.

    fixedpaths.py <source dir>      scans tests/, bench/, scripts/ and .ci/
    fixedpaths.py --self-test       shows that a planted path is found

A test that reads or writes /tmp/..., a home folder or this machine's work
folder passes or fails by what happens to be on the machine: a folder left by
whoever wrote the test makes it pass there and fail everywhere else. Tests
use their own temporary folders (QTemporaryDir, TMPDIR, which every test has
fresh: tests/run-isolated), the build folder or tests/data.
"""

import os
import re
import sys
import tempfile

SCANNED = ("tests", "bench", "scripts", ".ci")

# An absolute path below /tmp, /root, /home or /work (where this machine keeps
# its shared work; a clean machine has none of them). Not a relative path that
# merely ends in such a folder ("build/tmp", "$HOME/tmp").
FIXED = re.compile(r"(?<![\w.~$})\-])/(tmp|root|home|work)(?![\w.\-])")
# A folder beside the checkout, reached from the source folder
# (PAPERLOOM_SOURCE_DIR "/../x", ${CMAKE_SOURCE_DIR}/../x): a clean clone has
# nothing there either.
BESIDE = re.compile(r"SOURCE_DIR\}?\s*\"?/\.\./")

# What may stay, each as (file, exact text on the line) with the reason.
# Only strings that no test ever opens, reads or writes belong here.
ALLOWED = [
    # URLs and paths that the code under test only classifies, compares or
    # refuses as text: nothing is looked up on disk, so nothing a machine has
    # can change the answer.
    ("tests/ui/Pages/shelfviews/tst_bookshelfviews.qml", "file:///tmp/a.epub", "a dragged URL, classified by its name"),
    ("tests/ui/Pages/shelfviews/tst_bookshelfviews.qml", "file:///tmp/A.PDF", "a dragged URL, classified by its name"),
    ("tests/ui/Pages/shelfviews/tst_bookshelfviews.qml", "file:///tmp/\"", "a dragged URL, classified by its name"),
    ("tests/ui/Pages/logic/tst_bookshelfviews.qml", "file:///home/u/", "a URL classified by its name"),
    ("tests/ui/Pages/logic/tst_bookshelfviews.qml", "file:///tmp/", "a URL classified by its name"),
    ("tests/ui/Controls/tst_htmlsanitizer.cpp", "file:///tmp/x", "a link refused by its scheme"),
    ("tests/ui/Controls/tst_addbooksdrop.cpp", "QStringLiteral(\"/tmp/", "dropped URLs handed on as they are"),
    ("tests/ui/Controls/offscreen/tst_accountwidgets.qml", "file:///home/ann/me.png", "a chosen picture's URL, sent as text"),
    ("tests/ui/Controls/offscreen/tst_editbooklogic.qml", "file:///tmp/c.png", "a chosen cover's URL, sent as text"),
    ("tests/Tts/tst_tts_supertonictts.cpp", "\"file:///tmp\"", "an address refused by its scheme"),
    # This check's own description of what it looks for.
    ("tests/suite/fixedpaths.py", "", "the check itself"),
    ("tests/run-isolated", "nothing left on the machine (in /tmp,", "says what it keeps tests from"),
]


def is_text(path):
    with open(path, "rb") as f:
        return b"\0" not in f.read(8192)


def allowed(relative, line, used):
    for index, (f, text, _) in enumerate(ALLOWED):
        if relative == f and text in line:
            used.add(index)
            return True
    return False


def scan(source, used=None):
    used = set() if used is None else used
    found = []
    for top in SCANNED:
        for folder, dirs, files in os.walk(os.path.join(source, top)):
            dirs[:] = sorted(d for d in dirs if d not in ("__pycache__", "node_modules"))
            for name in sorted(files):
                path = os.path.join(folder, name)
                if os.path.islink(path) or not is_text(path):
                    continue
                relative = os.path.relpath(path, source)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        if (FIXED.search(line) or BESIDE.search(line)) and not allowed(relative, line, used):
                            found.append(f"{relative}:{number}: {line.strip()}")
    return found


def self_test():
    # A tree with a planted path and near misses; the check must find the
    # planted ones alone.
    planted = {
        "tests/a/tst_a.qml": ['image.save("' + "/" + 'tmp/shots/a.png")'],
        "tests/b/tst_b.cpp": ['QFile f(QStringLiteral("' + "/" + 'root/.config/x"));'],
        "scripts/c": ['cp x ' + "/" + 'home/dev/y'],
        "bench/d.cpp": ['"' + "/" + 'work/shared/corpus/e.epub"'],
        ".ci/e": ['cd ' + "/" + 'tmp'],
        "tests/g/tst_g.cpp": ['QStringLiteral(PAPERLOOM_SOURCE_DIR "/' + '../shared/corpus")'],
        "scripts/h": ['ls ${CMAKE_SOURCE_DIR}/' + '../samples'],
    }
    harmless = {
        "tests/f/tst_f.cpp": ['const QString p = dir.filePath("home/x");',
                              '"$HOME/tmp" "${TMPDIR}/x" ~/tmp', 'https://example.org/homepage',
                              '"/tmpfile" "/homes"',
                              'QStringLiteral(PAPERLOOM_SOURCE_DIR "/tests/data/../data/x")'],
        "tests/data/book.bin": ["\0/tmp/inside a binary"],
    }
    with tempfile.TemporaryDirectory() as root:
        for files in (planted, harmless):
            for relative, lines in files.items():
                path = os.path.join(root, relative)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write("\n".join(lines) + "\n")
        found = scan(root)
    expected = sorted(f"{relative}:1" for relative in planted)
    got = sorted(line.split(":", 2)[0] + ":" + line.split(":", 2)[1] for line in found)
    if got != expected:
        print("the check found", got, "instead of", expected)
        return 1
    print(f"the check finds the {len(planted)} planted paths and nothing else")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    used = set()
    found = scan(sys.argv[1], used)
    for line in found:
        print(line)
    # An exception that matches nothing any more goes, so the list stays
    # what truly must stay.
    stale = [f"{f}: {text!r}" for index, (f, text, _) in enumerate(ALLOWED) if index not in used]
    for entry in stale:
        print("allowed but no longer there (remove it from ALLOWED):", entry)
    if stale and not found:
        return 1
    if found:
        print(f"\n{len(found)} lines name a fixed folder outside the checkout; use a temporary folder "
              "(QTemporaryDir, TMPDIR), the build folder or tests/data instead")
        return 1
    print("no test, benchmark or script names a fixed folder outside the checkout")
    return 0


if __name__ == "__main__":
    sys.exit(main())
