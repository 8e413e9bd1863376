#!/usr/bin/env python3
"""packzip: packs folders into a zip whose bytes depend only on the names and contents of the files.

Every entry gets the same date and fixed permissions, entries go in name order, and no extra fields
are written (no access or change times, no owner), so two builds of the same tree make the same
package wherever and whenever they run. Files are deflated, folders are stored entries ending in "/".
Written to a temporary file beside OUT and renamed over it, so a stopped build leaves no half package.
Run by the build (cmake/Content.cmake) for the content package.

usage: packzip.py [--date YYYY-MM-DD] OUT FOLDER... (folders relative to the current directory)
"""
import os
import sys
import zipfile

FILE_MODE = 0o100644
FOLDER_MODE = 0o040755
MSDOS_DIRECTORY = 0x10
UNIX = 3


def entries(folder):
    """Every folder (with "/" at the end) and file under `folder`, itself included, in name order."""
    yield folder + "/"
    for name in sorted(os.listdir(folder)):
        path = folder + "/" + name
        if os.path.isdir(path):
            yield from entries(path)
        else:
            yield path


def info(name, date):
    entry = zipfile.ZipInfo(name, date_time=date)
    entry.create_system = UNIX
    if name.endswith("/"):
        entry.external_attr = (FOLDER_MODE << 16) | MSDOS_DIRECTORY
        entry.compress_type = zipfile.ZIP_STORED
    else:
        entry.external_attr = FILE_MODE << 16
        entry.compress_type = zipfile.ZIP_DEFLATED
    return entry


def pack(out, folders, date):
    temporary = out + ".part"
    with zipfile.ZipFile(temporary, "w") as archive:
        for folder in folders:
            for name in entries(folder.rstrip("/")):
                if name.endswith("/"):
                    archive.writestr(info(name, date), b"")
                else:
                    with open(name, "rb") as f:
                        archive.writestr(info(name, date), f.read())
    os.replace(temporary, out)


def main(argv):
    date = (2026, 1, 1, 0, 0, 0)
    if len(argv) >= 2 and argv[0] == "--date":
        try:
            year, month, day = (int(part) for part in argv[1].split("-"))
        except ValueError:
            print("packzip: --date takes YYYY-MM-DD, got '%s'" % argv[1], file=sys.stderr)
            return 2
        date = (year, month, day, 0, 0, 0)
        argv = argv[2:]
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    out, folders = argv[0], argv[1:]
    for folder in folders:
        if os.path.isabs(folder) or not os.path.isdir(folder):
            print("packzip: '%s' is not a folder below the current directory" % folder, file=sys.stderr)
            return 2
    pack(out, folders, date)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
