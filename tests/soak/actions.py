"""What the randomized user does, one action at a time. Each action takes the
run and a few random numbers drawn for it alone (the same count for every
action, so that a seed always gives the same sequence of actions) and says
what it did."""

import os
import signal
import time

from corpus_server import FORMS_PATH
from reader import extents, has, pyatspi, text_of
from user import Unexpected, centre

TEXT_SIZES = ["&A.最小", "&S.较小", "&M.中等", "&L.较大", "&G.最大"]  # by level
NAVIGATION = {  # menu item -> toolbar tooltip, where the toolbar has one
    "&F.前进": "前进", "&B.后退": "后退", "&H.到首页": "首页", "&S.到搜索页": None,
    "&R.刷新": "刷新", "&S.停止": "停止",
}
WORDS = ["北京", "浏览器", "你好 世界", "文档", "python 教程", "天气预报"]
# Typed into a page's fields. Latin only: Chinese reaches a page through an
# input method (e2e.input_method checks that). xdotool types a character the
# keyboard lacks by remapping a key for it, and after such keys typed into a
# page the window now and then answered the X events that followed only when
# a further one came, with the engine's own input method as with ours.
TYPED = ["hello", "python 3", "search words", "Vesko", "a b c", "x"]
GARBAGE = ["::::", "http://", "a b c", "%zz%", "ht!tp://x", "[::1", "//", "javascript:void(0)",
           "?", "...", "http://[::1]:1/", "中文/路径?q=一"]


def pick(items, r):
    return items[min(int(r * len(items)), len(items) - 1)]


# --- typing and clicking in the page -------------------------------------------

def typed_address(run, r):
    kind = r[1]
    if kind < 0.6:
        return run.server.url(pick(run.pages, r[2]))
    if kind < 0.8:
        return run.server.url(pick(run.odd_paths, r[2]))
    if kind < 0.88:
        return pick(WORDS, r[2])
    if kind < 0.96:
        return pick(GARBAGE, r[2])
    return "https://127.0.0.1:%d/secret" % run.server.https_port


def type_address(run, r):
    text = typed_address(run, r)
    run.user.click_address_box()
    run.screen.key("ctrl+a")
    run.screen.type(text)
    run.screen.key("Return")
    return "type %r, Enter" % text


def visible_in_page(run, found, r, tries=60):
    """One of the page's objects whose centre is in view, from the r-th on."""
    pane = run.reader.pane_rect()
    if not found or pane is None:
        return None, pane
    start = int(r * len(found))
    for i in range(min(tries, len(found))):
        a = found[(start + i) % len(found)]
        rect = extents(a)
        if rect and pane[0] <= rect[0] + rect[2] // 2 < pane[0] + pane[2] \
                and pane[1] <= rect[1] + rect[3] // 2 < pane[1] + pane[3]:
            return a, pane
    return None, pane


def visible_links(run, r, tries=60):
    return visible_in_page(run, run.reader.links(), r, tries)


def click_link(run, r):
    run.user.focus_main()
    link, pane = visible_links(run, r[1])
    if link is None:
        return click_page(run, r)
    name = link.name
    run.user.click(link)
    return "click the link %r" % name


def click_page(run, r):
    run.user.focus_main()
    pane = run.reader.pane_rect()
    if pane is None:
        return "click in the page: no page"
    x, y = pane[0] + int(r[2] * pane[2]), pane[1] + int(r[3] * pane[3])
    run.screen.click(x, y)
    return "click in the page at %d,%d" % (x - pane[0], y - pane[1])


def type_in_page(run, r):
    """Types into a text field of the page (a search box, a form's field, a
    textarea), the field emptied first: it then holds what was typed, and the
    page is drawn again. Where none is in view, the run's page of forms is
    opened first; a single-line field sometimes gets Enter after."""
    run.user.focus_main()
    field, pane = visible_in_page(run, run.reader.fields(), r[1])
    opened = ""
    if field is None:
        opened = "open the forms page, "
        run.user.click_address_box()
        run.screen.key("ctrl+a")
        run.screen.type(run.server.url(FORMS_PATH))
        run.screen.key("Return")
        if not run.reader.wait(lambda: run.user.caption() == "表单", 30):
            raise Unexpected("the forms page did not show")
        field, pane = visible_in_page(run, run.reader.fields(), r[1])
        if field is None:
            raise Unexpected("the forms page shows no field")
    text = pick(TYPED, r[2])
    rect = extents(field)
    if rect is None:
        return "%stype into the page: its field went away" % opened
    x0, y0 = max(rect[0], pane[0]), max(rect[1], pane[1])
    area = (x0, y0, min(rect[0] + rect[2], pane[0] + pane[2]) - x0, min(rect[1] + rect[3], pane[1] + pane[3]) - y0)
    run.user.click(field)
    run.screen.key("ctrl+a", "BackSpace")
    if not run.reader.wait(lambda: text_of(field) == "", 5):
        raise Unexpected("Ctrl+A, BackSpace in a field of the page left %r in it" % text_of(field))
    before = run.screen.grab(area)
    run.screen.type(text)
    if not run.reader.wait(lambda: text_of(field) == text, 5):
        raise Unexpected("%r typed into a field of the page, the field holds %r" % (text, text_of(field)))
    if not run.reader.wait(lambda: run.screen.grab(area) != before, 5, step=0.2):
        raise Unexpected("%r typed into a field of the page, which holds it, but the page was not drawn again" % text)
    multi_line = has(field, pyatspi.STATE_MULTI_LINE)
    done = "%stype %r into a %s of the page" % (opened, text, "textarea" if multi_line else "field")
    if r[3] < 0.3 and not multi_line:
        run.screen.key("Return")
        done += ", Enter"
    return done


