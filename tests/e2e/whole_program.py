#!/usr/bin/env python3
"""The whole program, driven from outside through its windows.

Starts the built program under its own X server (Xvfb) with openbox, a fresh
home and fresh XDG folders, and two generated videos whose frames carry their
number as ten black and white bars along the bottom edge. It then works the
windows with xdotool like a user: opens both videos with Ctrl+O, pauses and
steps, captures a frame and saves it in the seven formats with the watermark
on, prints it to the cups-pdf queue "PDF", edits it in the image editor and
saves the result, runs a frame-step automatic capture set up in the options
dialog over both videos, and closes the program. Every file is checked by its content: the frame
number read back from the pixels, the watermark's pixels, the PDF's pages and
picture.

Usage: whole_program.py PROGRAM [--keep]
A failure names the step that broke and leaves a screenshot in the work folder.
"""

import glob
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SCREEN = (1280, 1024)
TWIPS = 15  # twips per pixel

# The generated videos: 320x240 at 25 frames a second, 20 seconds long. Frame
# n of the first carries n, of the second 512 + n, in ten bars of 32x32 pixels
# along the bottom edge (bit i in bar i: white is 1), on a plain grey field.
VIDEO_W, VIDEO_H = 320, 240
BARS, BAR = 10, 32
SECOND_BASE = 512
FIELD = 160


class Failed(Exception):
    pass


