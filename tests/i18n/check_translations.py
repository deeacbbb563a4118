#!/usr/bin/env python3
"""Fails when a shipped translation is not complete for the sources as they are now.

usage: check_translations.py LUPDATE SOURCE_LIST TS_FILE...

lupdate runs over copies of the shipped .ts files: a text of the sources that no .ts file
holds comes in as unfinished, a text that left the sources is marked vanished, and an entry
left unfinished in a shipped file stays so. Any of them fails the check and is listed.
"""
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path


def problems(ts_path):
    found = []
    for context in ElementTree.parse(ts_path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            kind = message.find("translation").get("type")
            if kind in ("unfinished", "vanished", "obsolete"):
                found.append(f"{kind}: [{name}] {message.findtext('source')!r}")
    return found


def main():
    lupdate, source_list, *ts_files = sys.argv[1:]
    sources = [line for line in Path(source_list).read_text().splitlines() if line]
    failed = False
    with tempfile.TemporaryDirectory() as work:
        copies = []
        for ts in ts_files:
            copy = Path(work) / Path(ts).name
            shutil.copyfile(ts, copy)
            copies.append(str(copy))
        run = subprocess.run([lupdate, "-locations", "none", *sources, "-ts", *copies],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr)
            return 1
        for ts, copy in zip(ts_files, copies):
            found = problems(copy)
            if found:
                failed = True
                print(f"{Path(ts).name}: {len(found)} entries to do")
                for line in found:
                    print("  " + line)
    if not failed:
        print(f"{len(ts_files)} translations complete for {len(sources)} source files")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
