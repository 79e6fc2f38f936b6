#!/usr/bin/env python3
"""Turn a message table file (.msgs) into its C table and gettext template.

Usage: gen_catalog.py DOMAIN INPUT.msgs OUT.cpp OUT.pot

The .msgs file starts with a "count: N" line and holds one block per
message number 0..N-1:

    @ 3
    args: method name; name of the failing call; system error text
    types: s s s
    used: query_nodename, assign_nodename
    note: optional remark (any number of note lines)
    text: %1$s: %2$s failed: %3$s

Lines beginning with "#" and blank lines are ignored.  The texts are
printf formats handed to adm_err_setf, so they are checked here: only
positional conversions %N$s and %N$d (and %%), each N within the
arguments listed and of the listed type, and the referenced numbers must
run from 1 without a gap (a numbered format must mention every leading
argument).  Any fault stops the build with a message naming the file
and line.
"""

import os
import re
import sys

# The sizes the methods index into; a table of another size would make
# some message number point past the end or leave a number without text.
EXPECTED_COUNT = {
    "system_msgs": 97,
    "base_system_msgs": 20,
    "printer_msgs": 39,
}

FIELDS = ("args", "types", "used", "text")
METHOD_NAME = re.compile(r"^[a-z0-9_]+$")
DOMAIN_NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


class CatalogError(Exception):
    pass


def fail(path, lineno, message):
    where = "%s:%d" % (path, lineno) if lineno else path
    raise CatalogError("%s: %s" % (where, message))


def parse(path):
    """Return (count, [block dict, ...]) from a .msgs file."""
    count = None
    blocks = []
    current = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for lineno, raw in enumerate(lines, 1):
        line = raw.rstrip("\r")
        if not line.strip() or line.startswith("#"):
            continue
        if "\t" in line:
            fail(path, lineno, "tab character; use blanks")
        if line.startswith("@"):
            number = line[1:].strip()
            if not number.isdigit():
                fail(path, lineno, "bad block header %r, want '@ N'" % line)
            current = {"number": int(number), "line": lineno, "note": []}
            blocks.append(current)
            continue
        key, sep, value = line.partition(":")
        if not sep:
            fail(path, lineno, "line is neither '@ N' nor 'key: value'")
        key = key.strip()
        # The text keeps its own spacing after the one blank that follows "text:".
        value = value[1:] if value.startswith(" ") else value
        if key == "count":
            if current is not None or count is not None:
                fail(path, lineno, "'count:' must come once, before the first block")
            if not value.strip().isdigit():
                fail(path, lineno, "bad count %r" % value)
            count = int(value.strip())
            continue
        if current is None:
            fail(path, lineno, "%r before the first '@ N' block" % key)
        if key == "note":
            current["note"].append(value.strip())
        elif key in FIELDS:
            if key in current:
                fail(path, lineno, "second %r line in message %d" % (key, current["number"]))
            current[key] = value if key == "text" else value.strip()
            current[key + "_line"] = lineno
        else:
            fail(path, lineno, "unknown key %r" % key)
    if count is None:
        fail(path, 0, "no 'count: N' line")
    return count, blocks


def split_list(value, sep):
    if value == "none":
        return []
    return [item.strip() for item in value.split(sep)]


def check_format(path, block):
    """Check one text as a printf format; return the conversion numbers used."""
    text = block["text"]
    lineno = block["text_line"]
    types = block["types"]
    used = set()
    i = 0
    while i < len(text):
        if text[i] != "%":
            i += 1
            continue
        if text.startswith("%%", i):
            i += 2
            continue
        m = re.compile(r"%([1-9][0-9]*)\$([sd])").match(text, i)
        if not m:
            fail(path, lineno, "message %d: conversion at %r is not of the form %%N$s or %%N$d"
                 % (block["number"], text[i:i + 6]))
        n, letter = int(m.group(1)), m.group(2)
        if n > len(types):
            fail(path, lineno, "message %d: %s refers to argument %d but only %d are listed"
                 % (block["number"], m.group(0), n, len(types)))
        if types[n - 1] != letter:
            fail(path, lineno, "message %d: %s but argument %d has type %s"
                 % (block["number"], m.group(0), n, types[n - 1]))
        used.add(n)
        i = m.end()
    if used and used != set(range(1, max(used) + 1)):
        missing = sorted(set(range(1, max(used) + 1)) - used)
        fail(path, lineno, "message %d: arguments %s are skipped; a numbered format must "
             "mention every argument before the last one it uses"
             % (block["number"], ", ".join(map(str, missing))))
    return used


