#!/usr/bin/env python3
"""Builds the method reference from the classes' README files.

usage: gen_reference.py REF_OUT MAN_OUT VERSION README...

Each README holds one entry per method: a "### METHOD" heading and the
entry's text up to the next heading. REF_OUT gets the entries for
`adm help` (a line "@@ CLASS METHOD" before each entry's text, entries
sorted by class and method); MAN_OUT gets adm-methods(7), the same entries
as a man page. The class is the README's folder name.
"""
import os
import re
import sys


def entries(readme):
    cls = os.path.basename(os.path.dirname(os.path.abspath(readme)))
    method, lines, found = None, [], []
    with open(readme, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            heading = re.match(r"^(#{1,3}) (.*)$", line)
            if heading:
                if method:
                    found.append((cls, method, "\n".join(lines).strip("\n")))
                method, lines = None, []
                if heading.group(1) == "###" and re.fullmatch(r"[a-z0-9_]+", heading.group(2).strip()):
                    method = heading.group(2).strip()
                continue
            if method:
                lines.append(line)
    if method:
        found.append((cls, method, "\n".join(lines).strip("\n")))
    return found


def roff_text(text):
    """One line of Markdown-like text as roff: `code` in bold."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"`([^`]*)`", lambda m: "\\fB" + m.group(1) + "\\fR", text)
    text = text.replace("**", "")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def roff_entry(text):
    """An entry's text as roff: paragraphs, and list items (with their
    indented continuation lines) as bulleted items."""
    out, paragraph, in_item = [], [], False

    def flush():
        if paragraph:
            out.append(".PP")
            out.append(roff_text(" ".join(paragraph)))
            paragraph.clear()

    for line in text.split("\n"):
        item = re.match(r"^\s*[-*] (.*)$", line)
        if not line.strip():
            flush()
            in_item = False
        elif item:
            flush()
            out.append(".IP \\(bu 2")
            out.append(roff_text(item.group(1)))
            in_item = True
        elif in_item and line.startswith(" "):
            out.append(roff_text(line.strip()))
        else:
            paragraph.append(line.strip())
            in_item = False
    flush()
    return "\n".join(out)


MAN_HEAD = r""".TH ADM-METHODS 7 "" "hostadm {version}" "Host administration"
.SH NAME
adm-methods \- the administration methods and their arguments, outputs and errors
.SH DESCRIPTION
Each method is a small program that does one administrative job on the host
where it runs. Run one with
.BR adm (1):
.PP
.RS
.B adm run
.RI [ options ]
.I method
.RI [ name = value ]...
.RE
.PP
A method reports named outputs in rows, or one numbered error with its
message and its cleanliness: "unchanged" (the host was left as it was) or
"partly changed" (a change was made before the failure and not undone).
The same text is shown by
.BR "adm help " \fImethod\fR.
"""


def main():
    ref_out, man_out, version, readmes = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    found = sorted(e for r in readmes for e in entries(r))
    os.makedirs(os.path.dirname(ref_out), exist_ok=True)
    os.makedirs(os.path.dirname(man_out), exist_ok=True)
    with open(ref_out, "w", encoding="utf-8") as f:
        for cls, method, text in found:
            f.write(f"@@ {cls} {method}\n{text}\n")
    with open(man_out, "w", encoding="utf-8") as f:
        f.write(MAN_HEAD.format(version=version))
        current = None
        for cls, method, text in found:
            if cls != current:
                f.write(f".SH CLASS {cls.upper().replace('_', chr(92) + '_')}\n")
                current = cls
            f.write(f".SS {method}\n{roff_entry(text)}\n")
        f.write(".SH SEE ALSO\n.BR adm (1),\n.BR admreg (1),\n.BR portdesk (1)\n")


if __name__ == "__main__":
    main()
