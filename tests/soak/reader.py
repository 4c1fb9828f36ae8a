"""The program as a screen reader meets it, through AT-SPI: the menu items,
the toolbar buttons and their states, the Address box, the status bar's
message and what it said over time, the page's links and its title."""

import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

# A page whose script never ends keeps its process from answering; no
# question waits on it longer than this.
CALL_TIMEOUT_MS = 1500

MENU_ROLES = (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM,
              pyatspi.ROLE_RADIO_MENU_ITEM)
STATUS_LABEL = "当前状态:"


class Gone(Exception):
    """The program's window is no longer there to read."""


def plain(caption):
    return caption.replace("&", "").replace("_", "")


def names_match(name, caption):
    # "&V.浏览" is read "V.浏览"; also accept it without the mnemonic letter.
    name = plain(name or "")
    return name == plain(caption) or name == plain(caption).split(".", 1)[-1]


def children(a):
    try:
        return [c for c in a if c is not None]
    except GLib.Error:
        return []


def find_all(root, wanted, stop=lambda a: False, limit=4000):
    found, todo, seen = [], [root], 0
    while todo and seen < limit:
        a = todo.pop(0)
        seen += 1
        try:
            if wanted(a):
                found.append(a)
            if stop(a):
                continue
        except GLib.Error:
            continue
        todo.extend(children(a))
    return found


def is_document(a):
    return a.getRole() == pyatspi.ROLE_DOCUMENT_WEB


def has(a, state):
    try:
        return a.getState().contains(state)
    except GLib.Error:
        return False


def extents(a):
    try:
        e = a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except (GLib.Error, NotImplementedError):
        return None
    return (e.x, e.y, e.width, e.height) if e.width > 0 and e.height > 0 and e.x > -10000 else None


def text_of(a):
    try:
        t = a.queryText()
        return t.getText(0, -1)
    except (GLib.Error, NotImplementedError):
        return None


