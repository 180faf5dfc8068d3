#!/usr/bin/env python3
"""Counts the lines of a class's member function definitions.

    tools/count_member_lines.py CLASS FILE...

Prints each file's count and the total: the lines from each
`CLASS::name(` definition to the brace that closes its body, comments and
blank lines inside included.
"""
import re
import sys


def member_lines(text, cls):
    pattern = re.compile(r'^[^\n;{}]*\b' + re.escape(cls) + r'::~?\w+\s*\(', re.M)
    total = 0
    for match in pattern.finditer(text):
        # The definition's body: the first '{' after the parameter list
        # (skipping declarations, which end with ';' first).
        i = match.end()
        depth = 1
        while i < len(text) and depth:  # the parameter list
            depth += {'(': 1, ')': -1}.get(text[i], 0)
            i += 1
        brace = text.find('{', i)
        semicolon = text.find(';', i)
        if brace < 0 or (0 <= semicolon < brace and text[i:semicolon].strip() == ''):
            continue
        depth, j = 0, brace
        while j < len(text):
            if text[j] == '{':
                depth += 1
            elif text[j] == '}':
                depth -= 1
                if depth == 0:
                    break
            j += 1
        total += text.count('\n', match.start(), j) + 1
    return total


def main():
    cls, files = sys.argv[1], sys.argv[2:]
    total = 0
    for name in files:
        with open(name, encoding='utf-8') as f:
            n = member_lines(f.read(), cls)
        if n:
            print(f'{n:6d} {name}')
        total += n
    print(f'{total:6d} total')


if __name__ == '__main__':
    main()
