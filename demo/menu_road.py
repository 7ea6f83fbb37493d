"""The menu road of the main job: the input method's menu and the windows it opens.

PavokeUpdate runs once more; `pavoke_demo.exe menu` plays the input method: it puts a window
in front (the application being typed into) and a "StatusBarWnd" status bar on the screen,
sends the menu command as the input method does (WM_COPYDATA 0 with a ShowMenuWndReq from the
status bar) and presses the real pointer where this script says. The road clicks "settings",
a switch in the settings window, opens the menu again and clicks "about", and reads what the
converter-server stand-in received. Screenshots of the screen (ImageMagick's import on the X
display) go to <build>/test-tmp/artefacts/.
"""
import os
import subprocess
import time

# Where the entries' centres lie in the menu at 96 DPI: 10 dp of inset, four rows of 40 dp.
MENU_ENTRY_X = 127
MENU_ENTRIES_Y = {"about": 30, "settings": 70, "feedback": 110, "status": 150}
# The settings window's status-bar switch (hide_status_bar_switch_btn), from its window's
# top-left corner at 96 DPI as its layout places it.
SETTINGS_SWITCH = (466, 244)
# Its report button (report_btn, the second 16 dp button of the developer row under the
# shortcuts card: 6 + 24 + 16 + 4 dp from the left, 8 dp below the card that ends at 486).
SETTINGS_REPORT_BUTTON = (58, 502)
# Around a window in its screenshot.
MARGIN = 24


def screenshot(road, name, rect):
    """The screen around `rect` as artefacts/<name>.png; its path, or None when it failed."""
    folder = os.path.join(road.build, "test-tmp", "artefacts")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".png")
    left, top = max(0, rect[0] - MARGIN), max(0, rect[1] - MARGIN)
    width, height = rect[2] - rect[0] + 2 * MARGIN, rect[3] - rect[1] + 2 * MARGIN
    result = subprocess.run(["import", "-window", "root", "-crop",
                             f"{width}x{height}+{left}+{top}", "+repage", path],
                            capture_output=True, timeout=30, check=False)
    return path if result.returncode == 0 and os.path.exists(path) else None


class InputMethod:
    """`pavoke_demo.exe menu`, driven line by line."""

    def __init__(self, run):
        self.run = run

    def ask(self, line, answer, timeout=30):
        self.run.process.stdin.write((line + "\n").encode())
        self.run.process.stdin.flush()
        return self.run.wait_for(answer, timeout)

    def window(self, verb, window_class):
        """`shown` or `gone`: (ok, rect)."""
        fields = self.ask(f"{verb} {window_class}", verb, 40)
        if fields is None or len(fields) < 7:
            return False, None
        return fields[2] == "ok", tuple(int(v) for v in fields[3:7])

    def press(self, x, y):
        fields = self.ask(f"press {x} {y}", "pressed")
        return fields is not None and fields[-1] == "ok"

    def foreground(self):
        fields = self.ask("foreground", "foreground")
        return fields[1] if fields else "?"

    def renderer(self):
        """The renderer messages the status bar received so far: (code, value)."""
        start = len(self.run.seen)
        self.ask("renderer", "renderer_done")
        return [(int(f[1]), int(f[2])) for f in self.run.seen[start:] if f[0] == "renderer"]

    def end(self):
        try:
            self.run.process.stdin.write(b"quit\n")
            self.run.process.stdin.close()
        except BrokenPipeError:
            pass
        try:
            return self.run.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.run.process.kill()
            return -1


def menu_road(road, program_run, read_journal, offer_delay_s, offer_reply):
    """Runs the menu road; its checks go to road.check, what it saw to road.menu. The back end
    answers the update query with `offer_reply`: a newer program, not forced on the user, so
    the menu shows the update text and badge and the about window waits for its entry."""
    with open(os.path.join(road.work, "backend", "reply_13.bin"), "wb") as out:
        out.write(offer_reply)
    road.menu = {"shots": []}
    requests_before = len(server_requests_of(road))
    tasks_before = len([f for e, f in read_journal(road.business_journal) if e == "task"])
    run = program_run(road.demo)
    road.record_start(run, "menu run")
    try:
        # The update offer arrives some seconds after the update query: the menu then shows it.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            tasks = [f for e, f in read_journal(road.business_journal) if e == "task"]
            if any(t.get("sub") == "13" for t in tasks[tasks_before:]):
                break
            time.sleep(0.25)
        time.sleep(offer_delay_s + 2)
        ime = InputMethod(program_run(road.demo, "menu"))
        try:
            walk(road, ime)
        finally:
            ime.end()
    finally:
        road.record_end(run, "menu run")
    road.menu["requests"] = server_requests_of(road)[road.menu.get("first_request",
                                                                    requests_before):]
    tasks = [f for e, f in read_journal(road.business_journal) if e == "task"][tasks_before:]
    road.check(sum(1 for t in tasks if t.get("sub") == "13") >= 2,
               "the about entry ran the update query at once",
               f"{sum(1 for t in tasks if t.get('sub') == '13')} update queries in the menu run")