class Run:
    def __init__(self, program, keep):
        self.program = os.path.abspath(program)
        self.keep = keep
        self.root = tempfile.mkdtemp(prefix="marlo-e2e-")
        self.procs = []
        self.step = "setting up"
        self.env = None
        self.display = None
        self.marlo = None  # the program's process
        self.closing = False  # set when its end is expected

    # ----------------------------------------------------------------- plumbing
    def log(self, text):
        print(f"e2e: {text}", flush=True)

    def begin(self, name):
        self.step = name
        self.log(name)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def run(self, args, check=True, timeout=60, env=None, capture=True):
        result = subprocess.run(args, env=env or self.env, timeout=timeout,
                                stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                                stderr=subprocess.PIPE if capture else subprocess.DEVNULL)
        if check and result.returncode != 0:
            err = result.stderr.decode(errors="replace").strip() if capture else ""
            raise Failed(f"{' '.join(args)} exited with {result.returncode}: {err}")
        return result.stdout.decode(errors="replace") if capture else ""

    def wait_for(self, what, test, timeout=30.0):
        """Polls `test` until it returns something true, or fails naming `what`."""
        deadline = time.monotonic() + timeout
        while True:
            value = test()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failed(f"{what} did not happen within {timeout:.0f} s")
            self.check_alive()
            time.sleep(0.05)

    def check_alive(self):
        if self.marlo is not None and self.marlo.poll() is not None and not self.closing:
            raise Failed(f"the program ended unexpectedly (exit {self.marlo.returncode})")

    def start(self, args, env=None, **kw):
        proc = subprocess.Popen(args, env=env or self.env, stdout=kw.get("stdout", subprocess.DEVNULL),
                                stderr=kw.get("stderr", subprocess.DEVNULL), pass_fds=kw.get("pass_fds", ()),
                                start_new_session=True)
        self.procs.append(proc)
        return proc

    def cleanup(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()

    def screenshot(self, name):
        target = self.path(f"{name}.png")
        try:
            self.run(["import", "-window", "root", target], timeout=30)
        except Exception:
            return None
        return target

    # ------------------------------------------------------------------ pixels
    def rgb(self, path_or_spec, size=None):
        """The picture as (width, height, bytes) of 8-bit RGB, through ImageMagick."""
        if size is None:
            out = self.run(["identify", "-format", "%w %h\n", path_or_spec]).split("\n")[0].split()
            size = (int(out[0]), int(out[1]))
        data = subprocess.run(["convert", path_or_spec, "-depth", "8", "rgb:-"], env=self.env, timeout=60,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout
        if len(data) < size[0] * size[1] * 3:
            raise Failed(f"cannot read the pixels of {path_or_spec}")
        return size[0], size[1], data[: size[0] * size[1] * 3]

    def screen(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env, timeout=30,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        if len(data) < SCREEN[0] * SCREEN[1] * 3:
            raise Failed("cannot read the screen")
        return SCREEN[0], SCREEN[1], data

    @staticmethod
    def pixel(picture, x, y):
        w, _, data = picture
        i = (y * w + x) * 3
        return data[i], data[i + 1], data[i + 2]

    def frame_number(self, picture, left=0, top=0, scale=1.0):
        """The number the bars carry, read at the bars' centres; None when the
        place holds no bars (a centre neither black nor white)."""
        value = 0
        for bit in range(BARS):
            x = left + int((bit * BAR + BAR // 2) * scale)
            y = top + int((VIDEO_H - BAR // 2) * scale)
            r, g, b = self.pixel(picture, x, y)
            level = (r + g + b) / 3
            if level > 200:
                value |= 1 << bit
            elif level > 55:
                return None
        return value

    def differing(self, picture, box, level=FIELD, tolerance=48):
        """How many pixels of `box` (x, y, w, h) stray from the plain field."""
        x0, y0, w, h = box
        count = 0
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                r, g, b = self.pixel(picture, x, y)
                if abs((r + g + b) / 3 - level) > tolerance:
                    count += 1
        return count

    def pictures_on_screen(self, picture=None):
        """The generated frames shown 1:1 on the screen: (left, top, number) of
        every plain grey field 320 wide and 208 high with readable bars under it."""
        picture = picture or self.screen()
        w, h, data = picture
        plain = re.compile(rb"[\x98-\xa8]{%d,}" % (3 * (VIDEO_W - 24)))
        spans = {}
        for y in range(h):
            row = data[y * w * 3:(y + 1) * w * 3]
            for m in plain.finditer(row):
                spans.setdefault((m.start() + 2) // 3, []).append(y)
        found = []
        for left, rows in spans.items():
            start = prev = rows[0]
            for y in rows[1:] + [None]:
                if y is not None and y == prev + 1:
                    prev = y
                    continue
                if prev - start + 1 >= 40 and start + VIDEO_H <= h and left + VIDEO_W <= w:
                    # The field may be covered from above; the bars close it below.
                    top = prev + 1 - (VIDEO_H - BAR)
                    number = self.frame_number(picture, left, top)
                    if number is not None:
                        found.append((left, top, number))
                if y is not None:
                    start = prev = y
        return found

    # ----------------------------------------------------------------- windows
    def window(self, title, timeout=30.0):
        """The visible top-level window of this title: (id, x, y, w, h)."""
        def look():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], env=self.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20).stdout.decode()
            for wid in out.split():
                geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=self.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20).stdout.decode()
                values = dict(line.split("=", 1) for line in geo.split() if "=" in line)
                if "WIDTH" in values and int(values["WIDTH"]) > 1:
                    return (wid, int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))
            return None
        return self.wait_for(f'the window "{title}" to show', look, timeout)

    def gone(self, title, timeout=30.0):
        def check():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], env=self.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20).stdout.decode()
            return not out.split()
        self.wait_for(f'the window "{title}" to close', check, timeout)

    def click(self, win, x, y):
        _, wx, wy, _, _ = win
        self.run(["xdotool", "mousemove", "--sync", str(wx + x), str(wy + y), "click", "1"])

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers", *keys])

    def type_text(self, text):
        self.run(["xdotool", "type", "--delay", "8", text])

    def focus(self, win):
        self.run(["xdotool", "windowactivate", "--sync", win[0]], check=False)
        self.run(["xdotool", "windowfocus", "--sync", win[0]], check=False)

    # ------------------------------------------------------------ the set-up
    def make_videos(self):
        videos = []
        for name, base, codec in (("first.avi", 0, "mpeg4"), ("second.mpg", SECOND_BASE, "mpeg2video")):
            target = self.path("videos", name)
            bars = (f"if(gte(Y\\,{VIDEO_H - BAR})\\,255*mod(floor((N+{base})/pow(2\\,floor(X/{BAR})))\\,2)\\,{FIELD})")
            self.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      f"nullsrc=s={VIDEO_W}x{VIDEO_H}:r=25:d=20,format=gray,geq=lum='{bars}'",
                      "-pix_fmt", "yuv420p", "-q:v", "2", "-c:v", codec, target], timeout=120)
            videos.append(target)
        return videos

    def start_display(self):
        read_end, write_end = os.pipe()
        xvfb = self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                           "-nolisten", "tcp"], env=dict(os.environ), pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise Failed(f"Xvfb did not start (exit {xvfb.poll()})")
        self.display = ":" + number.decode().strip()

    def make_env(self):
        env = dict(os.environ)
        for key in list(env):
            if key.startswith(("XDG_", "QT_", "DBUS_", "WAYLAND")) or key in ("LPDEST", "PRINTER"):
                del env[key]
        home = self.path("home")
        runtime = self.path("runtime")
        for folder in (home, runtime, self.path("config"), self.path("data"), self.path("cache"), self.path("state")):
            os.makedirs(folder, exist_ok=True)
        os.chmod(runtime, 0o700)
        env.update(HOME=home, XDG_CONFIG_HOME=self.path("config"), XDG_DATA_HOME=self.path("data"),
                   XDG_CACHE_HOME=self.path("cache"), XDG_STATE_HOME=self.path("state"), XDG_RUNTIME_DIR=runtime,
                   DISPLAY=self.display, QT_QPA_PLATFORM="xcb", PRINTER="PDF", LC_ALL="C.UTF-8")
        self.env = env

    def start_window_manager(self):
        self.start(["openbox", "--sm-disable"])
        self.wait_for("openbox to manage the screen",
                      lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(["xprop", "-root"], check=False))

    def pdf_queue(self):
        """Whether the cups-pdf queue "PDF" takes jobs; sets it up when it can."""
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "print-queues.sh")
        subprocess.run(["bash", script], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        return subprocess.run(["lpstat", "-v", "PDF"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    @staticmethod
    def pdf_folder():
        out = "/var/spool/cups-pdf/${USER}"
        try:
            with open("/etc/cups/cups-pdf.conf") as conf:
                for line in conf:
                    if line.strip().startswith("Out "):
                        out = line.strip()[4:].strip()
        except OSError:
            pass
        user = pwd.getpwuid(os.getuid())
        return out.replace("${HOME}", user.pw_dir).replace("${USER}", user.pw_name)

    def readable_picture(self, path, what):
        """The picture of a file the program writes, once it is whole: its
        size has stayed the same since the last look and it can be read."""
        sizes = []

        def read():
            sizes.append(os.path.getsize(path) if os.path.exists(path) else 0)
            if sizes[-1] == 0 or len(sizes) < 2 or sizes[-2] != sizes[-1]:
                return None
            probe = subprocess.run(["identify", "-format", "%w %h\n", path], env=self.env, timeout=30,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if probe.returncode != 0:
                return None
            size = probe.stdout.decode().split("\n")[0].split()
            return self.rgb(f"{path}[0]", (int(size[0]), int(size[1])))
        return self.wait_for(what, read)

    # ------------------------------------------------------- the main window
    # Places in the fixed design layouts, in pixels from each window's corner.
    @staticmethod
    def toolbar(index):  # Open videos .. Save Capture
        return 60, 68 + 32 * index

    def transport(self, index):  # Play, Pause, Back 1 Frame, Forward 1 Frame
        main = self.window("Marlo v2.1")
        return main, (146 + (560 * index) // TWIPS, main[4] - 35)

    def press_toolbar(self, index):
        main = self.window("Marlo v2.1")
        self.click(main, *self.toolbar(index))

    def options(self):
        self.press_toolbar(7)
        return self.window("Options")

    def options_tab(self, dialog, index):
        """Clicks tab `index` of the options dialog, found by the tab borders."""
        _, wx, wy, _, _ = dialog
        shot = self.screen()
        y = wy + 30
        edges = []
        for x in range(wx + 12, wx + 16 + 441):
            r, g, b = self.pixel(shot, x, y)
            if abs(r - 0x8A) < 10 and abs(g - 0x86) < 10 and abs(b - 0x80) < 10:
                if not edges or x - edges[-1] > 3:
                    edges.append(x)
        if len(edges) < 9:
            raise Failed(f"the options dialog shows {max(0, len(edges) - 1)} tabs, not 8")
        self.click(dialog, (edges[index] + edges[index + 1]) // 2 - wx, 30)

    @staticmethod
    def page(left, top):  # a control on an options page, given in twips
        return 16 + left // TWIPS + 9, 40 + top // TWIPS + 10

    def save_options(self, dialog):
        self.click(dialog, 539, 294)
        self.gone("Options")

    def file_dialog(self, title, text):
        dialog = self.window(title)
        self.focus(dialog)
        self.key("ctrl+a")
        self.type_text(text)
        self.key("Return")
        self.gone(title)

    # ------------------------------------------------------------ the checks
    def shown_frame(self):
        """The number the video window shows (the picture farthest left)."""
        pictures = self.pictures_on_screen()
        return min(pictures)[2] if pictures else None

    def check_capture_file(self, path, expected, kind, inverted=False):
        picture = self.readable_picture(path, f"{os.path.basename(path)} to be written")
        w, h, _ = picture
        if (w, h) != (VIDEO_W, VIDEO_H):
            raise Failed(f"{path} is {w}x{h}, not the video's {VIDEO_W}x{VIDEO_H}")
        magick = self.run(["identify", "-format", "%m\n", path]).split("\n")[0]
        if not magick.startswith(kind):
            raise Failed(f"{path} is written as {magick}, not {kind}")
        if inverted:
            _, _, data = picture
            picture = (w, h, bytes(255 - v for v in data))
        number = self.frame_number(picture)
        if number != expected:
            raise Failed(f"{path} holds frame {number}, not the captured frame {expected}")
        # The watermark: black text from (40, 40) on the plain field, which is
        # plain further down.
        text = self.differing(picture, (40, 38, 240, 24))
        plain = self.differing(picture, (40, 100, 240, 60))
        if text < 40 or plain > 10:
            raise Failed(f"{path} shows no watermark ({text} text pixels, {plain} stray pixels)")
        return picture

    def check_printed(self, folder, before, expected):
        """Waits for the PDF of the print job: one page holding the captured
        frame. Other programs may print to the same queue meanwhile, so every
        new file is looked at until one is ours."""
        looked = {}

        def ours():
            for pdf in sorted(set(glob.glob(os.path.join(folder, "*.pdf"))) - before):
                if looked.get(pdf, "").startswith("ok"):
                    continue
                looked[pdf] = self.printed_page(pdf, expected)
                if looked[pdf] == "ours":
                    os.remove(pdf)  # the queue's folder is shared; ours goes once read
                    return pdf
            return None
        try:
            self.wait_for(f"a PDF from the print queue in {folder}", ours, timeout=90)
        except Failed as error:
            raise Failed(f"{error}; new files: {looked or 'none'}")

    def printed_page(self, pdf, expected):
        """"ours" for a complete one-page PDF holding the frame, else why not."""
        info = subprocess.run(["pdfinfo", pdf], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if info.returncode != 0:
            return "incomplete"
        pages = [line.split()[-1] for line in info.stdout.decode(errors="replace").splitlines()
                 if line.startswith("Pages:")]
        if pages != ["1"]:
            return f"ok: {pages[0] if pages else 'no'} pages"
        images = tempfile.mkdtemp(dir=self.root, prefix="pdfimages-")
        self.run(["pdfimages", "-png", pdf, os.path.join(images, "image")])
        numbers = []
        for image in sorted(glob.glob(os.path.join(images, "image*.png"))):
            picture = self.rgb(image)
            w, h, _ = picture
            if w >= VIDEO_W // 4 and abs(w * VIDEO_H - h * VIDEO_W) <= w * 4:
                numbers.append(self.frame_number(picture, 0, 0, w / VIDEO_W))
        return "ours" if expected in numbers else f"ok: pictures of frames {numbers}"

    def check_auto_captures(self, every, frames):
        """Frame-step captures of both videos, every `every` frames from the
        first, named auto1, auto2, ... in the program's AutoFrame folder."""
        folder = self.path("data", "Fenwright Software", "Marlo v2.1", "AutoFrame")
        expected = [base + n for base in (0, SECOND_BASE) for n in range(0, frames, every)]

        def numbered():
            found = {}
            for path in glob.glob(os.path.join(folder, "auto*")):
                stem = os.path.splitext(os.path.basename(path))[0][4:]
                if stem.isdigit():
                    found[int(stem)] = path
            return found if len(found) >= len(expected) else None
        found = self.wait_for(f"{len(expected)} automatic captures in {folder}", numbered, timeout=180)
        numbers = []
        for index in sorted(found):
            picture = self.readable_picture(found[index], f"{found[index]} to be complete")
            numbers.append(self.frame_number(picture))
        if numbers != expected:
            raise Failed(f"the automatic captures hold frames {numbers}, not {expected}")


# The picture formats of the options dialog's "Format" page, in its order.
FORMATS = [(".bmp", "BMP"), (".jpg", "JPEG"), (".tga", "TGA"), (".gif", "GIF"), (".tif", "TIFF"),
           (".png", "PNG"), (".psd", "PSD")]


def scenario(run):
    step = run.begin

    step("finding the tools")
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "import", "convert", "identify", "ffmpeg", "pdfinfo",
                 "pdfimages"):
        if shutil.which(tool) is None:
            raise Failed(f"{tool} is missing (scripts/install-deps.sh installs it)")
    if not os.access(run.program, os.X_OK):
        raise Failed(f"{run.program} is not built")

    step("generating the videos")
    os.makedirs(run.path("videos"), exist_ok=True)
    os.makedirs(run.path("saved"), exist_ok=True)
    videos = run.make_videos()

    step("starting Xvfb and openbox")
    run.start_display()
    run.make_env()
    run.start_window_manager()
    printing = run.pdf_queue()
    if not printing:
        run.log("no CUPS scheduler can run here: the printing step is left out")

    step("starting the program")
    with open(run.path("marlo.log"), "wb") as output:
        run.marlo = run.start([run.program], stdout=output, stderr=subprocess.STDOUT)
    main = run.window("Marlo v2.1", timeout=60)

    step("opening two videos with Ctrl+O")
    run.focus(main)
    run.key("ctrl+o")
    run.file_dialog("Open Videos To Capture", " ".join(f'"{v}"' for v in videos))
    first = run.wait_for("a frame of the first video to show", lambda: (lambda n: n is not None and n < SECOND_BASE)(run.shown_frame()))
    run.wait_for("the first video to play on", lambda: run.shown_frame() not in (None, first))

    step("pausing")
    main_window, place = run.transport(1)
    run.click(main_window, *place)

    def pause_pressed():  # the Pause button stays down, drawn red
        r, g, b = run.pixel(run.screen(), main_window[1] + place[0] - 7, main_window[2] + place[1])
        return r - max(g, b) > 50
    run.wait_for("the Pause button to stay down", pause_pressed)
    state = {"last": None, "since": time.monotonic()}

    def still():
        number = run.shown_frame()
        if number != state["last"]:
            state["last"], state["since"] = number, time.monotonic()
            return None
        return number if number is not None and time.monotonic() - state["since"] > 0.6 else None
    paused = run.wait_for("the video to stand still", still)

    step("stepping one frame forward")
    main_window, place = run.transport(3)
    run.click(main_window, *place)
    stepped = run.wait_for(f"frame {paused + 1} to show after frame {paused}",
                           lambda: run.shown_frame() == paused + 1 and paused + 1)

    step("capturing by hand")
    video_place = min(run.pictures_on_screen())[:2]
    run.press_toolbar(8)
    run.wait_for(f"a capture window showing frame {stepped}",
                 lambda: any(p[:2] != video_place and p[2] == stepped for p in run.pictures_on_screen()))
    run.window("Graphic Edit Tools")

    step("turning the watermark on in the options dialog")
    dialog = run.options()
    # The dialog's own default sends new pictures to the gallery only; the
    # editor's picture is to come back in a capture window as well.
    run.options_tab(dialog, 2)
    run.click(dialog, *run.page(600, 2400 + 360))  # capture window and thumbnails
    run.options_tab(dialog, 7)
    run.click(dialog, *run.page(2760, 2640))  # Use Watermark: Yes
    run.click(dialog, *run.page(2760, 3315))  # Auto: the same text on every capture
    run.save_options(dialog)

    for index, (ext, kind) in enumerate(FORMATS):
        step(f"saving the capture as {kind}")
        dialog = run.options()
        run.options_tab(dialog, 4)
        run.click(dialog, *run.page(2520, 600 + 360 * index))
        run.save_options(dialog)
        run.press_toolbar(9)
        target = run.path("saved", f"capture{ext}")
        run.file_dialog("Save Video Frame to Preselected Format", target)
        run.check_capture_file(target, stepped, kind)

    if printing:
        step("printing the capture to the PDF queue")
        folder = run.pdf_folder()
        before = set(glob.glob(os.path.join(folder, "*.pdf")))
        run.press_toolbar(6)
        run.check_printed(folder, before, stepped)

    step("editing the capture: Invert, Accept, save")
    tools = run.window("Graphic Edit Tools")
    run.click(tools, 215, 37)  # Edit
    editor = run.window("Visual Editor")
    # Invert and Accept sit in the editor's bottom row, placed in twips.
    run.click(editor, (2250 + 480) // TWIPS, (6645 + 165) // TWIPS)  # Invert
    # The editor works away from the window; Accept once its picture shows the
    # change (the plain field turns dark).
    run.wait_for("the editor to show the inverted picture",
                 lambda: sum(run.pixel(run.screen(), editor[1] + 150, editor[2] + 150)) < 3 * 128)
    run.click(editor, (7815 + 367) // TWIPS, (6645 + 165) // TWIPS)  # Accept
    run.gone("Visual Editor")
    run.press_toolbar(9)
    target = run.path("saved", "edited.psd")
    run.file_dialog("Save Video Frame to Preselected Format", target)
    run.check_capture_file(target, stepped, "PSD", inverted=True)

    step("frame-step automatic capture")
    dialog = run.options()
    run.options_tab(dialog, 6)
    run.click(dialog, *run.page(4560, 600))  # Auto Capture ON
    run.click(dialog, *run.page(240, 3400))  # every [ ? ] frames
    run.click(dialog, 116, 254)  # the frames box
    run.key("ctrl+a")
    run.type_text("100")  # the videos have 500 frames
    run.save_options(dialog)
    run.focus(run.window("Marlo v2.1"))
    run.key("ctrl+o")
    run.file_dialog("Open Videos To Capture", " ".join(f'"{v}"' for v in videos))
    run.check_auto_captures(100, 500)

    step("closing the program")
    main = run.window("Marlo v2.1")
    run.closing = True
    run.click(main, main[3] - 22, 18)
    try:
        code = run.marlo.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise Failed("the program did not end within 30 s of its close button")
    if code != 0:
        raise Failed(f"the program ended with exit code {code}")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        print(__doc__)
        return 2
    run = Run(args[0], "--keep" in sys.argv)
    try:
        scenario(run)
    except (Failed, subprocess.TimeoutExpired, OSError) as error:
        shot = run.screenshot("failure") if run.display else None
        print(f"e2e: FAILED at step \"{run.step}\": {error}", flush=True)
        if shot:
            print(f"e2e: the screen at the failure: {shot}; the work folder {run.root} is kept", flush=True)
        run.keep = True
        return 1
    finally:
        run.cleanup()
        if not run.keep:
            shutil.rmtree(run.root, ignore_errors=True)
    print("e2e: every step passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
