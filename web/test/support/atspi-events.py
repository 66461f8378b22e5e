#!/usr/bin/python3
# What a screen reader hears from the applications on this D-Bus session's
# accessibility bus, as one JSON line an event on stdout: the events Orca
# speaks from (text inserted, children added, focus, states, names), each
# with its object's role, name, text and live-region attributes. A line on
# stdin asks for something, and is answered by a line {"answer": ...}:
#   press NAME    the action of the push button or check box of that name
#   text NAME     the text of the objects of that role name ("log"), in order
#   nodes ROLES   each object of those role names (comma-separated; * for
#                 every one) in the pages, in order, with its name, text
#                 and states
#   ready         once the recorder listens

import json
import sys
import threading

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib  # noqa: E402

EVENTS = [
    'object:text-changed:insert',
    'object:children-changed:add',
    'object:state-changed:focused',
    'object:state-changed:checked',
    'object:property-change:accessible-name',
    'object:property-change:accessible-value',
    'object:property-change:accessible-description',
    'object:value-changed',
    'object:announcement',
    'window:activate',
]


def say(line):
    sys.stdout.write(json.dumps(line, ensure_ascii=False) + '\n')
    sys.stdout.flush()


def attributes(obj):
    try:
        return dict(obj.get_attributes() or {})
    except GLib.Error:
        return {}


def text_of(obj):
    try:
        text = obj.get_text_iface()
        if text:
            return Atspi.Text.get_text(text, 0, Atspi.Text.get_character_count(text))
    except GLib.Error:
        pass
    return ''


def describe(obj):
    if obj is None:
        return None
    try:
        return {
            'role': obj.get_role_name(),
            'name': obj.get_name() or '',
            'text': text_of(obj),
            'live': attributes(obj).get('container-live') or attributes(obj).get('live') or '',
            'states': [Atspi.StateType(s).value_nick for s in obj.get_state_set().get_states()],
        }
    except GLib.Error:
        return None


def heard(event):
    data = event.any_data
    said = {'type': event.type, 'detail1': event.detail1, 'source': describe(event.source)}
    if isinstance(data, str):
        said['data'] = data
    elif isinstance(data, Atspi.Accessible):
        said['child'] = describe(data)
    say(said)


def walk(obj, keep):
    found = []
    stack = [obj]
    while stack:
        node = stack.pop()
        try:
            if keep(node):
                found.append(node)
            stack.extend(reversed([node.get_child_at_index(i) for i in range(node.get_child_count())]))
        except GLib.Error:
            continue
    return found


def everything(keep):
    desktop = Atspi.get_desktop(0)
    found = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None:
            # What the events have cached may lag behind the tree.
            app.set_cache_mask(Atspi.Cache.NONE)
            app.clear_cache()
            found += walk(app, keep)
    return found


def press(name):
    for node in everything(lambda n: n.get_role_name() in ('push button', 'check box', 'toggle button')
                           and n.get_name() == name):
        action = node.get_action_iface()
        if action and Atspi.Action.get_n_actions(action) > 0:
            return Atspi.Action.do_action(action, 0)
    return False


# An object's text with what its children say in place of the characters
# that stand for them.
def said_in(obj):
    text = text_of(obj)
    if '\ufffc' not in text and text:
        return text
    parts = [said_in(obj.get_child_at_index(i)) for i in range(obj.get_child_count())]
    return '\n'.join(p for p in parts if p) or obj.get_name() or ''


def texts(role):
    return [said_in(n) for n in everything(lambda n: n.get_role_name() == role)]


def serve():
    for line in sys.stdin:
        word, _, rest = line.strip().partition(' ')
        GLib.idle_add(answer, word, rest)
    GLib.idle_add(Atspi.event_quit)


def answer(word, rest):
    try:
        if word == 'press':
            say({'answer': bool(press(rest))})
        elif word == 'text':
            say({'answer': texts(rest)})
        elif word == 'nodes':
            roles = rest.split(',')
            say({'answer': [describe(n) for page in everything(lambda n: n.get_role_name() == 'document web')
                            for n in walk(page, lambda n: '*' in roles or n.get_role_name() in roles)]})
        elif word == 'apps':
            desktop = Atspi.get_desktop(0)
            say({'answer': [desktop.get_child_at_index(i).get_name() for i in range(desktop.get_child_count())]})
        elif word == 'ready':
            say({'answer': True})
        else:
            say({'answer': None, 'error': f'no request {word}'})
    except GLib.Error as e:
        say({'answer': None, 'error': str(e)})
    return False


def main():
    listener = Atspi.EventListener.new(heard)
    for name in EVENTS:
        listener.register(name)
    threading.Thread(target=serve, daemon=True).start()
    Atspi.event_main()


main()