class Reader:
    def __init__(self, pid, deadline_s=60):
        Atspi.set_timeout(CALL_TIMEOUT_MS, -1)
        self.pid = pid
        self.status_log = []  # (monotonic time, text) of every message the status bar showed
        self._context = GLib.MainContext.default()
        end = time.monotonic() + deadline_s
        while True:
            try:
                self._find_controls()
                break
            except (Gone, GLib.Error, IndexError):
                if time.monotonic() > end:
                    raise Gone("the program's window never showed its controls to AT-SPI")
                time.sleep(0.5)
        pyatspi.Registry.registerEventListener(self._on_text, "object:text-changed:insert")

    # --- finding ---------------------------------------------------------------

    def app(self):
        for a in children(pyatspi.Registry.getDesktop(0)):
            try:
                if a.get_process_id() == self.pid:
                    return a
            except GLib.Error:
                continue
        raise Gone("the program is not on the accessibility bus")

    def top_levels(self):
        return children(self.app())

    def _find_controls(self):
        frames = [f for f in self.top_levels()
                  if find_all(f, lambda a: a.getRole() == pyatspi.ROLE_MENU_BAR, is_document, 200)]
        self.frame = frames[0]
        everything = find_all(self.frame, lambda a: True, is_document)
        self.menu = [a for a in everything if a.getRole() in MENU_ROLES]
        # Items by the caption of the menu that holds them; titles in the bar are not items.
        self.items = {}
        self.holder = {}
        for a in self.menu:
            holder = a.parent
            # A submenu may stand between an item and the named item that opens it.
            while holder.getRole() == pyatspi.ROLE_MENU and not holder.name:
                holder = holder.parent
            if holder.getRole() == pyatspi.ROLE_MENU:
                self.items.setdefault(plain(holder.name), []).append(a)
                self.holder[a] = holder
        self.buttons = [a for a in everything if a.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        label = [a for a in everything if text_of(a) == STATUS_LABEL][0]
        # The message is the status bar's other label.
        bar = label.parent
        while len(find_all(bar, lambda a: a.getRole() == pyatspi.ROLE_LABEL)) < 2:
            bar = bar.parent
        self.message = [a for a in find_all(bar, lambda a: a.getRole() == pyatspi.ROLE_LABEL)
                        if text_of(a) != STATUS_LABEL][0]
        grips = find_all(bar, lambda a: a.getRole() == pyatspi.ROLE_DRAWING_AREA)
        self.grip = grips[0] if grips else None
        self.address = [a for a in everything if a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
                        and has(a, pyatspi.STATE_EDITABLE)][0]

    def menu_item(self, caption, within=None):
        for a in self.menu:
            if names_match(a.name, caption) and (within is None or names_match(self.holder.get(a, a.parent).name, within)):
                return a
        raise Gone("no menu item %s" % caption)

    def items_of(self, caption):
        for holder, items in self.items.items():
            if names_match(holder, caption):
                return items
        return []

    def popup_items(self):
        """The items of a menu popped up by itself (not from the menu bar)."""
        found = []
        for top in self.top_levels():
            if top.getRole() == pyatspi.ROLE_WINDOW:
                found += [a for a in find_all(top, lambda a: a.getRole() in MENU_ROLES[1:]) if self.showing(a)]
        return found

    def menu_open(self):
        return any(self.showing(a) for items in self.items.values() for a in items) or bool(self.popup_items())

    def button(self, tooltip, part=0):
        """A toolbar button by its tooltip; part 1 is a drop-down's arrow."""
        matching = [b for b in self.buttons if tooltip in (b.name or "") or tooltip in (b.description or "")]
        matching.sort(key=lambda b: (extents(b) or (0,))[0])
        if len(matching) <= part:
            raise Gone("no toolbar button %s" % tooltip)
        return matching[part]

    # --- reading ---------------------------------------------------------------

    def alive(self):
        try:
            self.frame.getState()
            return True
        except GLib.Error:
            return False

    def status(self):
        return text_of(self.message)

    def address_text(self):
        return text_of(self.address)

    def caret(self):
        try:
            return self.address.queryText().caretOffset
        except GLib.Error:
            return None

    def sensitive(self, a):
        return has(a, pyatspi.STATE_SENSITIVE)

    def checked(self, a):
        return has(a, pyatspi.STATE_CHECKED)

    def showing(self, a):
        return has(a, pyatspi.STATE_SHOWING) and extents(a) is not None

    def document(self):
        docs = find_all(self.frame, is_document, is_document)
        return docs[0] if docs else None

    def page_title(self):
        doc = self.document()
        try:
            return doc.name if doc is not None else None
        except GLib.Error:
            return None

    def _in_document(self, roles, states=(), count=2000):
        """The document's objects of the roles, with all the states, in the
        page's order."""
        doc = self.document()
        if doc is None:
            return []
        try:
            col = doc.queryCollection()
            rule = col.createMatchRule(pyatspi.StateSet(*states).raw(), col.MATCH_ALL if states else col.MATCH_NONE,
                                       {}, col.MATCH_NONE, roles, col.MATCH_ANY, [], col.MATCH_NONE, False)
            return list(col.getMatches(rule, col.SORT_ORDER_CANONICAL, count, True))
        except (GLib.Error, NotImplementedError):
            return []

    def links(self, count=2000):
        return self._in_document([pyatspi.ROLE_LINK], count=count)

    def fields(self):
        """The text fields a user can type into (search boxes, a form's
        fields, textareas); no password fields."""
        return self._in_document([pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT], [pyatspi.STATE_EDITABLE], 200)

    def pane_rect(self):
        """Where the page is on the screen: the band of the window between
        the Address box and the status bar. Nothing above the page's
        document tells it: the engine's own objects there report extents
        that move as the page scrolls (scrolled down, their centre is above
        the window, where a wheel turned would land on the title bar and
        shade the window), and the pane's object in the window takes the
        whole client area's."""
        if self.document() is None:
            return None
        area, box, bar = extents(self.frame), extents(self.address), extents(self.message)
        if area is None or box is None or bar is None:
            return None
        top, bottom = box[1] + box[3] + 4, bar[1] - 4
        if bottom - top < 8:
            return None
        return (area[0], top, area[2], bottom - top)

    # --- events ----------------------------------------------------------------

    def _on_text(self, event):
        if event.source is self.message:
            self.status_log.append((time.monotonic(), event.any_data))

    def pump(self, seconds=0.0):
        """Takes in what the bus has delivered, for at least `seconds`."""
        end = time.monotonic() + seconds
        while True:
            while self._context.iteration(False):
                pass
            if time.monotonic() >= end:
                return
            time.sleep(0.01)

    def wait(self, condition, seconds, step=0.05):
        end = time.monotonic() + seconds
        while True:
            self.pump()
            try:
                value = condition()
            except GLib.Error:
                value = None
            if value or time.monotonic() >= end:
                return value
            time.sleep(step)
