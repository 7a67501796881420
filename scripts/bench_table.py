#!/usr/bin/env python3
"""Prints the final table of scripts/bench: one row per figure, with its baseline, ratio and target.

Arguments: the JSON files the benchmark programs wrote (--benchmark_out), then any number of
figures measured outside them as NAME=VALUE|UNIT|TARGET. A benchmark is a figure when it has the
counters value, baseline and ratio and a label "UNIT|TARGET"; a target reads COUNTER OP LIMIT with
COUNTER one of value or ratio and OP one of <= or >= (for example "ratio>=0.9").
"""
import json
import operator
import re
import sys

COMPARISONS = {"<=": operator.le, ">=": operator.ge}
TARGET = re.compile(r"^(value|ratio)(<=|>=)([0-9.]+)$")


def figures_of(path):
    with open(path) as file:
        results = json.load(file)
    for bench in results.get("benchmarks", []):
        if not {"value", "baseline", "ratio"} <= bench.keys() or "|" not in bench.get("label", ""):
            continue
        unit, target = bench["label"].split("|", 1)
        yield bench["name"], bench["value"], bench["baseline"], bench["ratio"], unit, target


def outside_figure(argument):
    name, rest = argument.split("=", 1)
    value, unit, target = rest.split("|", 2)
    return name, float(value), None, None, unit, target


def verdict(value, ratio, target):
    match = TARGET.match(target.replace(" ", ""))
    if not match:
        return "?"
    counter, comparison, limit = match.groups()
    measured = value if counter == "value" else ratio
    if measured is None:
        return "?"
    return "met" if COMPARISONS[comparison](measured, float(limit)) else "MISSED"


def number(value):
    return "-" if value is None else f"{value:.4g}"


def main(arguments):
    rows = []
    for argument in arguments:
        rows.extend(figures_of(argument) if argument.endswith(".json") else [outside_figure(argument)])
    header = ("figure", "value", "baseline", "ratio", "unit", "target", "")
    table = [header] + [
        (name, number(value), number(baseline), number(ratio), unit, target, verdict(value, ratio, target))
        for name, value, baseline, ratio, unit, target in rows
    ]
    widths = [max(len(row[column]) for row in table) for column in range(len(header))]
    print("== figures")
    for row in table:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())


if __name__ == "__main__":
    main(sys.argv[1:])