def scroll(run, r):
    run.user.focus_main()
    pane = run.reader.pane_rect()
    if pane is None:
        return "scroll: no page"
    if r[1] < 0.6:
        down = r[2] < 0.7
        clicks = 1 + int(r[3] * 8)
        run.screen.wheel(*centre(pane), down, clicks)
        return "scroll the wheel %s %d" % ("down" if down else "up", clicks)
    # The keyboard in the page: Tab from the Address box takes the focus there.
    key = pick(["Page_Down", "Page_Up", "space", "End", "Home", "Down", "Up"], r[2])
    run.user.click_address_box()
    run.screen.key("Tab", key)
    return "Tab into the page, %s" % key


def hover(run, r):
    run.user.focus_main()
    link, pane = visible_links(run, r[1])
    if link is None:
        if pane is None:
            return "move the pointer: no page"
        run.screen.move(pane[0] + int(r[2] * pane[2]), pane[1] + int(r[3] * pane[3]))
        return "move the pointer over the page"
    run.screen.move(*centre(extents(link)))
    return "move the pointer over the link %r" % link.name


# --- toolbar and menus -----------------------------------------------------------

def navigate_toolbar(run, r):
    item = pick([k for k, v in NAVIGATION.items() if v], r[1])
    run.user.focus_main()
    run.user.click(run.reader.button(NAVIGATION[item]))
    return "toolbar %s" % NAVIGATION[item]


def navigate_menu(run, r):
    item = pick(list(NAVIGATION), r[1])
    by_keys = r[2] < 0.5
    run.user.choose(["&V.浏览", item], by_keys)
    return "menu 浏览 > %s%s" % (item, " by keys" if by_keys else "")


def text_size_menu(run, r):
    level = min(int(r[1] * 5), 4)
    by_keys = r[2] < 0.5
    run.user.choose(["&V.浏览", "&T.字体", TEXT_SIZES[level]], by_keys)
    run.text_size = level
    return "menu 浏览 > 字体 > %s%s" % (TEXT_SIZES[level], " by keys" if by_keys else "")


def text_size_toolbar(run, r):
    run.user.focus_main()
    if r[1] < 0.3:
        run.user.click(run.reader.button("字体", 0))
        run.text_size = 2
        return "toolbar 字体"
    run.user.click(run.reader.button("字体", 1))
    shown = run.reader.wait(run.reader.popup_items, 10)
    if not shown:
        raise Unexpected("the 字体 drop-down did not open")
    if r[2] < 0.2:
        run.user.close_menus()
        return "toolbar 字体 drop-down, Esc"
    level = min(int(r[3] * 5), 4)
    target = [a for a in shown if a.name and a.name.endswith(TEXT_SIZES[level].split(".")[-1])]
    if not target:
        raise Unexpected("the drop-down lacks %s" % TEXT_SIZES[level])
    run.user.click(target[0])
    run.text_size = level
    run.reader.pump(0.2)
    if run.user.menu_open():
        run.user.close_menus()
    return "toolbar 字体 drop-down > %s" % TEXT_SIZES[level]


def escape_menu(run, r):
    title = pick(["&F.文件", "&V.浏览", "&A.关于"], r[1])
    by_keys = r[2] < 0.5
    run.user.open_menu(title, by_keys)
    if not run.user.close_menus():
        raise Unexpected("Esc did not close the menu %s" % title)
    return "open the menu %s%s, Esc" % (title, " by keys" if by_keys else "")


# --- the window ----------------------------------------------------------------

def resize(run, r):
    main = run.user.main_window()
    run.user.focus(main)
    if r[1] < 0.35:
        # A double click on the title bar maximises, or restores.
        left, right, top, _ = main.frame
        was = run.screen.maximised(main.id)
        run.screen.click(main.x + main.width // 2, main.y - top // 2, repeat=2)
        changed = run.reader.wait(lambda: run.screen.maximised(main.id) != was, 5)
        return "double-click the title bar (%s)%s" % ("restore" if was else "maximise",
                                                    "" if changed else ", nothing changed")
    if run.screen.maximised(main.id):
        return resize(run, [r[0], 0.0] + list(r[2:]))
    grip = run.reader.grip
    if grip is None or extents(grip) is None:
        return "resize: no size grip"
    gx, gy = centre(extents(grip))
    sw, sh = run.screen.size
    # Wide enough that the Address box stays on the screen.
    w = 520 + int(r[2] * (sw - 600))
    h = 260 + int(r[3] * (sh - 340))
    run.screen.drag(gx, gy, main.x + w - 6, main.y + h - 6)
    return "drag the size grip to %dx%d" % (w, h)


def kill_web_process(run, r):
    pids = run.session.web_processes()
    if not pids:
        return "kill a web process: none running"
    pid = pick(sorted(pids), r[1])
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        return "kill web process %d: already gone" % pid
    run.crashes_caused += 1
    return "kill web process %d (SIGKILL)" % pid


def wait_a_moment(run, r):
    time.sleep(0.2 + r[1])
    return "wait"
