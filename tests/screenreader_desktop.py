#!/usr/bin/python3
# What a screen reader hears from the desktop's window over AT-SPI, on an
# X server, a D-Bus session and an accessibility bus of the test's own
# (Debian's xvfb, dbus, at-spi2-core and python3-pyatspi): at start the
# journal's start-up lines and the state; after "Событие 1", pressed as a
# screen reader presses it, the step's lines in the journal's order and the
# new state, as a notification that shows (Orca speaks one as it shows),
# while the journal keeps the keyboard; an unticked kind of line is left out
# of what is said as it is of the journal.
#   screenreader_desktop.py TIVLON

import os
import subprocess
import sys
import tempfile
import time
import warnings

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib  # noqa: E402

PROGRAM = sys.argv[1]
# Roles are compared by value, not by name: at-spi2-core 2.5x (Debian 13)
# names a push button "button".
# The interfaces' getters, which Debian's pyatspi still offers.
warnings.filterwarnings('ignore', category=DeprecationWarning)
failures = []


def started(args, fd_out):
    """A server whose first line on the descriptor says where it is."""
    read, write = os.pipe()
    p = subprocess.Popen([a.replace('FD', str(write)) for a in args], pass_fds=(write,),
                         stdout=write if fd_out == 1 else subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    line = b''
    while not line.endswith(b'\n'):
        chunk = os.read(read, 256)
        if not chunk:
            raise SystemExit(f'{args[0]} did not start')
        line += chunk
    os.close(read)
    return p, line.decode().strip()


def wait_for(check, seconds, what):
    """Runs the events' loop until check() is true; fails saying what it saw."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        context.iteration(False)
        time.sleep(0.01)
    value = check()
    if not value:
        raise AssertionError(what())
    return value


def find(node, keep):
    try:
        if keep(node):
            return node
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            found = child and find(child, keep)
            if found:
                return found
    except GLib.Error:
        pass
    return None


def text(node):
    t = node.get_text_iface()
    return Atspi.Text.get_text(t, 0, Atspi.Text.get_character_count(t)) if t else ''


def main():
    x, display = started(['Xvfb', '-displayfd', 'FD', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'], 0)
    bus, address = started(['dbus-daemon', '--session', '--nofork', '--print-address=FD'], 0)
    runtime = tempfile.mkdtemp(prefix='tivlon-atspi-')
    os.environ.update(DISPLAY=f':{display}', DBUS_SESSION_BUS_ADDRESS=address, XDG_RUNTIME_DIR=runtime,
                      QT_QPA_PLATFORM='xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1')
    os.environ.pop('WAYLAND_DISPLAY', None)
    for prop in ('IsEnabled', 'ScreenReaderEnabled'):
        subprocess.run(['dbus-send', '--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
                        'org.freedesktop.DBus.Properties.Set', 'string:org.a11y.Status', f'string:{prop}',
                        'variant:boolean:true'], check=True, stdout=subprocess.DEVNULL)
    heard = []
    # Each notification shown, by what it says.
    listener = Atspi.EventListener.new(lambda e: e.detail1 and e.source
                                       and e.source.get_role() == Atspi.Role.NOTIFICATION
                                       and heard.append(e.source.get_name()))
    listener.register('object:state-changed:showing')
    program = subprocess.Popen([PROGRAM])
    try:
        desktop = Atspi.get_desktop(0)
        app = wait_for(lambda: find(desktop, lambda n: n.get_role() == Atspi.Role.APPLICATION
                                    and n.get_process_id() == program.pid), 20,
                       lambda: 'the program never came onto the accessibility bus')
        journal = wait_for(lambda: find(app, lambda n: n.get_role() == Atspi.Role.TEXT
                                        and n.get_name() == 'Журнал работы'), 10, lambda: 'no journal in the tree')
        scene = find(app, lambda n: n.get_role() == Atspi.Role.PANEL and n.get_name() == 'Главное окно')

        def lines():
            return [l for l in text(journal).split('\n') if l]

        def state():
            parts = [scene.get_description()]
            face = find(scene, lambda n: n.get_name() == 'Лицо')
            if face is not None:
                parts.append(f'Лицо: {face.get_description()}')
            return '. '.join(parts)

        start = wait_for(lambda: len(lines()) >= 10 and lines(), 10, lambda: f'the start-up lines: {lines()}')
        # The first may show before the program hears that anyone listens:
        # it is read where it stands.
        want = '\n'.join(start + [state()])
        notice = lambda: find(app, lambda n: n.get_role() == Atspi.Role.NOTIFICATION)
        wait_for(lambda: notice() and notice().get_name() == want, 10,
                 lambda: f'at start, the notification says {notice() and notice().get_name()!r}, '
                 'not the start-up lines and the state')
        focused = journal.get_state_set().contains(Atspi.StateType.FOCUSED)

        def step(button, what):
            had = lines()
            told = len(heard)
            target = find(app, lambda n: n.get_name() == button
                          and n.get_role() in (Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX))
            if target is None:
                raise AssertionError(f'no {button} in the tree')
            Atspi.Action.do_action(target.get_action_iface(), 0)
            wait_for(lambda: len(lines()) > len(had), 10, lambda: f'{button} wrote nothing')
            want = '\n'.join(lines()[len(had):] + [state()])
            wait_for(lambda: want in heard[told:], 10,
                     lambda: f'{what}: the notifications said {heard[told:]!r}, not {want!r}')
            return lines()[len(had):]

        first = step('Событие 1', 'after "Событие 1"')
        if not any('Отправлено событие 1' in l for l in first):
            failures.append(f'"Событие 1" wrote {first}')
        if journal.get_state_set().contains(Atspi.StateType.FOCUSED) != focused:
            failures.append('the keyboard focus left the journal or came to it with the step')
        # The events' kind unticked: the box's toggle, then a step without them.
        box = find(app, lambda n: n.get_name() == 'события' and n.get_role() == Atspi.Role.CHECK_BOX)
        Atspi.Action.do_action(box.get_action_iface(), 0)
        wait_for(lambda: not box.get_state_set().contains(Atspi.StateType.CHECKED), 5, lambda: 'события stayed ticked')
        # Waits out the first step's move, while the panel is locked.
        button = find(app, lambda n: n.get_name() == 'Событие 2' and n.get_role() == Atspi.Role.PUSH_BUTTON)
        wait_for(lambda: button.get_state_set().contains(Atspi.StateType.ENABLED), 10, lambda: 'the panel stayed locked')
        second = step('Событие 2', 'after the tick and "Событие 2"')
        if any('Отправлено событие' in l for l in second):
            failures.append(f'an unticked line was written: {second}')
    except AssertionError as e:
        failures.append(str(e))
    finally:
        program.terminate()
        program.wait(10)
        bus.terminate()
        x.terminate()
    for f in failures:
        print(f'FAIL: {f}', file=sys.stderr)
    print(f'{"FAIL" if failures else "PASS"}: what a screen reader hears from the window')
    return 1 if failures else 0


sys.exit(main())
