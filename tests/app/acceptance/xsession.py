"""Driving the application in a virtual X server by keyboard, as a person would, for the acceptance tests.

Xvfb runs no window manager: a window is found by its title with `xdotool search --sync`, given the
keyboard focus with `xdotool windowfocus --sync` (activating needs a window manager) and typed into with
`xdotool key`/`type`. Every wait has a deadline, so a window that never comes fails the test instead of
holding the run up; each step leaves a screenshot of the whole screen in the folder given.
"""
import os
import subprocess
import time


class SessionError(AssertionError):
    pass


def fresh_environment(folder, extra=None):
    """The process environment with the user's folders (configuration, data, state, cache, runtime) new and
    empty under the folder, so that nothing of the user's real library or settings is read or touched."""
    env = dict(os.environ)
    for name in ('config', 'data', 'state', 'cache', 'runtime', 'home'):
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    os.chmod(os.path.join(folder, 'runtime'), 0o700)
    env.update(XDG_CONFIG_HOME=os.path.join(folder, 'config'), XDG_DATA_HOME=os.path.join(folder, 'data'),
               XDG_STATE_HOME=os.path.join(folder, 'state'), XDG_CACHE_HOME=os.path.join(folder, 'cache'),
               XDG_RUNTIME_DIR=os.path.join(folder, 'runtime'), HOME=os.path.join(folder, 'home'),
               BRINDLEWOOD_AUDIO='null', LANG='C.UTF-8', LC_ALL='C.UTF-8')
    # A sanitizer build reports leaks at exit: those of the system's libraries are not ours.
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'leak-suppressions.txt')
    env['LSAN_OPTIONS'] = 'suppressions=' + suppressions + ':print_suppressions=0'
    for name in ('QT_QPA_PLATFORM', 'XDG_CURRENT_DESKTOP', 'DESKTOP_SESSION', 'WAYLAND_DISPLAY'):
        env.pop(name, None)
    if extra:
        env.update(extra)
    return env


def xdotool(*arguments, timeout=60):
    result = subprocess.run(['xdotool'] + [str(a) for a in arguments], capture_output=True, text=True,
                            timeout=timeout)
    return result.returncode, result.stdout.strip()


class Screen:
    """The display of the run, with its windows found by title and a screenshot per step."""

    def __init__(self, shots_folder, prefix):
        self.shots = shots_folder
        self.prefix = prefix
        self.step = 0
        os.makedirs(shots_folder, exist_ok=True)
        # A shot left by an earlier run would be taken for this run's.
        for name in os.listdir(shots_folder):
            if name.startswith(prefix + '-') and name.endswith('.png'):
                os.remove(os.path.join(shots_folder, name))
        if not os.environ.get('DISPLAY'):
            raise SessionError('no display: run under xvfb-run -a')

    def screenshot(self, name):
        self.step += 1
        path = os.path.join(self.shots, '%s-%02d-%s.png' % (self.prefix, self.step, name))
        subprocess.run(['import', '-window', 'root', path], capture_output=True, timeout=30, check=True)
        return path

    def grab(self):
        """The screen's rows of pixels as they are now."""
        geometry = subprocess.run(['xdotool', 'getdisplaygeometry'], capture_output=True, text=True,
                                  timeout=60, check=True).stdout.split()
        pixels = subprocess.run(['import', '-window', 'root', '-depth', '8', 'rgb:-'], capture_output=True,
                                timeout=60, check=True).stdout
        width = int(geometry[0]) * 3
        return [pixels[i:i + width] for i in range(0, len(pixels), width)]

    # A text field's blinking caret changes this many rows of the screen at most.
    CARET_ROWS = 24

    @staticmethod
    def _rows_changed(one, other):
        return sum(1 for a, b in zip(one, other) if a != b) + abs(len(one) - len(other))

    def settled(self, before, what, deadline=180.0, still=1.0):
        """Waits until the screen differs from the rows grabbed before (the application has begun to show
        the answer to what it was asked), then holds still for a while but for a caret's blinking (it has
        shown all of it): on a loaded machine an answer may take many times as long as on a quiet one."""
        end = time.monotonic() + deadline
        last, since, answered = before, time.monotonic(), False
        while time.monotonic() < end:
            now = self.grab()
            answered = answered or self._rows_changed(now, before) > self.CARET_ROWS
            if self._rows_changed(now, last) > self.CARET_ROWS:
                since = time.monotonic()
            elif answered and time.monotonic() - since >= still:
                return
            last = now
            time.sleep(0.2)
        self.screenshot('unsettled')
        raise SessionError('the screen did not settle after %s within %.0f s' % (what, deadline))

    def find(self, title, deadline=180.0, process=None):
        """The visible window whose title matches the pattern, waiting for it until the deadline; fails
        at once when the process given has ended."""
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if process is not None and process.poll() is not None:
                raise SessionError('the application ended (status %s) while "%s" was awaited'
                                   % (process.returncode, title))
            try:
                code, out = xdotool('search', '--sync', '--onlyvisible', '--name', title, timeout=2)
            except subprocess.TimeoutExpired:
                continue
            if code == 0 and out:
                return out.split()[0]
        self.screenshot('missing')
        raise SessionError('no window "%s" within %.0f s' % (title, deadline))

    def gone(self, title, deadline=180.0):
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            code, out = xdotool('search', '--onlyvisible', '--name', title)
            if code != 0 or not out:
                return
            time.sleep(0.2)
        raise SessionError('the window "%s" is still there after %.0f s' % (title, deadline))

    def focus(self, window):
        code, _ = xdotool('windowfocus', '--sync', window)
        if code != 0:
            raise SessionError('could not focus window %s' % window)
        # The toolkit moves its own focus once the window has the server's.
        time.sleep(0.3)

    def keys(self, window, *keys):
        """Focuses the window and presses the keys in turn; with no window, they go where the keyboard
        focus is (a sheet without a title of its own takes it when it opens)."""
        if window is not None:
            self.focus(window)
        for key in keys:
            code, _ = xdotool('key', '--clearmodifiers', '--delay', '80', key)
            if code != 0:
                raise SessionError('could not press %s' % key)
            time.sleep(0.15)

    def type(self, window, text):
        self.focus(window)
        code, _ = xdotool('type', '--clearmodifiers', '--delay', '40', text)
        if code != 0:
            raise SessionError('could not type %r' % text)


def wait_for(condition, deadline, what, process=None):
    """Waits until the condition holds; fails at the deadline, or at once when the process given ended."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if condition():
            return
        if process is not None and process.poll() is not None:
            raise SessionError('the application ended (status %s) while waiting for %s'
                               % (process.returncode, what))
        time.sleep(0.25)
    raise SessionError('%s did not happen within %.0f s' % (what, deadline))