def walk(road, ime):
    ready = ime.run.wait_for("ready", 30)
    if not road.check(ready is not None, "the input method stand-in is up", str(ime.run.seen)):
        return
    bar = ime.run.field("status_bar")
    front = ime.run.field("front")
    road.check(front is not None and front[-1] == "foreground",
               "the application window is in front", " ".join(front or []))

    road.menu["first_request"] = len(server_requests_of(road))
    ime.ask("open", "sent")
    shown, menu = ime.window("shown", "ConfigMenuWindow")
    bar_rect = tuple(int(v) for v in bar[:4]) if bar else (0, 0, 0, 0)
    road.check(shown and menu[:2] == (bar_rect[0] - 247, bar_rect[3] - 185),
               "WM_COPYDATA from the status bar opened the menu beside it",
               f"menu at {menu} for the status bar at {bar_rect}")
    if not shown:
        return
    road.check(ime.foreground() == "front", "the menu took no activation",
               "the application window stayed the foreground window")
    # The switch slides into place over its first 50 ms.
    time.sleep(0.5)
    around = (min(menu[0], bar_rect[0]), min(menu[1], bar_rect[1]),
              max(menu[2], bar_rect[2]), max(menu[3], bar_rect[3]))
    shot = screenshot(road, "demo_menu", around)
    road.menu["shots"].append(("the configuration menu", shot))

    ime.press(menu[0] + MENU_ENTRY_X, menu[1] + MENU_ENTRIES_Y["settings"])
    gone, _ = ime.window("gone", "ConfigMenuWindow")
    shown, settings = ime.window("shown", "SettingWindow")
    road.check(gone and shown, "\"settings\" opened the settings window and closed the menu",
               f"settings window at {settings}")
    if not shown:
        return
    # A person clicks once the window stands painted in front: it takes the foreground only
    # after its first picture, which replaces the X window that showed it first.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and ime.foreground() != "SettingWindow":
        time.sleep(0.05)
    road.check(ime.foreground() == "SettingWindow", "the settings window took the foreground",
               ime.foreground())
    requests_before = len(server_requests_of(road))
    ime.press(settings[0] + SETTINGS_SWITCH[0], settings[1] + SETTINGS_SWITCH[1])
    deadline = time.monotonic() + 10
    sent = []
    while time.monotonic() < deadline and not sent:
        sent = [r for r in server_requests_of(road)[requests_before:]
                if r.startswith("type: STATUS_SWITCH") and "status_switch" in r]
        time.sleep(0.2)
    road.check(sent, "the settings window's status-bar switch told the converter server",
               sent[0] if sent else "nothing sent")
    # The stand-in starts with the bar shown: the press hides it, which the server hears as
    # "not shown" and the renderer as (9, 0).
    road.check(sent and "status_switch: false" in sent[0],
               "hiding the status bar told the converter server it is not shown",
               sent[0] if sent else "nothing sent")
    renderer = ime.renderer()
    road.check(renderer[-1:] == [(9, 0)],
               "hiding the status bar sent the renderer message (9, 0)", str(renderer))
    time.sleep(0.5)
    shot = screenshot(road, "demo_settings_window", settings)
    road.menu["shots"].append(("the settings window after the switch", shot))
    report_notice(road, ime, settings)

    ime.ask("open", "sent")
    shown, menu = ime.window("shown", "ConfigMenuWindow")
    if not road.check(shown, "the menu opened again over the settings window"):
        return
    ime.press(menu[0] + MENU_ENTRY_X, menu[1] + MENU_ENTRIES_Y["about"])
    gone, _ = ime.window("gone", "ConfigMenuWindow")
    shown, about = ime.window("shown", "AboutWindow")
    road.check(gone and shown, "\"about\" opened the about window and closed the menu",
               f"about window at {about}")
    if shown:
        time.sleep(0.5)
        shot = screenshot(road, "demo_about_window", about)
        road.menu["shots"].append(("the about window", shot))
    road.menu["renderer"] = ime.renderer()
    ime.ask("close AboutWindow", "closing")
    ime.ask("close SettingWindow", "closing")


def report_notice(road, ime, settings):
    """The settings window's report button: its notice comes up owned by the settings window
    and in front of it (its layout is in the engine's resource library beside the program),
    and closing it with Escape leaves the settings window and the program running."""
    ime.press(settings[0] + SETTINGS_REPORT_BUTTON[0], settings[1] + SETTINGS_REPORT_BUTTON[1])
    shown, notice = ime.window("shown", "LumoDialog")
    road.check(shown, "the report button opened its notice", f"notice at {notice}")
    if not shown:
        return
    owner = ime.ask("owner LumoDialog", "owner")
    road.check(owner is not None and owner[-1] == "SettingWindow",
               "the notice belongs to the settings window", " ".join(owner or []))
    front = ime.foreground()
    road.check(front == "LumoDialog", "the notice is the foreground window", front)
    time.sleep(0.5)
    around = (min(settings[0], notice[0]), min(settings[1], notice[1]),
              max(settings[2], notice[2]), max(settings[3], notice[3]))
    shot = screenshot(road, "demo_report_notice", around)
    road.menu["shots"].append(("the report notice over the settings window", shot))
    # The notice is no window of the shell's (no system menu): the user closes it with Escape.
    ime.ask("escape", "escaped")
    gone, _ = ime.window("gone", "LumoDialog")
    still, _ = ime.window("shown", "SettingWindow")
    road.check(gone and still, "closing the notice left the settings window open")


def server_requests_of(road):
    path = road.server_journal
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line[len("request "):].strip() for line in f if line.startswith("request ")]


def print_menu(road):
    menu = getattr(road, "menu", None)
    if not menu:
        return
    print("The menu road:")
    print("  What the converter-server stand-in received from the menu on:")
    for request in menu.get("requests", []):
        print("    " + request)
    for code, value in menu.get("renderer", []):
        print(f"  renderer message to the status bar: code {code}, value {value}")
    print("  Screenshots:")
    for what, path in menu["shots"]:
        print(f"    {what:38} {path or 'not taken'}")
