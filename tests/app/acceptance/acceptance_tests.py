#!/usr/bin/env python3
"""One keyboard-only run of the whole application in a virtual X server, from a folder of audio files to
checked FLAC files: started with a folder of 30 WAVE files as its argument, the licence is accepted, the
empty-database question skipped and the library's name confirmed; once the import is done (the database
file, read with Python's plistlib, holds the 30 files) a word is searched for, its matches (half the files)
selected and converted to FLAC into a folder of their own; every output passes `flac -t` with its source's
sample count, no file that does not match is converted, and after quitting the database still holds all 30.

Run as: xvfb-run -a acceptance_tests.py APPLICATION SHOTS_FOLDER
"""
import os
import pathlib
import plistlib
import shutil
import subprocess
import sys
import tempfile
import time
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
        # A short name: the path control shows every folder of the offered destination, each a tab stop
        # that the run counts, only where the whole path fits beside its buttons.
        self.folder = tempfile.mkdtemp(prefix='bw-')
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

    def test_a_folder_is_imported_and_the_files_a_search_finds_are_converted_to_flac(self):
        sources = make_sources(os.path.join(self.folder, 'Sources'))
        self.log = open(os.path.join(self.folder, 'application.log'), 'w')
        self.app = subprocess.Popen([APPLICATION, os.path.dirname(sources[0])], env=self.env, stdout=self.log,
                                    stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        s = self.screen

        window = s.find('Licence Agreement', process=self.app)
        s.screenshot('licence')
        # Accept is the default button.
        s.keys(window, 'Return')
        s.gone('Licence Agreement')

        window = s.find('Your Library Is Empty', process=self.app)
        s.screenshot('empty-database')
        # Escape skips: the folder given on the command line is imported next.
        s.keys(window, 'Escape')
        s.gone('Your Library Is Empty')

        window = s.find('Name the Library', process=self.app)
        s.screenshot('library-name')
        # The name offered is the folder's; Return confirms it.
        s.keys(window, 'Return')
        s.gone('Name the Library')

        # The database is written once the import is done: every file is in it.
        xsession.wait_for(lambda: self.assets_in_database() == FILE_COUNT, 300,
                          'the import of %d files into the saved database' % FILE_COUNT, self.app)
        s.screenshot('imported')

        # The search window: the source list has the focus; the search field above comes just before it
        # (the search-in-listed button beside the field is off while nothing is listed).
        main = s.find('Untitled', process=self.app)
        s.keys(main, 'shift+Tab')
        s.type(main, SEARCH_WORD)
        # The search-in-listed button joins the tab order once the matches are listed.
        before = s.grab()
        s.keys(main, 'Return')
        s.settled(before, 'the search')
        s.screenshot('found')
        # Past the search-in-listed button and the source list to the asset list: select every match.
        s.keys(main, 'Tab', 'Tab', 'Tab', 'ctrl+a')
        s.screenshot('selected')
        # The tab bar, then from the asset information past copying to the conversion settings.
        s.keys(main, 'Tab', 'Right', 'Right')
        s.screenshot('process-tab')
        # Their first page is the audio format's: past the preset pop-up, the preset actions and the
        # pages' tab bar the keyboard reaches its file type pop-up.
        s.keys(main, *(['Tab'] * 4))
        # The menu opens on WAVE; FLAC is five entries above it. Keys sent before the menu is shown would
        # reach the pop-up button beneath it instead: the menu is awaited first, and so is its closing.
        before = s.grab()
        s.keys(main, 'space')
        s.settled(before, 'the file type menu')
        before = s.grab()
        s.keys(main, 'Up', 'Up', 'Up', 'Up', 'Up', 'Return')
        s.settled(before, 'the choice of FLAC')
        s.screenshot('flac-chosen')
        # Back to the pages' tab bar, to the general page, then past its two radio buttons, the path of
        # the folder it offers (the new home folder has neither a desktop nor a music folder: the home
        # folder itself, one button for each folder of it) and the path's Choose button to its Set Folder
        # button.
        offered = pathlib.PurePath(self.env['HOME'])
        s.keys(main, 'shift+Tab', 'Left', *(['Tab'] * (2 + len(offered.parts) + 2)))
        s.screenshot('set-folder-focused')
        s.keys(main, 'space')
        chooser = s.find('Choose the Destination Folder', process=self.app)
        s.screenshot('destination-dialog')
        destination = os.path.join(self.folder, 'Converted')
        os.makedirs(destination)
        s.type(chooser, destination)
        s.keys(chooser, 'Return')
        s.gone('Choose the Destination Folder')
        s.screenshot('destination-set')
        # From Set Folder on past the page's last three controls (folder structure, names, name length),
        # the transport's six and the bottom bar's add-to-bin, new-set and Copy buttons: Convert.
        s.keys(main, *(['Tab'] * 13))
        s.screenshot('convert-focused')
        s.keys(main, 'space')
        expected = sorted(os.path.splitext(os.path.basename(path))[0] + '.flac' for path in sources
                          if SEARCH_WORD in os.path.basename(path))
        self.assertEqual(len(expected), FILE_COUNT // 2)
        xsession.wait_for(lambda: self.converted(destination, expected), 300,
                          'the conversion of the %d matches to FLAC' % len(expected), self.app)
        s.screenshot('converted')
        self.assertEqual(sorted(os.listdir(destination)), expected)
        for name in expected:
            source = os.path.join(os.path.dirname(sources[0]), os.path.splitext(name)[0] + '.wav')
            output = os.path.join(destination, name)
            self.assertEqual(self.samples(output), self.samples(source), name)

        # Quit from the search window's menus; its unsaved session is not kept. The question is a sheet
        # that takes the keyboard as it opens: Don't Save is two buttons on from Save.
        before = s.grab()
        s.keys(main, 'ctrl+q')
        s.settled(before, 'the save question')
        s.screenshot('save-question')
        s.keys(None, 'Tab', 'Tab', 'space')
        xsession.wait_for(lambda: self.app.poll() is not None, 180, 'quitting')
        s.screenshot('quit')
        self.assertEqual(self.app.returncode, 0)
        self.assertEqual(self.assets_in_database(), FILE_COUNT)

    @staticmethod
    def converted(folder, names):
        """Whether every output is there and whole (flac's own test passes)."""
        for name in names:
            path = os.path.join(folder, name)
            if not os.path.exists(path):
                return False
            if subprocess.run(['flac', '-t', '-s', path], capture_output=True, timeout=60).returncode != 0:
                return False
        return True

    @staticmethod
    def samples(path):
        result = subprocess.run(['soxi', '-s', path], capture_output=True, text=True, timeout=60, check=True)
        return int(result.stdout.strip())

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
