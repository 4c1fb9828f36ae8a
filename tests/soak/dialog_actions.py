"""Actions through the program's dialogs and further windows: Save As in both
formats, Print Preview, Page Setup, Open in new window, the About box, and
closing separate windows. Dialogs are answered by keys where a user would."""

import os
import time

import pyatspi

from actions import pick, typed_address
from checks import shortened
from reader import extents, find_all, text_of
from user import Unexpected

HTML_ONLY_FILTER = "网页，仅 HTML (*.html)"
PREVIEW = "打印预览"
INPUT_DIALOG = "打开新网页"
ABOUT = "===="
# Saving a big page gathers all of it first; printing one to PDF takes longer.
SAVE_BOUND_S = 60.0
PREVIEW_BOUND_S = 120.0


def window_accessible(run, name):
    for top in run.reader.top_levels():
        try:
            if top.name == name:
                return top
        except Exception:
            continue
    return None


def find_role(root, role, name=None):
    return [a for a in find_all(root, lambda a: a.getRole() == role and (name is None or a.name == name))]


def save_as(run, r):
    by_keys = r[1] < 0.5
    html_only = r[2] < 0.5
    before = run.user.windows()
    run.user.choose(["&F.文件", "&A.另存为"], by_keys)
    dialog = run.user.wait_dialog("另存为", before)
    if html_only:
        choose_filter(run, HTML_ONLY_FILTER)
    run.save_count += 1
    path = os.path.join(run.session.saves, "page-%d.%s" % (run.save_count, "html" if html_only else "mht"))
    name_box = [a for a in find_role(window_accessible(run, "另存为"), pyatspi.ROLE_TEXT)
                if run.reader.showing(a)]
    if name_box:
        run.user.click(name_box[0])
    run.screen.key("ctrl+a")
    run.screen.type(path)
    run.screen.key("Return")
    if not run.user.wait_gone(dialog.id):
        raise Unexpected("the Save As dialog stayed after Enter")
    told = run.user.wait_window(lambda w: w.dialog, 2.0, before)
    outcome = "saved" if wait_file(path, SAVE_BOUND_S, run) else "not saved"
    if told is not None:
        outcome += ", told %r" % run.sweep_dialogs()
    return "Save As %s into %s%s: %s" % ("HTML only" if html_only else "complete page",
                                         os.path.basename(path), " by keys" if by_keys else "", outcome)


def choose_filter(run, name):
    dialog = window_accessible(run, "另存为")
    combos = [c for c in find_role(dialog, pyatspi.ROLE_COMBO_BOX) if run.reader.showing(c)]
    # The file type is the chooser's last drop-down.
    if not combos:
        raise Unexpected("the Save As dialog shows no file type")
    run.user.click(combos[-1])
    item = run.reader.wait(lambda: [a for a in find_role(combos[-1], pyatspi.ROLE_MENU_ITEM, name)
                                    if run.reader.showing(a)], 5)
    if not item:
        raise Unexpected("the file type %s is not offered" % name)
    run.user.click(item[0])
    run.reader.pump(0.3)


def wait_file(path, seconds, run):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.exists(path):
            return True
        if any(w.dialog for w in run.user.others()):
            return False  # the program is telling something instead
        run.reader.pump(0.2)
    return False


def print_preview(run, r):
    by_keys = r[1] < 0.5
    before = run.user.windows()
    run.user.choose(["&F.文件", "&V.打印预览"], by_keys)
    started = time.monotonic()
    w = run.user.wait_window(lambda w: w.name == PREVIEW or w.dialog, PREVIEW_BOUND_S, before)
    if w is None:
        raise Unexpected("Print Preview showed nothing in %d s" % PREVIEW_BOUND_S)
    if w.name != PREVIEW:
        return "Print Preview: told %r" % run.sweep_dialogs()
    took = time.monotonic() - started
    run.user.focus(w)
    preview = window_accessible(run, PREVIEW)
    labels = lambda: [text_of(a) for a in find_role(preview, pyatspi.ROLE_LABEL)]  # noqa: E731
    pages = [t for t in labels() if t and t.startswith("第 ")]
    turns = int(r[2] * 4)
    for _ in range(turns):
        run.screen.key(pick(["Page_Down", "Next", "Down"], r[3]))
        nxt = [b for b in find_role(preview, pyatspi.ROLE_PUSH_BUTTON) if "下一页" in (b.name or "")]
        if nxt and r[3] < 0.5:
            run.user.click(nxt[0])
    run.reader.pump(0.3)
    after = [t for t in labels() if t and t.startswith("第 ")]
    how = close_window(run, w, r[4])
    return "Print Preview (%.1f s, %s), %d page turns (%s), closed by %s" % (
        took, pages[0] if pages else "?", turns, after[0] if after else "?", how)


