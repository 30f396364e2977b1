"""Helpers for the GUI tests: the real program, its windows and its page.

The tests run inside run_in_session.sh (a private display, window manager,
session bus and home), with RUVO_BINARY naming the built program and
RUVO_SOURCE_DIR the source tree.
"""

import base64
import http.server
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
from dataclasses import dataclass

BINARY = os.environ.get("RUVO_BINARY", "")
SOURCE_DIR = pathlib.Path(os.environ.get("RUVO_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
APPLICATION_ID = "org.tavi.ruvo.desktop"
SETTINGS_FILE_NAME = "desktop-settings.json"


# ---- Waiting ----

def wait_until(predicate, timeout=15.0, interval=0.05, message="condition"):
    """Polls predicate until it returns a true value, and returns that value;
    raises AssertionError naming `message` when the deadline passes first."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {message}")
        time.sleep(interval)


def holds_eventually(predicate, timeout, interval=0.05):
    """True once predicate returns a true value within `timeout` seconds, else False."""
    try:
        wait_until(predicate, timeout, interval)
        return True
    except AssertionError:
        return False


def holds_throughout(predicate, period=1.0, interval=0.05):
    """True when predicate stays true at every poll over `period` seconds:
    for checking that something does not happen after an action."""
    deadline = time.monotonic() + period
    while time.monotonic() < deadline:
        if not predicate():
            return False
        time.sleep(interval)
    return bool(predicate())


# ---- The program ----

def program_environment(**overrides):
    """The session's environment with `overrides` applied (a None value removes
    the variable). TAVI_APP_URL, which names a first server, is always removed."""
    env = dict(os.environ)
    env.pop("TAVI_APP_URL", None)
    for name, value in overrides.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = str(value)
    return env


class App:
    """One run of the program, its output captured in a temporary file."""

    def __init__(self, *args, env=None, binary=None):
        if not BINARY:
            raise RuntimeError("RUVO_BINARY is not set")
        self.args = list(args)
        self._output = tempfile.TemporaryFile()
        self.process = subprocess.Popen([str(binary or BINARY), *self.args], env=env or program_environment(),
                                        stdin=subprocess.DEVNULL, stdout=self._output, stderr=subprocess.STDOUT)

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        """True while the process has not ended."""
        return self.process.poll() is None

    def wait_exit(self, timeout=15.0):
        """The exit status, once the process ends within `timeout` seconds."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self} still running after {timeout} s\n--- output ---\n{self.output()}") from None

    def wait_for_windows(self, count=1, timeout=20.0):
        """The process's windows, once there are exactly `count` of them; on
        failure the message carries the program's output."""
        try:
            return wait_for_windows(self.pid, count, timeout)
        except AssertionError as failure:
            raise AssertionError(f"{failure}\n--- output of {self} ---\n{self.output()}") from None

    def output(self):
        """Everything the process wrote to stdout and stderr so far."""
        self._output.seek(0)
        return self._output.read().decode("utf-8", "replace")

    def stop(self):
        """Ends the process if it still runs, then waits until the bus no longer
        gives it the application's name (so that a next launch is a first one)."""
        if self.running():
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._output.close()
        wait_until(lambda: bus_name_owner_pid(APPLICATION_ID) != self.pid, message=f"{self} to leave the bus")

    def __str__(self):
        return f"ruvo {' '.join(self.args)} (pid {self.pid})"


def run_program(*args, env=None, timeout=30.0):
    """Runs the program to completion: a CompletedProcess with text stdout and stderr."""
    return subprocess.run([BINARY, *args], env=env or program_environment(), stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=timeout)


def bus_name_owner_pid(name):
    """The process id of the owner of `name` on the session bus, or None when it has no owner."""
    reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                            f"string:{name}"], capture_output=True, text=True)
    match = re.search(r"uint32 (\d+)", reply.stdout)
    return int(match.group(1)) if reply.returncode == 0 and match else None


def parent_pid(pid):
    """The parent process id of `pid`, or None when there is no such process."""
    try:
        status = pathlib.Path(f"/proc/{pid}/status").read_text()
    except OSError:
        return None
    match = re.search(r"^PPid:\s+(\d+)", status, re.MULTILINE)
    return int(match.group(1)) if match else None


def process_alive(pid):
    """True while a process with this id exists and is not a zombie."""
    try:
        status = pathlib.Path(f"/proc/{pid}/status").read_text()
    except OSError:
        return False
    return re.search(r"^State:\s+Z", status, re.MULTILINE) is None


# ---- Windows (through the window manager) ----

@dataclass(frozen=True)
class Window:
    id: int
    pid: int
    x: int
    y: int
    width: int
    height: int
    title: str


