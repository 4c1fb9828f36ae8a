"""The table of bench/run_bench.py: bench/RESULTS.md. Whatever follows the
heading "## Notes" in the file (the reasons for what is still above target,
written by hand) is kept when the table is written again."""

import datetime
import json
import os
import random
import statistics

from loopback_server import UNLABELED_PATH

GENERATED = "generated page"
UNLABELED = "page without a named encoding"
NOTES = "## Notes"
TARGET_RATIO = 1.03  # to the windowed floor
GROWTH_SHARE = 0.05  # of the PSS after the first 20 navigations
# The columns of the programs, in the order shown.
FLOORS = ("windowed", "best", "floor")

FIGURES = [
    # key, caption, unit, format
    ("ready", "ready (launch → onload)", "s", "{:.3f}"),
    ("content", "first content (launch → first contentful paint)", "s", "{:.3f}"),
    ("paint", "first frame (launch → 2 frames after onload)", "s", "{:.3f}"),
    ("request", "page asked for (launch → its request at the server; no target)", "s", "{:.3f}"),
    ("navigate", "navigate (Return / load_uri → onload; 3 a run)", "ms", "{:.0f}"),
    ("memory", "memory (PSS of the tree, 1 s after ready)", "MiB", "{:.1f}"),
    ("growth", "growth (PSS after 200 navigations − after 20; ours only)", "MiB", "{:.1f}"),
    ("idle", "idle (CPU over 20 s from 12 s after ready, % of one core, counted in ns; ours and best floor)",
     "%", "{:.2f}"),
]
RATIO_FIGURES = ("ready", "content", "paint", "memory")
REAL_FIGURES = ("ready", "content", "paint", "request", "memory")


def summary(values):
    return statistics.median(values), min(values), max(values)


def kept_rounds(runs):
    """Each figure's values over the rounds but the first; a figure a run
    takes several times (navigate) gives each of them."""
    keys = {k for r in runs for k in r}
    return {k: [v for r in runs[1:] if k in r for v in (r[k] if isinstance(r[k], list) else [r[k]])]
            for k in keys}


def target(key, ours, windowed, best):
    """(text, holds, within_spread) of the browser's target for a figure, or
    None. within_spread: for a target on the ratio of two medians that does
    not hold, whether the ratio's 90 % interval still reaches the bound (the
    machine's spread alone could have made the miss)."""
    if not ours.get(key):
        return None
    med = statistics.median(ours[key])

    def against(other, bound, text):
        holds = med <= bound * statistics.median(other[key])
        interval = None if holds else ratio_interval(ours[key], other[key])
        return text, holds, bool(interval) and interval[0] <= bound

    if key in RATIO_FIGURES and windowed.get(key):
        return against(windowed, TARGET_RATIO, f"≤ {TARGET_RATIO:.2f} × windowed floor")
    if key == "navigate" and best.get(key):
        return against(best, 1.0, "median ≤ best floor's")
    if key == "idle" and best.get(key):
        return against(best, 1.0, "≤ best floor's median")
    if key == "growth" and ours.get("growth_base"):
        return (f"≤ {GROWTH_SHARE:.0%} of the PSS after 20",
                med <= GROWTH_SHARE * statistics.median(ours["growth_base"]), False)
    return None


def verdict_text(holds, within_spread):
    if holds is None:
        return ""
    if holds:
        return "yes"
    return "no, within the spread" if within_spread else "no"


def cell(values, unit, fmt):
    if not values:
        return "–"
    m, lo, hi = summary(values)
    return f"{fmt.format(m)} {unit} ({fmt.format(lo)} – {fmt.format(hi)})"


def ratio(key, ours, other):
    if not ours.get(key) or not other.get(key) or not statistics.median(other[key]):
        return "–"
    return f"{statistics.median(ours[key]) / statistics.median(other[key]):.2f}"


