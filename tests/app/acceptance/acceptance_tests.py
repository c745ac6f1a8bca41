#!/usr/bin/env python3
"""One keyboard-only run of the whole application in a virtual X server, from a folder of audio files to
checked FLAC files: started with a folder of 30 WAVE files as its argument, the licence is accepted, the
empty-database question skipped and the library's name confirmed; once the import is done (the database
file, read with Python's plistlib, holds the 30 files) the program is quit and the database still holds
them. The search and processing steps are marked where they go.

Run as: xvfb-run -a acceptance_tests.py APPLICATION SHOTS_FOLDER
"""
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402

APPLICATION = None
SHOTS = None
FILE_COUNT = 30
# Half of the files carry the word the search looks for.
SEARCH_WORD = 'Harbour'


def make_sources(folder):
    """30 short WAVE files from sox: mono and stereo, 44.1 and 48 kHz, 16 and 24 bits, each a different
    tone and length so that every output can be told apart."""
    os.makedirs(folder)
    paths = []
    for i in range(FILE_COUNT):
        name = '%s %02d.wav' % (SEARCH_WORD if i % 2 == 0 else 'Meadow', i + 1)
        path = os.path.join(folder, name)
        rate = '48000' if i % 3 == 0 else '44100'
        channels = '2' if i % 2 == 0 else '1'
        bits = '24' if i % 5 == 0 else '16'
        subprocess.run(['sox', '-V1', '-n', '-r', rate, '-c', channels, '-b', bits, path, 'synth',
                        '%.3f' % (0.2 + i * 0.01), 'sine', str(220 + i * 20)], check=True, timeout=60)
        paths.append(path)
    return paths


class KeyboardRun(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='brindlewood-acceptance-')
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.env = xsession.fresh_environment(os.path.join(self.folder, 'user'))
        self.screen = xsession.Screen(SHOTS, 'acceptance')
        self.app = None
        self.log = None

    def tearDown(self):
        if self.app is not None and self.app.poll() is None:
            self.screen.screenshot('left-running')
            self.app.kill()
            self.app.wait(timeout=30)
        if self.log is not None:
            self.log.close()
            # What the application said, for a run that went wrong.
            with open(self.log.name, errors='replace') as f:
                lines = f.readlines()
            sys.stderr.write('---- application output (last 80 lines) ----\n' + ''.join(lines[-80:]))
        # The application's own log, kept beside the screenshots.
        logs = os.path.join(self.env['XDG_STATE_HOME'], 'Halcyra')
        for name in (os.listdir(logs) if os.path.isdir(logs) else []):
            shutil.copy(os.path.join(logs, name), os.path.join(SHOTS, 'acceptance-log-' + name))

    def database(self):
        return os.path.join(self.env['XDG_DATA_HOME'], 'Halcyra', 'Asset Database.hydb')

    def test_a_folder_of_wave_files_is_imported_and_kept_in_the_database(self):
        sources = make_sources(os.path.join(self.folder, 'Sources'))
        self.log = open(os.path.join(self.folder, 'application.log'), 'w')
        self.app = subprocess.Popen([APPLICATION, os.path.dirname(sources[0])], env=self.env, stdout=self.log,
                                    stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        s = self.screen

        window = s.find('Licence Agreement', 120, self.app)
        s.screenshot('licence')
        # Accept is the default button.
        s.keys(window, 'Return')
        s.gone('Licence Agreement', 30)

        window = s.find('Your Library Is Empty', 120, self.app)
        s.screenshot('empty-database')
        # Escape skips: the folder given on the command line is imported next.
        s.keys(window, 'Escape')
        s.gone('Your Library Is Empty', 30)

        window = s.find('Name the Library', 120, self.app)
        s.screenshot('library-name')
        # The name offered is the folder's; Return confirms it.
        s.keys(window, 'Return')
        s.gone('Name the Library', 30)

        # The database is written once the import is done: every file is in it.
        xsession.wait_for(lambda: self.assets_in_database() == FILE_COUNT, 300,
                          'the import of %d files into the saved database' % FILE_COUNT, self.app)
        s.screenshot('imported')

        # ---- Search and process: the search window's steps go here once it is built ----
        # 1. In the search window: type SEARCH_WORD in the search field, Return.
        # 2. Select its matches (ctrl+a in the asset list).
        # 3. Process tab: choose FLAC in the output-format pop-up by keyboard.
        # 4. Process; wait for the progress sheet to go.
        # 5. Every output passes `flac -t`, and its sample count equals its source's (`soxi -s`).
        # ---------------------------------------------------------------------------------

        # Quit from the first window's menus (the search window carries them).
        main = s.find('Brindlewood', 30, self.app)
        s.keys(main, 'ctrl+q')
        xsession.wait_for(lambda: self.app.poll() is not None, 120, 'quitting')
        s.screenshot('quit')
        self.assertEqual(self.app.returncode, 0)
        self.assertEqual(self.assets_in_database(), FILE_COUNT)

    def assets_in_database(self):
        """The number of assets in the database file, read with plistlib; None while there is none."""
        try:
            with open(self.database(), 'rb') as f:
                database = plistlib.load(f)
        except (OSError, plistlib.InvalidFileException, ValueError):
            return None
        return sum(len(library['mediaAssets']) for library in database.get('objectLibraries', []))


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    APPLICATION = os.path.abspath(sys.argv[1])
    SHOTS = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