def list_windows():
    """The managed windows, as `wmctrl -lpG` reports them."""
    def listing():
        # wmctrl fails when a window goes away while it reads the list: read again.
        reply = subprocess.run(["wmctrl", "-lpG"], capture_output=True, text=True)
        return (reply.stdout or "\n") if reply.returncode == 0 else None
    windows = []
    for line in wait_until(listing, 5.0, message="a window list from wmctrl").splitlines():
        fields = line.split(None, 8)
        if len(fields) < 8:
            continue
        window_id, _desktop, pid, x, y, width, height = fields[:7]
        title = fields[8] if len(fields) == 9 else ""
        windows.append(Window(int(window_id, 16), int(pid), int(x), int(y), int(width), int(height), title))
    return windows


def windows_of(pid):
    """The managed windows of one process."""
    return [window for window in list_windows() if window.pid == pid]


def wait_for_windows(pid, count=1, timeout=20.0):
    """The windows of process `pid`, once there are exactly `count` of them."""
    def found():
        windows = windows_of(pid)
        return windows if len(windows) == count else None
    return wait_until(found, timeout, message=f"{count} window(s) of process {pid}")


def window_states(window_id):
    """The window's _NET_WM_STATE atoms."""
    reply = subprocess.run(["xprop", "-id", str(window_id), "_NET_WM_STATE"], capture_output=True, text=True)
    return set(re.findall(r"_NET_WM_STATE_\w+", reply.stdout))


def window_size(window_id):
    """(width, height) of the window's inside, as xwininfo reports it."""
    reply = subprocess.run(["xwininfo", "-id", str(window_id)], capture_output=True, text=True, check=True)
    width = re.search(r"^\s*Width: (\d+)", reply.stdout, re.MULTILINE)
    height = re.search(r"^\s*Height: (\d+)", reply.stdout, re.MULTILINE)
    return int(width.group(1)), int(height.group(1))


def is_mapped(window_id):
    """True when the window is viewable on screen (xwininfo's map state)."""
    reply = subprocess.run(["xwininfo", "-id", str(window_id)], capture_output=True, text=True)
    return "Map State: IsViewable" in reply.stdout


def is_shown(window_id):
    """True when the window is mapped and not hidden (minimized)."""
    return is_mapped(window_id) and "_NET_WM_STATE_HIDDEN" not in window_states(window_id)


def is_minimized(window_id):
    """True when the window manager holds the window hidden and unmapped."""
    return not is_mapped(window_id) and "_NET_WM_STATE_HIDDEN" in window_states(window_id)


def active_window():
    """The id of the active window, or None when no window is active."""
    reply = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True)
    return int(reply.stdout) if reply.returncode == 0 and reply.stdout.strip() else None


def close_window(window_id):
    """Asks the window to close, as its title bar's close button does."""
    subprocess.run(["wmctrl", "-i", "-c", hex(window_id)], check=True)


def minimize_window(window_id):
    """Minimizes the window through the window manager."""
    subprocess.run(["xdotool", "windowminimize", str(window_id)], check=True)


# ---- Settings file ----

def platform_settings(server, auto_open=False, window=None):
    """A settings record naming `server` as the only, active server."""
    settings = {"servers": [{"url": server, "label": "Test"}], "active": server, "auto_open": auto_open}
    if window is not None:
        settings["window"] = window
    return settings


def deep_link(route):
    """A tavi-ruvo deep link to `route` of the active server."""
    return "tavi-ruvo://open?" + urllib.parse.urlencode({"path": route})


def settings_directory(config_home=None):
    """The program's configuration directory under `config_home` (default: XDG_CONFIG_HOME)."""
    return pathlib.Path(config_home or os.environ["XDG_CONFIG_HOME"]) / APPLICATION_ID


def write_settings(content, config_home=None):
    """Writes the settings file: `content` is text, or a value written as JSON."""
    path = settings_directory(config_home) / SETTINGS_FILE_NAME
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(content if isinstance(content, str) else json.dumps(content, indent=2), encoding="utf-8")
    return path


def read_settings(config_home=None):
    """The settings file's parsed content, or None when there is no file."""
    path = settings_directory(config_home) / SETTINGS_FILE_NAME
    return json.loads(path.read_text(encoding="utf-8")) if path.exists() else None


def directory_snapshot(directory):
    """{relative path: bytes} of every file under `directory` (empty when it does not exist)."""
    root = pathlib.Path(directory)
    if not root.exists():
        return {}
    return {str(path.relative_to(root)): path.read_bytes() for path in sorted(root.rglob("*")) if path.is_file()}


# ---- A desktop of one's own ----