def check(domain, path, count, blocks):
    expected = EXPECTED_COUNT.get(domain)
    if expected is not None and count != expected:
        fail(path, 0, "count %d, but table %s has %d entries" % (count, domain, expected))
    numbers = [b["number"] for b in blocks]
    for want, block in enumerate(blocks):
        if block["number"] != want:
            fail(path, block["line"], "message %d found where %d was expected "
                 "(numbers must run 0, 1, 2, ... without gaps)" % (block["number"], want))
    if len(numbers) != count:
        fail(path, 0, "%d messages, but count says %d" % (len(numbers), count))
    for block in blocks:
        for key in FIELDS:
            if key not in block:
                fail(path, block["line"], "message %d has no %r line" % (block["number"], key))
        n = block["number"]
        args = split_list(block["args"], ";")
        types = split_list(block["types"], " ")
        types = [t for t in types if t]
        for t in types:
            if t not in ("s", "d"):
                fail(path, block["types_line"], "message %d: type %r is not s or d" % (n, t))
        if len(args) != len(types):
            fail(path, block["types_line"], "message %d: %d arguments described but %d types"
                 % (n, len(args), len(types)))
        block["types"] = types
        for name in split_list(block["used"], ","):
            if not METHOD_NAME.match(name):
                fail(path, block["used_line"], "message %d: %r is not a method name" % (n, name))
        if not block["text"].strip():
            fail(path, block["text_line"], "message %d: empty text" % n)
        check_format(path, block)


def c_string(text):
    out = ['"']
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "?":
            out.append("\\?")  # never part of a trigraph
        elif 0x20 <= byte < 0x7f:
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def po_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_cpp(domain, source, count, blocks, out_path):
    lines = [
        "// Generated by gen_catalog.py from %s; edit that file, not this one." % source,
        '#include "adm_catalogs.h"',
        "",
        'extern "C" const char *const %s[%d] = {' % (domain, count),
    ]
    for block in blocks:
        lines.append("    /* %d */ %s," % (block["number"], c_string(block["text"])))
    lines += [
        "};",
        "",
        'extern "C" const int %s_count = %d;' % (domain, count),
        "",
    ]
    write_file(out_path, "\n".join(lines))


def write_pot(domain, source, blocks, out_path):
    # One entry per distinct text: gettext allows each msgid once, and equal
    # texts get the same translation anyway.
    order = []
    by_text = {}
    for block in blocks:
        if block["text"] not in by_text:
            by_text[block["text"]] = []
            order.append(block["text"])
        by_text[block["text"]].append(block)
    lines = [
        "# Message texts of the table %s, generated from %s." % (domain, source),
        "# Each msgid is an error format; keep its %N$s and %N$d conversions.",
        "#, fuzzy",
        'msgid ""',
        'msgstr ""',
        '"Project-Id-Version: %s\\n"' % domain,
        '"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n"',
        '"Last-Translator: \\n"',
        '"Language-Team: \\n"',
        '"Language: \\n"',
        '"MIME-Version: 1.0\\n"',
        '"Content-Type: text/plain; charset=UTF-8\\n"',
        '"Content-Transfer-Encoding: 8bit\\n"',
        "",
    ]
    for text in order:
        for block in by_text[text]:
            if block["args"] != "none":
                lines.append("#. %d: %s" % (block["number"], block["args"]))
        lines.append("#: " + " ".join("%s:%d" % (domain, b["number"]) for b in by_text[text]))
        lines.append("#, c-format")
        lines.append("msgid " + po_string(text))
        lines.append('msgstr ""')
        lines.append("")
    write_file(out_path, "\n".join(lines))


def write_file(path, content):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(content)
    os.replace(tmp, path)


def main(argv):
    if len(argv) != 5:
        sys.stderr.write("usage: gen_catalog.py DOMAIN INPUT.msgs OUT.cpp OUT.pot\n")
        return 2
    domain, source, out_cpp, out_pot = argv[1:]
    try:
        if not DOMAIN_NAME.match(domain):
            raise CatalogError("%r is not a usable table name" % domain)
        count, blocks = parse(source)
        check(domain, source, count, blocks)
    except (CatalogError, OSError, UnicodeDecodeError) as e:
        sys.stderr.write("gen_catalog.py: %s\n" % e)
        return 1
    name = os.path.basename(source)
    write_cpp(domain, name, count, blocks, out_cpp)
    write_pot(domain, name, blocks, out_pot)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
