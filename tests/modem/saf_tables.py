"""Reading the port monitor tables and listing lines in tests, and the
small tables the portdesk tests start from."""

# Two tty labels, one ttymon port monitor, and one terminal service on port a.
TTYDEFS = "9600:9600 hupcl:9600 sane hupcl::4800\n4800:4800:4800::9600\n"
SACTAB = "# VERSION=1\nzsmon:ttymon::0:/usr/lib/saf/ttymon\t#\n"
PMTAB_PATH = "/etc/saf/zsmon/_pmtab"
PMTAB = ("# VERSION=1\nttya:u:root:reserved:reserved:reserved:/dev/term/a:::/usr/bin/login::"
         "9600:ldterm,ttcompat:login\\: ::vt100:y:#Terminal - Hardwired\n")


def split_fields(line, nfields):
    """Reads a table or listing line the way its documentation says: NFIELDS
    fields, each ended by an unescaped ":", then "#" and the comment as it is."""
    fields, cur, i = [], "", 0
    while len(fields) < nfields:
        if i >= len(line):
            raise AssertionError("too few fields: " + line)
        c = line[i]
        if c == "\\":
            cur += line[i + 1]
            i += 2
            continue
        i += 1
        if c == ":":
            fields.append(cur)
            cur = ""
        elif c == "#":
            raise AssertionError("unescaped # inside the fields: " + line)
        else:
            cur += c
    if not line[i:].startswith("#"):
        raise AssertionError("no comment after the fields: " + line)
    return fields, line[i + 1:]


def services(table):
    """The services of a port monitor's table: service tag to (its 17
    fields, its comment), comment and blank lines passed over."""
    out = {}
    for line in table.splitlines():
        if line and not line.startswith("#"):
            fields, comment = split_fields(line, 17)
            out[fields[0]] = (fields, comment)
    return out
