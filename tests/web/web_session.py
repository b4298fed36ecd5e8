"""The page in a real browser for the web tests: the site served over HTTP on a local port,
Debian's chromium in headless mode driven through chromedriver, and the tool beside it.

Ports come from FIELDLINES_WEB_PORTS (e.g. "18100-18199") when it is set, else from the
system. Every wait has a generous limit and ends as soon as its condition holds."""

import base64
import fcntl
import functools
import http.server
import os
import shlex
import shutil
import socket
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

WAIT_LIMIT = 60.0  # seconds


_held_ports = []  # lock files of the ports this process took, held until it ends


def _lock(port):
    """The lock file of port, held by this process, or None when another test process holds
    it or this one took the port already."""
    lock = open(os.path.join(tempfile.gettempdir(), 'fieldlines-web-port-%d.lock' % port), 'w')
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        lock.close()
        return None
    if any(held.name == lock.name for held in _held_ports):
        lock.close()  # this process took it already
        return None
    return lock


def _listenable(port):
    """The port when nothing listens on it (0: one the system chooses), else None."""
    with socket.socket() as s:
        try:
            s.bind(('127.0.0.1', port))
        except OSError:
            return None
        return s.getsockname()[1]


def _take(port):
    """Takes port for this process unless another test process holds it or anything
    listens on it; 0 takes a port the system chooses. The lock comes first: a port that
    another test holds is never bound here, not even for a moment, since its own server
    may be binding it just then."""
    if port == 0:
        port = _listenable(0)
        if port is None:
            return None
    lock = _lock(port)
    if lock is None:
        return None
    if _listenable(port) is None:
        lock.close()
        return None
    _held_ports.append(lock)
    return port


def free_port():
    """A port nobody listens on and no other test holds, from FIELDLINES_WEB_PORTS when it
    is set (e.g. "18100-18199"), else one the system chooses."""
    ports = os.environ.get('FIELDLINES_WEB_PORTS', '')
    if not ports:
        for _ in range(100):
            port = _take(0)
            if port:
                return port
        raise RuntimeError('no free port')
    first, last = (int(p) for p in ports.split('-'))
    for port in range(first, last + 1):
        if _take(port):
            return port
    raise RuntimeError('no free port in FIELDLINES_WEB_PORTS=' + ports)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        # A held file is answered once the test lets it go (a slow network, made exact).
        gate = self.server.held.get(self.path.split('?')[0].lstrip('/'))
        if gate is not None:
            gate.wait(WAIT_LIMIT)
        super().do_GET()


class SiteServer:
    """The static site on 127.0.0.1, in a thread of the test process. The files of hold
    (paths in the site) are answered only once release(path) is called."""

    def __init__(self, folder, hold=()):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', free_port()), handler)
        self.httpd.held = {path: threading.Event() for path in hold}
        self.url = 'http://127.0.0.1:%d/' % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def release(self, path):
        self.httpd.held[path].set()

    def close(self):
        for gate in self.httpd.held.values():
            gate.set()
        self.httpd.shutdown()
        self.httpd.server_close()


def wait_for(condition, what, limit=WAIT_LIMIT):
    """condition()'s first true value, polled until limit seconds have passed."""
    end = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError('timed out waiting for ' + what)
        time.sleep(0.05)


class Browser:
    """Headless chromium with a profile of its own, a window of w x h CSS pixels at the
    device pixel ratio scale; mobile=(w, h, ratio) emulates a phone of that screen, with
    touch."""

    def __init__(self, w=900, h=600, scale=1, extra_flags=(), mobile=None):
        self.profile = tempfile.mkdtemp(prefix='fieldlines-web-')
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which('chromium') or '/usr/bin/chromium'
        flags = ['--headless', '--disable-gpu', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update',
                 '--disable-sync', '--force-device-scale-factor=%g' % scale,
                 '--window-size=%d,%d' % (w, h), '--user-data-dir=' + self.profile,
                 '--remote-debugging-port=%d' % free_port()] + list(extra_flags)
        if os.geteuid() == 0:
            flags.append('--no-sandbox')  # chromium refuses to run as root with its sandbox
        for flag in flags:
            options.add_argument(flag)
        if mobile:
            options.add_experimental_option('mobileEmulation', {
                'deviceMetrics': {'width': mobile[0], 'height': mobile[1],
                                  'pixelRatio': mobile[2], 'touch': True}})
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        driver = shutil.which('chromedriver') or '/usr/bin/chromedriver'
        self.driver = webdriver.Chrome(service=Service(driver, port=free_port()), options=options)

    def close(self):
        if self.driver is None:
            return
        try:
            self.driver.quit()
        finally:
            self.driver = None
            shutil.rmtree(self.profile, ignore_errors=True)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def errors(self):
        """The page's console errors since the last call."""
        return [e['message'] for e in self.driver.get_log('browser') if e['level'] == 'SEVERE']


