"""A user's gestures on the program, made of X input and what AT-SPI and the
window manager show: clicking a control, choosing from the menus with the
mouse or the keyboard, waiting for a window and answering it."""

import time

from reader import Gone, extents

# The menus as a user knows them, for the keyboard: the captions in order.
MENU = {
    "&F.文件": ["&O.在新窗口中打开", "&A.另存为", "&P.打印", "&V.打印预览", "&U.页面设置", "&X.退出"],
    "&V.浏览": ["&F.前进", "&B.后退", "&H.到首页", "&S.到搜索页", "&R.刷新", "&S.停止", "&T.字体"],
    "&T.字体": ["&G.最大", "&L.较大", "&M.中等", "&S.较小", "&A.最小"],
    "&A.关于": ["&A.关于Vesko浏览器"],
}

# How long a window or a menu may take to show up on a loaded machine.
SHOW_BOUND_S = 10.0


class Unexpected(Exception):
    """Something a user waits for did not come (an invariant failure)."""


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def mnemonic(caption):
    i = caption.find("&")
    return caption[i + 1].lower() if i >= 0 and i + 1 < len(caption) else None


class User:
    def __init__(self, screen, reader, session):
        self.screen, self.reader, self.session = screen, reader, session
        self.main_id = self._find_main_window()

    def _find_main_window(self):
        end = time.monotonic() + 60
        while time.monotonic() < end:
            wins = self.screen.windows(self.session.app.pid)
            if wins:
                return wins[0].id
            time.sleep(0.2)
        raise Gone("the Main window never showed")

    # --- windows -------------------------------------------------------------

    def windows(self):
        return self.screen.windows(self.session.app.pid)

    def main_window(self):
        for w in self.windows():
            if w.id == self.main_id:
                return w
        return None

    def caption(self):
        main = self.main_window()
        return main.name if main else None

    def others(self):
        return [w for w in self.windows() if w.id != self.main_id]

    def wait_window(self, test, seconds=SHOW_BOUND_S, before=()):
        """A window of the program, new since `before`, that passes `test`."""
        old = {w.id for w in before}
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for w in self.windows():
                if w.id not in old and test(w):
                    return w
            self.reader.pump(0.1)
        return None

    def wait_gone(self, wid, seconds=SHOW_BOUND_S):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if all(w.id != wid for w in self.windows()):
                return True
            self.reader.pump(0.1)
        return False

    def focus(self, window):
        """Makes a window the active one, as a click on its frame would."""
        if window is None:
            raise Unexpected("a window to use is gone")
        if self.screen.active() != window.id:
            self.screen.activate(window.id)
        return self.screen.active() == window.id

    def focus_main(self):
        main = self.main_window()
        if main is None:
            raise Unexpected("the Main window is gone")
        return self.focus(main)

    # --- controls ------------------------------------------------------------

    def click(self, accessible, button=1, repeat=1):
        rect = extents(accessible)
        if rect is None:
            return False
        self.screen.click(*centre(rect), button=button, repeat=repeat)
        return True

    def click_address_box(self):
        self.focus_main()
        return self.click(self.reader.address)

    def menu_open(self):
        return self.reader.menu_open()

    def close_menus(self):
        """Esc while a menu is open, until none is; never an Esc too many,
        which would end the program."""
        for _ in range(4):
            self.reader.pump(0.2)
            if not self.menu_open():
                return True
            self.screen.key("Escape")
        self.reader.pump(0.2)
        return not self.menu_open()

    def open_menu(self, title, by_keys):
        first = self.reader.items_of(title)
        for _ in range(2):
            self.focus_main()
            if by_keys:
                self.screen.key("alt+" + mnemonic(title))
            else:
                self.click(self.reader.menu_item(title))
            if self.reader.wait(lambda: any(self.reader.showing(a) for a in first), SHOW_BOUND_S):
                return
            # A window that showed meanwhile took the focus, and a menu
            # closes when its window loses it: the user tries again.
            self.close_menus()
        raise Unexpected("the menu %s did not open" % title)

    def choose(self, path, by_keys):
        """Chooses a menu item by its path of captions from the menu bar."""
        self.open_menu(path[0], by_keys)
        for depth, caption in enumerate(path[1:], start=1):
            item = self.reader.menu_item(caption, within=path[depth - 1])
            last = depth == len(path) - 1
            if by_keys:
                self._press_mnemonic(path[depth - 1], caption)
            elif not self.click(item):
                raise Unexpected("the menu item %s is not on the screen" % caption)
            if not last:
                sub = self.reader.items_of(caption)
                if not self.reader.wait(lambda: any(self.reader.showing(a) for a in sub), SHOW_BOUND_S):
                    raise Unexpected("the submenu %s did not open" % caption)
        # A greyed item leaves its menu open.
        self.reader.pump(0.2)
        if self.menu_open():
            self.close_menus()

    def _press_mnemonic(self, menu_caption, caption):
        # Two items of one menu may share a letter: the first press selects
        # the first of them, each further press the next, and Return chooses.
        letter = mnemonic(caption)
        same = [c for c in self.menu_captions(menu_caption) if mnemonic(c) == letter]
        if len(same) <= 1:
            self.screen.key(letter)
            return
        self.screen.key(*([letter] * (same.index(caption) + 1)), "Return")

    @staticmethod
    def menu_captions(menu_caption):
        return [c for c in MENU.get(menu_caption, [])]

    # --- dialogs ---------------------------------------------------------------

    def wait_dialog(self, name, before, seconds=SHOW_BOUND_S):
        w = self.wait_window(lambda w: w.name == name, seconds, before)
        if w is None:
            raise Unexpected("no window %r showed" % name)
        if not self.focus(w):
            raise Unexpected("the window %r did not take the focus" % name)
        self.reader.pump(0.3)
        return w
