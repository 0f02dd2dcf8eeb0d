#!/usr/bin/env python3
"""Prints the member names of a JSON document as Python's json module reads them, in order.

One line per object: its path and its members, separated by blanks. The order is the one the
document was written in (object_pairs_hook sees the pairs as they stand in the text)."""

import json
import sys


def walk(value, path, out):
    if isinstance(value, list) and value and isinstance(value[0], tuple):
        out.append(path + ": " + " ".join(name for name, _ in value))
        for name, member in value:
            walk(member, path + "." + name, out)
    elif isinstance(value, list):
        for index, item in enumerate(value):
            walk(item, "%s[%d]" % (path, index), out)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        document = json.load(f, object_pairs_hook=list)
    out = []
    walk(document, "$", out)
    print("\n".join(out))


if __name__ == "__main__":
    main()
