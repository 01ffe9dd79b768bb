#!/usr/bin/env python3
"""Checks the JSON files beside a modern site's pages.

Usage: json_check.py SCHEMA LOGS
Every *.JSON below LOGS must be valid against SCHEMA (Debian's
python3-jsonschema), and no object in it may have a key that names a
player's address or GUID. Prints the count of the files checked and of each
kind, and exits 1 with the first fault found.
"""
import collections
import json
import pathlib
import sys

import jsonschema

FORBIDDEN = {"ip", "guid", "address", "ip_address", "cl_guid"}


def keys(value):
    if isinstance(value, dict):
        for key, inner in value.items():
            yield key
            yield from keys(inner)
    elif isinstance(value, list):
        for inner in value:
            yield from keys(inner)


def main():
    schema = json.loads(pathlib.Path(sys.argv[1]).read_text(encoding="utf-8"))
    validator = jsonschema.Draft7Validator(schema)
    kinds = collections.Counter()
    for path in sorted(pathlib.Path(sys.argv[2]).rglob("*.JSON")):
        data = json.loads(path.read_text(encoding="utf-8"))
        errors = sorted(validator.iter_errors(data), key=lambda e: list(e.path))
        if errors:
            best = jsonschema.exceptions.best_match(errors)
            print(f"{path}: {best.message} at {list(best.absolute_path)}")
            sys.exit(1)
        bad = FORBIDDEN.intersection(k.lower() for k in keys(data))
        if bad:
            print(f"{path}: has the key {sorted(bad)[0]}")
            sys.exit(1)
        kinds[data["kind"]] += 1
    print(" ".join(f"{kind}={n}" for kind, n in sorted(kinds.items())))


if __name__ == "__main__":
    main()
