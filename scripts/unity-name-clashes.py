#!/usr/bin/env python3
# Usage: scripts/unity-name-clashes.py <library folder>...
# Lists file-local constants (k-names defined at file scope) that two or more sources of one library define.
# In a unity batch such names collide (docs/build.md); today's batches compile, but a new source shifts the
# batches and can bring two of these together. A rough scan by pattern, not a parser: it finds candidates.
import collections
import glob
import re
import sys

DEFINITION = [
    re.compile(r'^(?:static\s+)?(?:inline\s+)?constexpr\s+[\w:<>]+\s+(k\w+)\s*[=\[{]', re.M),
    re.compile(r'^(?:static\s+)?const\s+[\w:<>]+\s*\*?\s*(?:const\s+)?(k\w+)\s*[=\[{(]', re.M),
]
SKIP = ('/tests/', '/bench', '/tools/', '/M2V/', '/servers/')

for root in sys.argv[1:]:
    where = collections.defaultdict(set)
    for path in glob.glob(root.rstrip('/') + '/**/*.cpp', recursive=True):
        if any(part in path for part in SKIP):
            continue
        with open(path, encoding='utf-8', errors='replace') as source:
            text = source.read()
        for pattern in DEFINITION:
            for name in pattern.findall(text):
                where[name].add(path)
    for name, paths in sorted(where.items()):
        if len(paths) > 1:
            print(name, ' '.join(sorted(paths)))
