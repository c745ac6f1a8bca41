#!/usr/bin/env python3
"""The desktop entry and the session file types, checked with the desktop's own tools: the entry passes
desktop-file-validate, its four actions hand the files to the application with the file action of each,
and, once our type definitions are installed in a data folder of the test's own, xdg-mime finds the types
of the session files and names our entry as the application that opens them."""
import configparser
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))
DESKTOP = os.path.join(ROOT, 'share', 'applications', 'com.halcyra.Brindlewood.desktop')
MIME = os.path.join(ROOT, 'share', 'mime', 'packages', 'com.halcyra.Brindlewood.xml')

CONVERT_SESSION = 'application/x-brindlewood-convert-session'
SEARCH_SESSION = 'application/x-brindlewood-search-session'


def run(arguments, env=None):
    """The command's output; a missing tool or a failure fails the test."""
    result = subprocess.run(arguments, capture_output=True, text=True, env=env, timeout=60)
    if result.returncode != 0:
        raise AssertionError('%s failed (%d): %s%s' % (arguments, result.returncode, result.stdout, result.stderr))
    return result.stdout


def read_entry():
    parser = configparser.ConfigParser(interpolation=None, delimiters=('=',))
    parser.optionxform = str
    parser.read(DESKTOP, encoding='utf-8')
    return parser


class DesktopEntry(unittest.TestCase):
    def test_the_entry_is_valid(self):
        output = run(['desktop-file-validate', DESKTOP])
        # Hints and warnings are printed without failing: the entry has none.
        self.assertEqual(output.strip(), '')

    def test_each_action_hands_the_files_over_with_its_file_action(self):
        entry = read_entry()['Desktop Entry']
        expected = {'ImportToDatabase': '1', 'ImportToConvert': '3', 'RapidConvert': '4',
                    'RapidConvertShowSettings': '7'}
        actions = [a for a in entry['Actions'].split(';') if a]
        self.assertEqual(actions, list(expected))
        parser = read_entry()
        names = set()
        for action, code in expected.items():
            with self.subTest(action=action):
                section = parser['Desktop Action ' + action]
                names.add(section['Name'])
                words = shlex.split(section['Exec'])
                # The same program as the entry itself, the action, then every file given.
                self.assertEqual(words, [shlex.split(entry['Exec'])[0], '--action=' + code, '%F'])
        self.assertEqual(len(names), len(expected), 'two actions share a title')

    def test_the_entry_claims_exactly_the_session_types_we_define(self):
        claimed = [t for t in read_entry()['Desktop Entry']['MimeType'].split(';') if t]
        ours = [t for t in claimed if t.startswith('application/x-brindlewood-')]
        self.assertEqual(sorted(ours), [CONVERT_SESSION, SEARCH_SESSION])
        with open(MIME, encoding='utf-8') as f:
            definitions = f.read()
        for mime_type in ours:
            self.assertIn('type="%s"' % mime_type, definitions)


class SessionFileTypes(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix='brindlewood-mime-')
        self.addCleanup(self.folder.cleanup)
        data = os.path.join(self.folder.name, 'data')
        os.makedirs(os.path.join(data, 'mime', 'packages'))
        os.makedirs(os.path.join(data, 'applications'))
        with open(MIME, 'rb') as source, open(os.path.join(data, 'mime', 'packages', os.path.basename(MIME)),
                                              'wb') as target:
            target.write(source.read())
        with open(DESKTOP, 'rb') as source, open(os.path.join(data, 'applications', os.path.basename(DESKTOP)),
                                                 'wb') as target:
            target.write(source.read())
        run(['update-mime-database', os.path.join(data, 'mime')])
        run(['update-desktop-database', os.path.join(data, 'applications')])
        # A session of no desktop: xdg-mime asks the generic tools, which read the data folders given.
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ('XDG_CURRENT_DESKTOP', 'DESKTOP_SESSION', 'KDE_FULL_SESSION',
                                 'GNOME_DESKTOP_SESSION_ID')}
        # Nothing of the runner's own is read or written: the home and cache are the test's too.
        self.env.update(XDG_DATA_HOME=data, XDG_DATA_DIRS='/usr/share',
                        XDG_CONFIG_HOME=os.path.join(self.folder.name, 'config'),
                        XDG_CACHE_HOME=os.path.join(self.folder.name, 'cache'),
                        HOME=os.path.join(self.folder.name, 'home'))

    def file(self, name):
        path = os.path.join(self.folder.name, name)
        with open(path, 'wb') as f:
            f.write(b'\x00\x01session')
        return path

    def test_xdg_mime_finds_each_session_extension(self):
        cases = [('a.brcf', CONVERT_SESSION), ('a.bwcf', CONVERT_SESSION), ('a.brsf', SEARCH_SESSION),
                 ('a.bwsf', SEARCH_SESSION), ('a.brcf.txt', None), ('brcf', None)]
        for name, expected in cases:
            with self.subTest(name=name):
                found = run(['xdg-mime', 'query', 'filetype', self.file(name)], self.env).strip()
                if expected is None:
                    self.assertFalse(found.startswith('application/x-brindlewood-'), found)
                else:
                    self.assertEqual(found, expected)

    def test_our_entry_opens_the_session_files(self):
        for mime_type in (CONVERT_SESSION, SEARCH_SESSION):
            with self.subTest(mime_type=mime_type):
                self.assertEqual(run(['xdg-mime', 'query', 'default', mime_type], self.env).strip(),
                                 os.path.basename(DESKTOP))


if __name__ == '__main__':
    unittest.main(verbosity=2)