URL_SCHEMES_RECORDED = ("https", "http", "mailto", "tel")


class PrivateDesktop:
    """Configuration, data and download folders of their own, for one run of
    the program (`env` points it at them), with the desktop's default
    application for web, mail and telephone addresses replaced by a script
    that records each address it is given (`opened()`).

    settings: written as the settings file when given."""

    def __init__(self, settings=None):
        self._directory = tempfile.TemporaryDirectory(prefix="ruvo-desktop.")
        root = pathlib.Path(self._directory.name)
        self.config_home = root / "config"
        self.data_home = root / "data"
        self.downloads = root / "downloads"
        self._opened = root / "opened.txt"
        for directory in (self.config_home, self.data_home / "applications", self.downloads):
            directory.mkdir(parents=True)
        (self.config_home / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="{self.downloads}"\n')

        script = root / "record-address.sh"
        script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >>'{self._opened}'\n")
        script.chmod(0o755)
        (self.data_home / "applications" / "ruvo-test-opener.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Enregistreur d’adresses\nNoDisplay=true\n"
            f"Exec={script} %u\n"
            f"MimeType={''.join(f'x-scheme-handler/{scheme};' for scheme in URL_SCHEMES_RECORDED)}\n",
            encoding="utf-8")
        (self.config_home / "mimeapps.list").write_text(
            "[Default Applications]\n"
            + "".join(f"x-scheme-handler/{scheme}=ruvo-test-opener.desktop\n" for scheme in URL_SCHEMES_RECORDED))

        if settings is not None:
            write_settings(settings, self.config_home)
        self.env = program_environment(XDG_CONFIG_HOME=self.config_home, XDG_DATA_HOME=self.data_home)

    def opened(self):
        """The addresses given to the default application so far, oldest first."""
        return self._opened.read_text(encoding="utf-8").splitlines() if self._opened.exists() else []

    def forget_opened(self):
        """Forgets the addresses recorded so far."""
        self._opened.unlink(missing_ok=True)

    def settings(self):
        """The settings file's parsed content, or None when there is none."""
        return read_settings(self.config_home)

    def cleanup(self):
        """Removes the folders."""
        self._directory.cleanup()


# ---- A local web server ----

class RecordingServer:
    """An HTTP server on the loopback interface that answers every GET with a
    small page and records the requested paths: to see whether the program
    reached an address at all."""

    def __init__(self):
        self.requests = []
        recorder = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                recorder.requests.append(self.path)
                body = b"<!doctype html><title>remote</title><p>remote page</p>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = f"http://127.0.0.1:{self._server.server_address[1]}"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def stop(self):
        """Stops serving."""
        self._server.shutdown()
        self._server.server_close()


# ---- Source constants ----

def source_string_constant(relative_path, name):
    """The value of `inline constexpr std::string_view NAME = "...";` in a source file."""
    text = (SOURCE_DIR / relative_path).read_text(encoding="utf-8")
    match = re.search(rf'\b{re.escape(name)}\s*=\s*"((?:[^"\\]|\\.)*)"', text)
    if match is None:
        raise LookupError(f"{name} not found in {relative_path}")
    return match.group(1)


# ---- WebDriver ----

class WebDriverError(Exception):
    """An error answer of the WebDriver server: `error` is its error code."""

    def __init__(self, error, message):
        super().__init__(f"{error}: {message}")
        self.error = error


def free_port():
    """A TCP port on the loopback interface that is free now."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class WebDriver:
    """A WebKitWebDriver server of our own and one session driving the program.

    Every window of the program whose web view is under automation (the
    settings window, the platform window, its pop-ups) is one of the session's
    window handles; commands go to the current one (switch_to_window).
    `env`: the environment of the server, which the program inherits."""

    def __init__(self, *args, env=None):
        self.port = free_port()
        self._log = tempfile.TemporaryFile()
        self.server = subprocess.Popen([shutil.which("WebKitWebDriver") or "/usr/bin/WebKitWebDriver",
                                        f"--port={self.port}"], env=env or program_environment(),
                                       stdout=self._log, stderr=subprocess.STDOUT)
        self.session = None
        try:
            wait_until(self._ready, 20, message="WebKitWebDriver to answer")
            capabilities = {"webkitgtk:browserOptions": {"binary": BINARY, "args": ["--automation", *args]}}
            answer = self._call("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})
            self.session = answer["sessionId"]
        except BaseException:
            self.stop()
            raise

    def _ready(self):
        if self.server.poll() is not None:
            raise AssertionError(f"WebKitWebDriver ended:\n{self.log()}")
        try:
            return self._call("GET", "/status").get("ready", False)
        except OSError:
            return False

    def _call(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read())["value"]
        except urllib.error.HTTPError as failure:
            value = json.loads(failure.read() or b"{}").get("value", {})
            raise WebDriverError(value.get("error", str(failure.code)), value.get("message", "")) from None

    def _session_call(self, method, path, body=None):
        return self._call(method, f"/session/{self.session}{path}", body)

    def url(self):
        """The current page's address."""
        return self._session_call("GET", "/url")

    def navigate(self, address):
        """Loads `address` as the WebDriver navigation command does."""
        self._session_call("POST", "/url", {"url": address})

    def execute(self, script, *args):
        """Runs a function body in the page and returns its result."""
        return self._session_call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """Runs a function body whose last argument is a callback; returns what it was called with."""
        return self._session_call("POST", "/execute/async", {"script": script, "args": list(args)})

    def invoke(self, command, args=None):
        """window.ruvo.invoke(command, args) in the page: {"ok": answer} or {"error": message}."""
        return self.execute_async(
            "const [command, args, done] = arguments;"
            "window.ruvo.invoke(command, args).then((ok) => done({ok}),"
            " (e) => done({error: e instanceof Error ? e.message : String(e)}));",
            command, args)

    def window_handles(self):
        """The session's top-level browsing contexts."""
        return self._session_call("GET", "/window/handles")

    def current_window(self):
        """The handle of the browsing context that commands go to."""
        return self._session_call("GET", "/window")

    def switch_to_window(self, handle):
        """Sends the next commands to the browsing context `handle`."""
        self._session_call("POST", "/window", {"handle": handle})

    def wait_for_new_window(self, known, timeout=20.0):
        """The one handle that is not in `known`, once there is exactly one."""
        def new():
            fresh = [handle for handle in self.window_handles() if handle not in known]
            return fresh[0] if len(fresh) == 1 else None
        return wait_until(new, timeout, message="a new browsing context")

    def real_click(self, window_id, selector):
        """Clicks the centre of the element `selector` of the current page with
        the X pointer, as a user does (WebKitGTK's WebDriver does not synthesize
        input): the page sees a user gesture. `window_id` is the X window
        showing the page, raised first so that the click lands on it."""
        subprocess.run(["xdotool", "windowactivate", "--sync", str(window_id)], check=True,
                       capture_output=True)
        x, y, page_width, page_height = self.execute(
            "const element = document.querySelector(arguments[0]);"
            "element.scrollIntoView({block: 'center'});"
            "const box = element.getBoundingClientRect();"
            "return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2),"
            " window.innerWidth, window.innerHeight];", selector)
        # The page fills the window below its menu bar.
        width, height = window_size(window_id)
        x += max(width - page_width, 0)
        y += max(height - page_height, 0)
        subprocess.run(["xdotool", "mousemove", "--window", str(window_id), str(x), str(y), "click", "1"],
                       check=True, capture_output=True)

    def screenshot(self):
        """The page as PNG bytes."""
        return base64.b64decode(self._session_call("GET", "/screenshot"))

    def log(self):
        """What the WebKitWebDriver server wrote (until it was stopped)."""
        if self._log.closed:
            return ""
        self._log.seek(0)
        return self._log.read().decode("utf-8", "replace")

    def program_pid(self):
        """The process id of the program this server started, or None once it has ended."""
        owner = bus_name_owner_pid(APPLICATION_ID)
        return owner if owner is not None and parent_pid(owner) == self.server.pid else None

    def stop(self):
        """Ends the session and the program, then the server; returns once the
        program has left the bus (so that a next launch is a first one).

        Deleting the session does not always end the program: WebKitWebDriver
        first closes every window, and gives up when one does not close (the
        program keeps its platform window and settings window on such requests).
        The program then gets SIGTERM."""
        program = None
        if self.session is not None:
            program = self.program_pid()
            try:
                self._call("DELETE", f"/session/{self.session}", timeout=20)
                deleted = True
            except (OSError, WebDriverError):
                deleted = False
            self.session = None
        try:
            if program is not None:
                if not deleted or not holds_eventually(lambda: not process_alive(program), 5):
                    if process_alive(program):
                        os.kill(program, signal.SIGTERM)
                    wait_until(lambda: not process_alive(program), 10, message="the program to end")
        finally:
            if self.server.poll() is None:
                self.server.terminate()
                try:
                    self.server.wait(10)
                except subprocess.TimeoutExpired:
                    self.server.kill()
                    self.server.wait()
            self._log.close()
        if program is not None:
            wait_until(lambda: bus_name_owner_pid(APPLICATION_ID) != program, 10,
                       message="the program to leave the bus")
