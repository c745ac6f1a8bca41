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
    subprocess.run([program] + files, env=env, check=True, timeout=180, stdout=output, stderr=subprocess.STDOUT)

    # The application the droplet started, and no other instance of the same build (the person's own, or
    # another test's): its command line names the build's program and its environment holds this session's
    # own folders. Found once, then waited on by its process number.
    program_path = os.path.join(application_folder, 'brindlewood').encode()
    own_folder = ('XDG_RUNTIME_DIR=' + env['XDG_RUNTIME_DIR']).encode()

    def started_application():
        for entry in os.listdir('/proc'):
            if not entry.isdigit():
                continue
            try:
                with open('/proc/%s/cmdline' % entry, 'rb') as f:
                    command = f.read()
                if program_path not in command:
                    continue
                with open('/proc/%s/environ' % entry, 'rb') as f:
                    environment = f.read().split(b'\0')
            except OSError:
                continue
            if own_folder in environment:
                return int(entry)
        return None

    found = []
    xsession.wait_for(lambda: found.append(started_application()) or found[-1] is not None, 180,
                      'the application the droplet started')
    application = found[-1]

    def application_runs():
        # Once it has ended it is gone, or a zombie until whoever adopted it reaps it.
        try:
            with open('/proc/%d/stat' % application) as f:
                return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
        except OSError:
            return False

    window = screen.find('Licence Agreement')
    screen.screenshot('licence')
    screen.keys(window, 'Return')
    window = screen.find('Your Library Is Empty')
    screen.screenshot('empty-database')
    screen.keys(window, 'Escape')
    screen.gone('Your Library Is Empty')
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
