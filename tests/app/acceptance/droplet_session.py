#!/usr/bin/env python3
"""A droplet used as a person uses one, in a virtual X server: its program is started with files while no
application runs; the application it starts is taken through its first launch by keyboard (licence
accepted, empty-database question skipped), converts the files with the droplet's settings, and quits by
itself once done. Exits 0 when the application ended within the deadline without a sanitizer report (its
output, which it inherits from the droplet, is kept in USER_FOLDER/output.txt and shown when it failed).

Run as: xvfb-run -a droplet_session.py DROPLET_PROGRAM APPLICATION_FOLDER USER_FOLDER SHOTS_FOLDER FILE...
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    program, application_folder, user_folder, shots = sys.argv[1:5]
    files = sys.argv[5:]
    env = xsession.fresh_environment(user_folder)
    # The droplet finds the application in the search path.
    env['PATH'] = application_folder + os.pathsep + env.get('PATH', '')
    screen = xsession.Screen(shots, 'droplet')

    output_path = os.path.join(user_folder, 'output.txt')
    output = open(output_path, 'w')
    subprocess.run([program] + files, env=env, check=True, timeout=60, stdout=output, stderr=subprocess.STDOUT)

    def application_runs():
        result = subprocess.run(['pgrep', '-u', str(os.getuid()), '-f', os.path.join(application_folder, 'brindlewood')],
                                capture_output=True, text=True)
        return result.returncode == 0

    window = screen.find('Licence Agreement', 120)
    screen.screenshot('licence')
    screen.keys(window, 'Return')
    window = screen.find('Your Library Is Empty', 120)
    screen.screenshot('empty-database')
    screen.keys(window, 'Escape')
    screen.gone('Your Library Is Empty', 30)
    screen.screenshot('converting')
    # The application started only for the droplet ends once the conversion is done.
    xsession.wait_for(lambda: not application_runs(), 180, 'the application ending after the conversion')
    output.close()
    with open(output_path, errors='replace') as f:
        said = f.read()
    if 'Sanitizer' in said or 'runtime error' in said:
        raise xsession.SessionError('the application reported a fault:\n' + said[-6000:])


if __name__ == '__main__':
    try:
        main()
    except xsession.SessionError as error:
        sys.exit('droplet session: %s' % error)
