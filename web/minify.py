#!/usr/bin/env python3
"""The page's text files as the site serves them: minify.py html|js|json IN OUT

html: index.html without its comments (the markup's, the style's and the script's) and the
whitespace between tags and around the style's punctuation; its script through terser as the
loader is. js: a script (the service worker) through terser alone. json: the manifest without
its spacing. What the files do is the
same: only comments and the whitespace nothing reads go (text inside tags and quoted strings
is kept as written).
"""
import json
import os
import re
import subprocess
import sys


def terser(source):
    # Debian's terser finds its modules through NODE_PATH (scripts/web.sh sets it too).
    env = dict(os.environ, NODE_PATH=os.environ.get('NODE_PATH', '/usr/share/nodejs'))
    done = subprocess.run(['terser', '--compress', '--mangle'], input=source, text=True,
                          capture_output=True, env=env)
    if done.returncode != 0:
        sys.exit('minify.py: terser: ' + done.stderr.strip())
    return done.stdout.strip()


def css(source):
    source = re.sub(r'/\*.*?\*/', '', source, flags=re.S)
    source = re.sub(r'\s+', ' ', source)
    # No space beside the punctuation; a space inside a value (a padding's four sides, the
    # font's shorthand) stays.
    source = re.sub(r'\s*([{}:;,>])\s*', r'\1', source)
    return source.replace(';}', '}').strip()


def html(source):
    out = []
    # The parts: a style or script element's content is minified as its language; the markup
    # between loses its comments and the whitespace between tags.
    pos = 0
    for m in re.finditer(r'(<(style|script)\b[^>]*>)(.*?)(</\2>)', source, flags=re.S):
        out.append(markup(source[pos:m.start()]))
        body = m.group(3)
        if body.strip():
            body = css(body) if m.group(2) == 'style' else terser(body)
        out.append(m.group(1) + body + m.group(4))
        pos = m.end()
    out.append(markup(source[pos:]))
    return ''.join(out) + '\n'


def markup(source):
    source = re.sub(r'<!--.*?-->', '', source, flags=re.S)
    return re.sub(r'>\s+<', '><', source).strip() if source.strip() else ''


def main():
    kinds = {'html': html, 'js': lambda s: terser(s) + '\n',
             'json': lambda s: json.dumps(json.loads(s), ensure_ascii=False,
                                          separators=(',', ':')) + '\n'}
    if len(sys.argv) != 4 or sys.argv[1] not in kinds:
        sys.exit('usage: minify.py html|js|json IN OUT')
    with open(sys.argv[2], encoding='utf-8') as f:
        source = f.read()
    text = kinds[sys.argv[1]](source)
    with open(sys.argv[3], 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main()