class Page:
    """The fieldview page open in a browser."""

    def __init__(self, browser, url):
        self.browser = browser
        browser.driver.get(url)

    def js(self, script, *args):
        return self.browser.js(script, *args)

    def command(self):
        return self.js("return document.getElementById('view-command').textContent")

    def at_rest(self):
        """The command once the page rests: no rebuild on its way and the frame drawn last is
        the command's."""
        return wait_for(lambda: self.js(
            "const c = document.getElementById('view-command');"
            "return c.dataset.rest === 'true' ? c.textContent : null;"), 'the page to rest')

    def set_panel(self, settings):
        """Sets controls of the panel by id, each as a person's change would, in order and
        all in one task of the page, so that no rebuild of the settings between (which the
        page's workers may finish in a few milliseconds) is shown before the last is asked."""
        self.js("for (const [name, value] of arguments[0]) {"
                "  const e = document.getElementById(name);"
                "  if (e.type === 'checkbox') e.checked = value;"
                "  else e.value = value;"
                "  e.dispatchEvent(new Event('change'));"
                "}", [[name, value] for name, value in settings.items()])

    def message(self):
        """The message bar's text, '' while it is hidden."""
        return self.js("const m = document.getElementById('message');"
                       "return m.hidden ? '' : m.textContent;")

    def canvas_rgba(self):
        """The canvas's pixels as a 2D canvas's getImageData reads them after drawing the
        picture's canvas into it: red, green, blue, alpha."""
        text = self.js(
            "const c = document.getElementById('picture');"
            "const d = presenter.readRgba();"
            "let s = ''; for (let i = 0; i < d.length; i += 32768)"
            "  s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));"
            "return [c.width, c.height, btoa(s)];")
        return text[0], text[1], base64.b64decode(text[2])

    def module_bytes(self, pointer_call, size_expression):
        """Bytes of the page's module memory: base64 of HEAPU8 at Call(pointer_call)."""
        text = self.js(
            "const at = Call('" + pointer_call + "'); const n = " + size_expression + ";"
            "const d = module.HEAPU8.subarray(at, at + n);"
            "let s = ''; for (let i = 0; i < d.length; i += 32768)"
            "  s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));"
            "return btoa(s);")
        return base64.b64decode(text)

    def surface_bgra(self):
        """The module's surface: blue, green, red, fourth byte, as the tool's raw output."""
        return self.module_bytes('page_surface', 'canvas.width * canvas.height * 4')

    def points(self):
        """The points shown: (x, y, z, blue, green, red, fourth) per point."""
        size = self.js("return Call('page_point_bytes')")
        data = self.module_bytes('page_points', "Call('page_point_count') * Call('page_point_bytes')")
        import struct
        return [struct.unpack_from('<dddBBBB', data, k) for k in range(0, len(data), size)]


class Tool:
    """`fieldlines` run in the site's folder, where the page's scene names lead."""

    def __init__(self, binary, folder):
        self.binary = binary
        self.folder = folder

    def run(self, args, folder=None):
        return subprocess.run([self.binary] + args, cwd=folder or self.folder,
                              capture_output=True, timeout=300)

    def render(self, command, folder=None):
        """The raw picture of a `fieldlines render ...` command as the page shows it."""
        words = shlex.split(command)
        assert words[:2] == ['fieldlines', 'render'], command
        with tempfile.TemporaryDirectory() as scratch:
            out = os.path.join(scratch, 'picture.raw')
            done = self.run(words[1:] + ['--format', 'raw', '--out', out], folder)
            assert done.returncode == 0, done.stderr.decode()
            with open(out, 'rb') as f:
                return f.read()

    def trace(self, command, folder=None):
        """The points the command's scene traces to: (x, y, z, blue, green, red, fourth)."""
        import struct
        words = shlex.split(command)
        keep = {'--scene', '--step', '--power', '--lines', '--colour'}
        args = ['trace']
        for k, word in enumerate(words):
            if word in keep:
                args += [word, words[k + 1]]
            elif word.split('=')[0] in keep:
                args.append(word)
        with tempfile.TemporaryDirectory() as scratch:
            out = os.path.join(scratch, 'points.raw')
            done = self.run(args + ['--format', 'raw', '--out', out], folder)
            assert done.returncode == 0, done.stderr.decode()
            with open(out, 'rb') as f:
                data = f.read()
        return [struct.unpack_from('<dddBBBB', data, k) for k in range(0, len(data), 28)]


def describe_difference(w, h, page_bgr, tool_bgr, page_points, tool_points):
    """Where two pictures differ, and how the points they were drawn from differ."""
    lines = []
    different = [k for k in range(w * h) if page_bgr[k] != tool_bgr[k]]
    if different:
        xs = [k % w for k in different]
        ys = [k // w for k in different]
        lines.append('%d of %d pixels differ, within x %d..%d, y %d..%d; first at (%d, %d): '
                     'page %s, tool %s' % (len(different), w * h, min(xs), max(xs), min(ys),
                                           max(ys), xs[0], ys[0], page_bgr[different[0]],
                                           tool_bgr[different[0]]))
    if len(page_points) != len(tool_points):
        lines.append('the page shows %d points, the tool traces %d'
                     % (len(page_points), len(tool_points)))
    moved = [(k, p, t) for k, (p, t) in enumerate(zip(page_points, tool_points)) if p != t]
    if moved:
        worst = max(max(abs(a - b) for a, b in zip(p[:3], t[:3])) for _, p, t in moved)
        lines.append('%d points differ (the first is point %d: page %r, tool %r); the largest '
                     'coordinate difference is %.3g m' % (len(moved), moved[0][0], moved[0][1],
                                                          moved[0][2], worst))
    else:
        lines.append('the points are the same bytes')
    return '; '.join(lines)
