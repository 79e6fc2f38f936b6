#!/usr/bin/env python3
"""Prints the medians of the first two commands of a hyperfine JSON export
and the ratio of the first to the second.

usage: bench/ratio.py JSON [NAME1 NAME2]   (names default to the commands)
"""
import json
import sys

results = json.load(open(sys.argv[1]))["results"][:2]
names = sys.argv[2:4] or [r["command"] for r in results]
(a, b) = (r["median"] for r in results)
print(f"median {names[0]}: {a * 1e3:.3f} ms, {names[1]}: {b * 1e3:.3f} ms, ratio {a / b:.2f}")
