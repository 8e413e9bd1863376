#!/usr/bin/env python3
"""templatefmt: writes template and scene JSON in the one form people edit.

The form: two-space indent; a value goes on one line when that line stays within the width (so a
vector, a rect, a colour or a small component sits on one line); a longer value whose members are
plain (numbers, texts, lists of them) is wrapped like a paragraph over a few lines; numbers as a person writes them,
the shortest text that reads back to the same 32-bit float (the engine stores floats), a whole
number without a fraction; member order as written. Only layout and number spelling change, so the
engine reads the rewritten file exactly as before.

usage: templatefmt.py [--check] FILE...
  without --check: rewrites the files that are not in the form
  --check: rewrites nothing; names the files that are not in the form and exits 1
"""
import json
import math
import struct
import sys

WIDTH = 110
FLOAT_MAX = 3.4028234663852886e38
INDENT = "  "


def as_float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def number_text(x):
    if isinstance(x, bool):
        return "true" if x else "false"
    if isinstance(x, int):
        return str(x)
    if not math.isfinite(x):
        raise ValueError("a number that JSON cannot hold: %r" % x)
    try:
        target = as_float32(x)
    except OverflowError:
        return repr(x)  # beyond float range: the reader rejects it anyway; keep it as written
    text = repr(x)
    for digits in range(1, 18):
        candidate = "%.*g" % (digits, x)
        try:
            same = as_float32(float(candidate)) == target
        except OverflowError:  # rounded past the largest float
            same = False
        # The reader refuses a number beyond the largest float even when it would round to it.
        if same and abs(x) <= FLOAT_MAX < abs(float(candidate)):
            same = False
        if same:
            text = repr(float(candidate))
            break
    if text.endswith(".0"):
        text = text[:-2]
    if text == "-0":
        text = "-0.0"  # "-0" would read as the integer 0; keep the sign the float had
    return text


def scalar_text(value):
    if value is None:
        return "null"
    if isinstance(value, (bool, int, float)):
        return number_text(value)
    return json.dumps(value, ensure_ascii=False)


def one_line(value):
    if isinstance(value, dict):
        if not value:
            return "{}"
        return "{" + ", ".join(scalar_text(k) + ": " + one_line(v) for k, v in value.items()) + "}"
    if isinstance(value, list):
        return "[" + ", ".join(one_line(v) for v in value) + "]"
    return scalar_text(value)


def is_flat(value):
    """Members are scalars or lists of scalars: a rect, a colour, a component of plain fields."""
    items = value.values() if isinstance(value, dict) else value
    for item in items:
        if isinstance(item, dict):
            return False
        if isinstance(item, list) and any(isinstance(x, (dict, list)) for x in item):
            return False
    return True


def filled(value, prefix_len):
    """A flat value wrapped like a paragraph: as many members a line as fit, continuation lines
    aligned after the opening bracket."""
    if isinstance(value, dict):
        parts = [scalar_text(k) + ": " + one_line(v) for k, v in value.items()]
        opening, closing = "{", "}"
    else:
        parts = [one_line(v) for v in value]
        opening, closing = "[", "]"
    column = prefix_len + 1
    lines = []
    line = ""
    for i, part in enumerate(parts):
        piece = part + ("," if i + 1 < len(parts) else closing)
        if line and column + len(line) + 1 + len(piece) > WIDTH:
            lines.append(line)
            line = piece
        else:
            line = line + " " + piece if line else piece
    lines.append(line)
    return opening + ("\n" + " " * column).join(lines)


def render(value, indent, prefix_len):
    """The value's text, starting after `prefix_len` characters on a line indented by `indent`."""
    flat = one_line(value)
    if len(flat) + prefix_len <= WIDTH or not isinstance(value, (dict, list)) or not value:
        return flat
    if is_flat(value):
        return filled(value, prefix_len)
    inner = indent + INDENT
    lines = []
    if isinstance(value, dict):
        items = list(value.items())
        for i, (key, item) in enumerate(items):
            head = inner + scalar_text(key) + ": "
            tail = "," if i + 1 < len(items) else ""
            lines.append(head + render(item, inner, len(head)) + tail)
        return "{\n" + "\n".join(lines) + "\n" + indent + "}"
    for i, item in enumerate(value):
        tail = "," if i + 1 < len(value) else ""
        lines.append(inner + render(item, inner, len(inner)) + tail)
    return "[\n" + "\n".join(lines) + "\n" + indent + "]"


def reject_duplicates(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise ValueError("member %r appears twice in one object" % key)
        seen[key] = value
    return seen


def canonical(text):
    document = json.loads(text, object_pairs_hook=reject_duplicates)
    return render(document, "", 0) + "\n"


def main(argv):
    check = False
    files = []
    for arg in argv:
        if arg == "--check":
            check = True
        elif arg in ("-h", "--help"):
            print(__doc__.strip())
            return 0
        else:
            files.append(arg)
    bad = []
    failed = False
    for path in files:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        try:
            formatted = canonical(text)
        except ValueError as e:
            print("templatefmt: %s: %s" % (path, e), file=sys.stderr)
            failed = True
            continue
        if formatted == text:
            continue
        if check:
            bad.append(path)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(formatted)
    if bad:
        print("templatefmt: not in the template form (run scripts/format-check --fix):", file=sys.stderr)
        for path in bad:
            print("  " + path, file=sys.stderr)
    return 1 if bad or failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
