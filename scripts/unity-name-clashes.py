#!/usr/bin/env python3
# Usage: scripts/unity-name-clashes.py <library or test folder>...
# A library folder (Tarnel): lists the file-local constants (k-names defined at file scope) that two or more
# of its sources define. A test folder (Solvane/tests, Tarnel/tests/UI): lists every name that two or more of
# its test files define at file scope: fixture and helper types, type aliases that name different types,
# functions, constants and variables, and macros left defined at the file's end.
# In a unity batch such names collide (docs/build.md); today's batches compile, but a new source shifts the
# batches and can bring two of these together. A rough scan by pattern, not a parser: it finds candidates.
# A folder's window tests (<lib>/tests/UI) are a program of their own and are left out of <lib>/tests.
import collections
import glob
import re
import sys

DEFINITION = [
    re.compile(r'^(?:static\s+)?(?:inline\s+)?constexpr\s+[\w:<>]+\s+(k\w+)\s*[=\[{]', re.M),
    re.compile(r'^(?:static\s+)?const\s+[\w:<>]+\s*\*?\s*(?:const\s+)?(k\w+)\s*[=\[{(]', re.M),
]
SKIP = ('/tests/', '/bench', '/tools/', '/M2V/', '/servers/')
TEST_SKIP = ('/tools/', '/fuzz/')
NOT_NAMES = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'decltype', 'static_assert', 'alignas',
             'operator', 'TEST', 'TEST_F', 'TEST_P', 'TYPED_TEST', 'INSTANTIATE_TEST_SUITE_P',
             'Q_DECLARE_METATYPE'}


def library_names(text):
    return {name: '' for pattern in DEFINITION for name in pattern.findall(text)}


def code_only(text):
    """The text without comments, string and character literals, and preprocessor lines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            i = n if j < 0 else j + 2
            out.append(' ')
        elif text.startswith('R"', i) and re.match(r'R"([^(]*)\(', text[i:]):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = ')' + m.group(1) + '"'
            j = text.find(end, i + m.end())
            i = n if j < 0 else j + len(end)
            out.append('""')
        elif text[i] in '"\'' and not (text[i] == "'" and i > 0 and text[i - 1].isalnum()):
            quote, j = text[i], i + 1
            while j < n and text[j] != quote:
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            out.append('""')
        else:
            out.append(text[i])
            i += 1
    return re.sub(r'^\s*#.*?(?<!\\)$', '', ''.join(out), flags=re.M)


def declared(statement, opens_block, scope, names):
    s = re.sub(r'\s+', ' ', statement).strip()
    s = re.sub(r'^template ?<.*?> ?', '', s)
    if not s or s.startswith(('using namespace', 'extern ', 'friend ')):
        return

    def add(name, what=''):
        if name not in NOT_NAMES and '::' not in name:
            names[scope + name] = what

    m = re.match(r'^(?:struct|class|union|enum(?: class| struct)?) (?:\[\[\w+\]\] )?(\w+)(?: final)?(?: ?:[^:].*)?$', s)
    if m and (opens_block or s.startswith('enum')):
        return add(m.group(1))
    m = re.match(r'^using (\w+) ?= ?(.*)$', s) or re.match(r'^namespace (\w+) ?= ?(.*)$', s)
    if m:
        return add(m.group(1), m.group(2))  # the same alias twice is no clash
    if s.startswith('using '):
        return
    head = s.split('=')[0]
    if not opens_block and '(' not in head:
        m = re.search(r'(::)?\b(\w+) ?(?:\[[^\]]*\] ?)*$', head.strip())
        if m and not m.group(1) and not re.match(r'^(?:struct|class|enum)\b', s):  # not a class's static member
            add(m.group(2))
        return
    m = re.match(r'^.*?\b(\w+) ?\(', s)
    if m and opens_block and not m.group(1).isupper():  # an upper-case name is a macro's use
        add(m.group(1))


def test_names(text):
    """The names a test file defines at file scope (in its anonymous namespaces or at namespace level)."""
    names = {}
    for m in re.finditer(r'^\s*#\s*(define|undef)\s+(\w+)', text, re.M):
        if m.group(1) == 'define':
            names['#' + m.group(2)] = ''
        else:
            names.pop('#' + m.group(2), None)
    stack, statement = [], ''
    for token in re.finditer(r'[{};]|[^{};]+', code_only(text)):
        t = token.group(0)
        at_file_scope = all(entry is not None for entry in stack)
        if t == '{':
            m = re.match(r'^\s*(?:inline\s+)?namespace\s*([\w:]*)\s*$', statement)
            if at_file_scope and m:
                stack.append(m.group(1))
            else:
                if at_file_scope:
                    declared(statement, True, ''.join(part + '::' for part in stack if part), names)
                stack.append(None)
            statement = ''
        elif t == '}':
            if stack:
                stack.pop()
            statement = ''
        elif t == ';':
            if at_file_scope:
                declared(statement, False, ''.join(part + '::' for part in stack if part), names)
            statement = ''
        else:
            statement += t
    return names


for root in sys.argv[1:]:
    root = root.rstrip('/')
    tests = '/tests' in '/' + root + '/'
    where = collections.defaultdict(dict)
    for path in sorted(glob.glob(root + '/**/*.cpp', recursive=True)):
        inner = path[len(root):]
        if tests:
            if any(part in inner for part in TEST_SKIP) or (root.endswith('/tests') and inner.startswith('/UI/')):
                continue
        elif any(part in path for part in SKIP):
            continue
        with open(path, encoding='utf-8', errors='replace') as source:
            text = source.read()
        for name, what in (test_names(text) if tests else library_names(text)).items():
            where[name][path] = what
    for name, paths in sorted(where.items()):
        if len(paths) > 1 and len(set(paths.values())) > (1 if any(paths.values()) else 0):
            print(name, ' '.join(sorted(paths)))
