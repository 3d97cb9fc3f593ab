"""What the tests of the page's wasm tools share (wasmorder_test.py, wasmdata_test.py,
dropexports_test.py): running a tool, a scratch folder of modules assembled from text, and the
main that skips (ctest's 77) without binaryen and node or, for the Site cases, without a page
built where TP_WEB_BUILD, or else the argument, says.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SKIP = 77
# What a small module is assembled and checked with: the first version's features and
# mutable globals.
FEATURES = ['--mvp-features', '--enable-mutable-globals']
# What the page's wasm uses besides (CMakeLists.txt, and scripts/web.sh's second pass).
PAGE_FEATURES = ['--enable-sign-ext', '--enable-nontrapping-float-to-int']


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


class Fixture(unittest.TestCase):
    prefix = 'wasm-'  # the scratch folder's name
    features = FEATURES

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix=self.prefix)
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def assemble(self, text, name, *flags):
        wat = self.path(name + '.wat')
        with open(wat, 'w') as f:
            f.write(text)
        done = run(['wasm-as', *self.features, *flags, wat, '-o', self.path(name + '.wasm')])
        self.assertEqual(done.returncode, 0, done.stderr)
        return self.path(name + '.wasm')


def main(name, tools, site=None, site_file=()):
    """Runs the named test cases of sys.argv. `site` is the class of the Site cases, which take
    the web build folder as their argument and need the file `site_file` (path parts) in it."""
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        print(f'{name}: skipped, {" ".join(missing)} not installed')
        return SKIP
    args = sys.argv[1:]
    if site is not None and args[:1] == ['Site']:
        if len(args) == 2:
            args[1] = os.environ.get('TP_WEB_BUILD') or args[1]  # as scripts/web.sh reads it
        if len(args) != 2 or not os.path.isfile(os.path.join(args[1], *site_file)):
            print(f'{name}: skipped, no page built (scripts/web.sh build)')
            return SKIP
        site.build = args[1]
        args = args[:1]
    result = unittest.main(argv=[sys.argv[0], '-v'] + args, exit=False).result
    return 0 if result.wasSuccessful() else 1