def ratio_interval(ours, other, resamples=2000):
    """How far the ratio of two medians may move with the machine's spread
    alone: the 5th and 95th percentiles of the ratio over resamplings of each
    program's rounds (a bootstrap; the same every time the table is made)."""
    if len(ours) < 2 or len(other) < 2:
        return None
    draw = random.Random(0)
    ratios = sorted(statistics.median(draw.choices(ours, k=len(ours))) /
                    statistics.median(draw.choices(other, k=len(other))) for _ in range(resamples))
    return ratios[resamples // 20], ratios[resamples - 1 - resamples // 20]


def windowed_ratio(key, ours, windowed):
    """The ratio to the windowed floor, with its bootstrap interval."""
    text = ratio(key, ours, windowed)
    bounds = ratio_interval(ours.get(key, []), windowed.get(key, [])) if text != "–" else None
    return f"{text} ({bounds[0]:.2f} – {bounds[1]:.2f})" if bounds else text


# The table's columns after its first cells.
FIGURE_COLUMNS = ("ours | windowed floor | best floor | floor | ours ÷ windowed (90 % interval) | ours ÷ best | "
                  "ours ÷ floor | "
                  "target | holds |")


def figure_row(first_cells, key, unit, fmt, kept):
    ours = kept["ours"]
    verdict = target(key, ours, kept["windowed"], kept["best"])
    text, holds, within_spread = verdict if verdict else ("", None, False)
    cells = [cell(ours.get(key), unit, fmt)] + [cell(kept[name].get(key), unit, fmt) for name in FLOORS]
    cells += [windowed_ratio(key, ours, kept["windowed"])]
    cells += [ratio(key, ours, kept[name]) for name in FLOORS[1:]]
    cells += [text, verdict_text(holds, within_spread)]
    return f"| {' | '.join(first_cells)} | {' | '.join(cells)} |"


def counted(values):
    """How a count per run reads: the one number when every run had it."""
    if not values:
        return "–"
    if min(values) == max(values):
        return f"{values[0]} in every run"
    return f"{min(values)}–{max(values)} (median {statistics.median(values):g})"


def named(values):
    """The encodings the runs read a page in: each with how many runs, where
    they differ."""
    if not values:
        return "–"
    kinds = sorted(set(values), key=values.index)
    if len(kinds) == 1:
        return kinds[0]
    return ", ".join(f"{k} ({values.count(k)} runs)" for k in kinds)


def unlabeled_lines(server, kept):
    ours, best = kept["ours"], kept["best"]
    body = server.resources[UNLABELED_PATH][1]
    return ["", f"## A {UNLABELED}", "",
            f"{len(body) // 1024} KiB of Chinese text in UTF-8 with the beacon script, served as `text/html` with no "
            "charset, no byte order mark and no `<meta charset>`; the browser and the best floor, in the same "
            "rounds as the rest. Ready is taken at the onload of the page's last read (a program may read it "
            "again in another encoding), once every read the server saw has reported its onload and nothing "
            "more has come for 1 s; no target.", "",
            "| figure | ours | best floor | ours ÷ best | reads per run, ours | reads per run, best floor | "
            "read as, ours | read as, best floor |",
            "|---|---|---|---|---|---|---|---|",
            f"| ready (launch → onload of the last read) | {cell(ours.get('ready'), 's', '{:.3f}')} | "
            f"{cell(best.get('ready'), 's', '{:.3f}')} | {ratio('ready', ours, best)} | "
            f"{counted(ours.get('reads', []))} | {counted(best.get('reads', []))} | "
            f"{named(ours.get('read_as', []))} | {named(best.get('read_as', []))} |"]


def page_size(server, path):
    body = server.real_file(path)
    return f"{len(body[1]) // 1024} KiB of HTML" if body else ""


def handler_rows(path):
    with open(path) as f:
        data = json.load(f)
    rows = []
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration":
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        rows.append((b["name"], b["real_time"] * scale, b["cpu_time"] * scale))
    return rows


def handler_lines(handlers, frames):
    lines = []
    if handlers:
        lines.append("")
        lines.append("## Window handlers against a fake pane (Google Benchmark, target under 5 µs each)")
        lines.append("")
        lines.append("| handler | real time | CPU time | under 5 µs |")
        lines.append("|---|---|---|---|")
        for name, real, cpu in handlers:
            if name.endswith("Written"):
                continue
            lines.append(f"| {name} | {real:.3f} µs | {cpu:.3f} µs | {'yes' if real < 5 else 'no'} |")
        written = [h for h in handlers if h[0].endswith("Written")]
        if written:
            lines.append("")
            lines.append("The Address box and the caption are written once per turn of the loop, after "
                         "however many Ready and Title changed events came in it. An event together with "
                         "that write, as if each event came alone in its turn (no target):")
            lines.append("")
            lines.append("| event and write | real time | CPU time |")
            lines.append("|---|---|---|")
            for name, real, cpu in written:
                lines.append(f"| {name} | {real:.3f} µs | {cpu:.3f} µs |")
    if frames:
        lines.append("")
        lines.append("## Frame reports of the web-process module (`bench/frames_cost`)")
        lines.append("")
        lines.append("A page of 20 frames loaded again and again in two bare views, turn about: one whose web "
                     "processes load the browser's module, one the same module without its frame reports; "
                     "load_uri() → load-finished.")
        lines.append("")
        lines.extend(frames.rstrip().splitlines())
    return lines


def kept_notes(path):
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return []
    at = text.find(NOTES)
    return text[at:].rstrip().splitlines() if at >= 0 else []


def write_section(path, heading, section):
    """Puts `section` (its lines, from `heading` on) into the file at `path`
    in place of the section of that heading, or before the method and notes
    when it has none; the rest is kept as it was. Returns the section."""
    with open(path) as f:
        lines = f.read().rstrip("\n").split("\n")
    if heading in lines:
        start = lines.index(heading)
        end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    else:
        end = next((i for i, line in enumerate(lines) if line in ("## How it is measured", NOTES)), len(lines))
        start = end
    lines[start:end] = section + [""]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return "\n".join(section)


def startup_lines(kept):
    """The steps of start-up on the generated page, as the browser and the
    windowed floor mark them (ms after launch, medians), each step's own
    cost in time and in the marking process's CPU, and where each program's
    page was asked for at the server."""
    def medians(runs, key):
        steps = {}
        for marks in runs.get(key, []):
            for step, ms in marks.items():
                steps.setdefault(step, []).append(ms)
        return {step: statistics.median(v) for step, v in steps.items()}
    ours, windowed = medians(kept["ours"], "marks"), medians(kept["windowed"], "marks")
    cpu = {"ours": medians(kept["ours"], "marks_cpu"), "windowed": medians(kept["windowed"], "marks_cpu")}
    if not ours:
        return []
    lines = ["", "## Start-up, step by step (generated page)", "",
             "The moments each program marks as it starts (`browser/startup_marks.h`, in the benchmark's build "
             "only), in ms after launch, medians over the kept rounds; a step's cost is the time from the "
             "program's own mark before it (the windowed floor builds its menus and controls before its view), "
             "and its CPU the CPU time the marking process spent in it (its threads together; the web "
             "process's own for the web-process module, from the web process's start), which varies far less "
             "from run to run than the time. The page asked for is the request's arrival at the server.", "",
             "| step | ours | step's cost | its CPU | windowed floor | step's cost | its CPU |",
             "|---|---|---|---|---|---|---|"]
    def costs(table, spent):
        """Each step's cost in time and CPU, from the program's own mark
        before it (the programs do not take their steps in the same order)."""
        out, last, last_cpu = {}, 0.0, 0.0
        for step in sorted(table, key=table.get):
            if step not in spent:
                out[step] = (table[step] - last, None)
            elif step == "web process: module":
                out[step] = (table[step] - last, spent[step])  # another process: its CPU from its own start
            else:
                out[step] = (table[step] - last, spent[step] - last_cpu)
                last_cpu = spent[step]
            last = table[step]
        return out
    cost = {"ours": costs(ours, cpu["ours"]), "windowed": costs(windowed, cpu["windowed"])}
    rows = sorted(set(ours) | set(windowed), key=lambda s: ours.get(s, windowed.get(s, 0.0)))
    for step in rows:
        cells = [step]
        for name, table in (("ours", ours), ("windowed", windowed)):
            if step in table:
                took, spent = cost[name][step]
                cells += [f"{table[step]:.1f}", f"{took:.1f}", "–" if spent is None else f"{spent:.1f}"]
            else:
                cells += ["–", "–", "–"]
        lines.append("| " + " | ".join(cells) + " |")
    asked = [f"{name} {statistics.median(kept[name]['request']) * 1000.0:.1f}"
             for name in ("ours", "windowed") if kept[name].get("request")]
    if asked:
        lines += ["", "Page asked for at the server (ms after launch): " + ", ".join(asked) + "."]
    drawn = [f"{name} {cpu[name]['window drawn']:.1f}" for name in ("ours", "windowed")
             if "window drawn" in cpu[name]]
    if drawn:
        lines += ["", "CPU time of the window's process by its first draw (ms): " + ", ".join(drawn) + "."]
    return lines


def write_report(path, results, pages, args, server, handlers, frames, download, failures, not_quiet, took,
                 method):
    try:
        nodes = sorted(n for n in os.listdir("/dev/dri") if n.startswith("renderD"))
    except OSError:
        nodes = []
    gpu = f"DRM render nodes: {', '.join(nodes)}" if nodes else "no DRM render node (no GPU; GL is Mesa llvmpipe)"
    kept = {key: kept_rounds(runs) for key, runs in results.items()}
    lines = [f"# Benchmark results — {datetime.date.today().isoformat()}", "",
             f"Machine: {os.cpu_count()} cores, Xvfb 1280×1024×24, {gpu}. {args.rounds} rounds, the first "
             "discarded, runs interleaved: on each page in turn ours, best floor, floor and windowed floor (on the "
             f"{UNLABELED}, ours and best floor), each round and page starting one program further on; the "
             "browser's and the best floor's idle in the first "
             f"{args.idle_rounds} kept rounds, the browser's growth in the first {args.growth_rounds}. "
             f"The whole run took {took / 60:.1f} min (the build before it not counted).", "",
             "Windowed floor: the best floor's view in a plain gtkmm window, as the browser's is, with the chrome "
             "a browser's window has, "
             "built before the view (`bench/windowed_floor.cpp`: a menu bar of five menus with 25 items, a toolbar "
             "of ten picture buttons with tooltips, the address row with the focus in its entry, a status bar, "
             "all with Chinese text), run with the best floor's renderer settings. Best floor: the bare view with "
             "the sandbox on and the DMA-BUF renderer off (`WEBKIT_DISABLE_DMABUF_RENDERER=1`), the settings that "
             "measure best here. Floor: the bare view with the engine's defaults. Figures are median (min – max) "
             "over the kept rounds; targets are to the windowed floor, navigate's and idle's to the best floor. "
             "Beside each ratio to the windowed floor, the interval it keeps to in 90 % of resamplings of the "
             "two programs' rounds (a bootstrap): how far the machine's spread alone moves it. A target that "
             "does not hold is \"no, within the spread\" where that interval, for the ratio the target is on, "
             "still reaches its bound.",
             "",
             f"## {GENERATED}", "",
             f"{len(server.resources['/p/0'][1]) // 1024} KiB of HTML, {server.page_bytes(0) // 1024} KiB with its "
             "script and pictures, served with `Cache-Control: no-store` from 127.0.0.1.", "",
             f"| figure | {FIGURE_COLUMNS}",
             "|---|---|---|---|---|---|---|---|---|---|"]
    generated = {name: kept[(GENERATED, name)] for name in ("ours",) + FLOORS}
    for key, caption, unit, fmt in FIGURES:
        lines.append(figure_row([caption], key, unit, fmt, generated))
    if generated["ours"].get("growth_base"):
        lines += ["", f"PSS after the first 20 navigations: ours "
                  f"{statistics.median(generated['ours']['growth_base']):.1f} MiB (median)."]
    real = [(page, p) for page, p in pages if p is not None and page != UNLABELED]
    if real:
        lines += ["", "## Real pages", "",
                  "Served from the installed documentation with the beacon script added at the top of `<head>`.", "",
                  f"| page | figure | {FIGURE_COLUMNS}",
                  "|---|---|---|---|---|---|---|---|---|---|---|"]
        for page, p in real:
            per = {name: kept[(page, name)] for name in ("ours",) + FLOORS}
            for key, caption, unit, fmt in FIGURES:
                if key in REAL_FIGURES:
                    cells = [f"{page} ({page_size(server, p)})", caption.split(" (")[0]]
                    lines.append(figure_row(cells, key, unit, fmt, per))
    lines += startup_lines(generated)
    if (UNLABELED, "ours") in kept:
        lines += unlabeled_lines(server, {name: kept[(UNLABELED, name)] for name in ("ours", "best")})
    others = [v for runs in kept.values() for v in runs.get("others", [])]
    if others:
        lines += ["", f"Other work on the machine while the runs measured (launch to the end of the run's "
                  f"start-up figures, the driver included), in % of all cores: median {statistics.median(others):.1f}, "
                  f"max {max(others):.1f}."]
    if not_quiet:
        lines += ["", f"Runs started on a machine that was not quiet ({len(not_quiet)}): " + "; ".join(not_quiet) + "."]
    if failures:
        lines += ["", "Runs that failed and were run again: " + "; ".join(failures) + "."]
    lines += handler_lines(handlers, frames)
    if download:
        lines += [""] + download
    lines += ["", "## How it is measured", "", "```", method.split("process:\n\n", 1)[1].rstrip(), "```", "",
              "The floors (`bench/floor.c`) are one 649×447 window holding one web view in the default context; "
              "the windowed floor (`bench/windowed_floor.cpp`) the same window with the chrome around the view. "
              "Times come from `time.monotonic()` in the driver and in the loopback server (one process, one "
              "clock); first content is the moment of the paint the engine's paint timing entry reports, "
              "taken back from the beacon's arrival by how long before it the paint was. CPU from utime + stime "
              "in `/proc/PID/stat` (idle: each thread's nanoseconds in `/proc/PID/task/TID/schedstat`), PSS "
              "from `/proc/PID/smaps_rollup`, each summed over the program and every process it started (web, "
              "network, sandbox helpers).", "",
              "Each run has its own session bus (`dbus-daemon --session`), as a desktop session has. All windows "
              "have the keyboard focus (the browser presents its window, so do the floors; the driver focuses "
              "them again before navigating). Before each run the driver waits, up to 20 s, for a quiet "
              "machine: cores under 10 % busy and no other process mapping the engine or the GL stack, whose "
              "pages PSS would share with it."]
    notes = kept_notes(path)
    if notes:
        lines += [""] + notes
    lines.append("")
    text = "\n".join(lines)
    with open(path, "w") as f:
        f.write(text)
    return text