def close_window(run, w, r):
    """Closes a window as a user does: its own close button, Esc, or the
    window manager's Alt+F4."""
    run.user.focus(w)
    acc = window_accessible(run, w.name)
    closers = [b for b in find_role(acc, pyatspi.ROLE_PUSH_BUTTON) if (b.name or "") in ("关闭", "关闭(_C)", "关闭(C)")] \
        if acc is not None else []
    if r < 0.4 and closers:
        run.user.click(closers[0])
        how = "its 关闭 button"
    elif r < 0.7 and w.name == PREVIEW:
        run.screen.key("Escape")
        how = "Esc"
    else:
        run.screen.key("alt+F4")
        how = "Alt+F4"
    if not run.user.wait_gone(w.id):
        if how == "Esc":
            run.screen.key("alt+F4")
            if run.user.wait_gone(w.id):
                return "Esc (which did nothing), then Alt+F4"
        raise Unexpected("the window %r stayed after %s" % (w.name, how))
    return how


def page_setup(run, r):
    by_keys = r[1] < 0.5
    before = run.user.windows()
    run.user.choose(["&F.文件", "&U.页面设置"], by_keys)
    w = run.user.wait_window(lambda w: True, 15, before)
    if w is None:
        raise Unexpected("Page Setup showed no dialog")
    run.user.focus(w)
    run.reader.pump(0.3)
    run.screen.key("Escape")
    if not run.user.wait_gone(w.id):
        raise Unexpected("Esc did not cancel Page Setup")
    return "Page Setup %r opened%s, Esc" % (w.name, " by keys" if by_keys else "")


def open_in_new_window(run, r):
    before = run.user.windows()
    if r[1] < 0.5:
        run.user.focus_main()
        run.screen.key("ctrl+o")
        how = "Ctrl+O"
    else:
        run.user.choose(["&F.文件", "&O.在新窗口中打开"], r[1] < 0.25)
        how = "menu"
    dialog = run.user.wait_dialog(INPUT_DIALOG, before)
    if r[2] < 0.4:
        closer = pick(["Escape", "alt+c", "alt+F4"], r[3])
        run.screen.key(closer)
        if not run.user.wait_gone(dialog.id):
            raise Unexpected("%s did not cancel the Input dialog" % closer)
        return "Open in new window (%s), cancelled by %s" % (how, closer)
    address = run.server.url(pick(run.pages, r[3]))
    run.screen.type(address)
    run.screen.key(pick(["Return", "alt+o"], r[4]))
    if not run.user.wait_gone(dialog.id):
        raise Unexpected("the Input dialog stayed after it was confirmed")

    def shows_the_page(w):
        if w.id == run.user.main_id or w.dialog:
            return False
        # The server learns a page's title when it first serves it, which may
        # be after the dialog closed.
        title = run.server.expected_title(address)
        return title is not None and (w.name == title or shortened(w.name, title))

    if not run.user.wait_window(shows_the_page, 30):
        raise Unexpected("Open in new window %s: no window shows it (titled %r) after 30 s" % (
            address, run.server.expected_title(address)))
    return "Open in new window (%s) %s: shown" % (how, address)


def close_separate_window(run, r):
    windows = [w for w in run.user.others() if not w.dialog]
    if not windows:
        return "close a separate window: none open"
    w = pick(windows, r[1])
    return "close the window %r by %s" % (w.name, close_window(run, w, r[2]))


def about_box(run, r):
    before = run.user.windows()
    run.user.choose(["&A.关于", "&A.关于Vesko浏览器"], r[1] < 0.5)
    dialog = run.user.wait_dialog(ABOUT, before)
    key = pick(["Escape", "Return", "alt+F4"], r[2])
    run.screen.key(key)
    if not run.user.wait_gone(dialog.id):
        raise Unexpected("%s did not close the About box" % key)
    return "About box, closed by %s" % key


def open_from_page(run, r):
    """A page that opens windows from a click: the hostile opener."""
    run.user.click_address_box()
    run.screen.key("ctrl+a")
    run.screen.type(run.server.url("/hostile/opener"))
    run.screen.key("Return")
    run.reader.wait(lambda: run.reader.page_title() == "开窗", 30)
    pane = run.reader.pane_rect()
    if pane is None:
        return "open windows from a click: no page"
    before = len(run.user.windows())
    run.screen.click(pane[0] + 50, pane[1] + 50)
    # The windows the click opens show one after another, each taking the
    # focus as it comes; a user waits for them before going on.
    count, quiet, end = before, 0.0, time.monotonic() + 15
    while quiet < 1.5 and time.monotonic() < end:
        run.reader.pump(0.3)
        now = len(run.user.windows())
        quiet = quiet + 0.3 if now == count else 0.0
        count = now
    # … and closes them again, as one does with windows a page pushed up.
    opened = [w for w in run.user.others() if not w.dialog and w.name != PREVIEW]
    for i, w in enumerate(opened):
        close_window(run, w, (r[2] + i * 0.37) % 1.0)
    return "the opener page, clicked: %d windows opened, %d closed" % (count - before, len(opened))
