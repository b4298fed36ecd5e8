"""End-to-end tests of the web page in headless chromium: the canvas at rest is, byte for
byte, what `fieldlines render` draws from the command the page shows, at start, after a
flight by keys and pointer-locked mouse moves, after changes of the panel, for a scene given
by ?scene=, and after a bad scene file, which shows the reader's line and keeps the scene; the
points of one worker and of several, joined, are the tool's.

    web_test.py --site build-web/site --tool build/bin/fieldlines [unittest arguments]
"""

import argparse
import math
import os
import shlex
import shutil
import sys
import tempfile
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.mouse_button import MouseButton
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_session  # noqa: E402
from web_session import wait_for  # noqa: E402

SITE = None
TOOL = None


def option(command, name):
    """The value of an option of a command, given as `--name value` or `--name=value`."""
    words = shlex.split(command)
    for k, word in enumerate(words):
        if word == name:
            return words[k + 1]
        if word.startswith(name + '='):
            return word[len(name) + 1:]
    return None


def vector(command, name):
    return [float(v) for v in option(command, name).split(',')]


class WebPage(unittest.TestCase):
    def setUp(self):
        self.server = web_session.SiteServer(SITE)
        self.addCleanup(self.server.close)
        self.browser = web_session.Browser()
        self.addCleanup(self.browser.close)
        self.tool = web_session.Tool(TOOL, SITE)

    def open(self, query=''):
        return web_session.Page(self.browser, self.server.url + query)

    def assert_shows_tool(self, page, folder=None):
        """The canvas, and the surface under it, equal the tool's picture of the command;
        returns the command."""
        command = page.at_rest()
        w, h, rgba = page.canvas_rgba()
        self.assertEqual(option(command, '--size'), '%dx%d' % (w, h))
        tool = self.tool.render(command, folder)
        self.assertEqual(len(tool), w * h * 4)
        # The tool writes blue, green, red, fourth byte; the canvas holds red, green, blue
        # and an opaque alpha.
        expected = bytearray(len(tool))
        expected[0::4] = tool[2::4]
        expected[1::4] = tool[1::4]
        expected[2::4] = tool[0::4]
        expected[3::4] = b'\xff' * (w * h)
        surface = page.surface_bgra()
        if bytes(expected) != rgba or surface != tool:
            page_bgr = [tuple(surface[4 * k:4 * k + 3]) for k in range(w * h)]
            tool_bgr = [tuple(tool[4 * k:4 * k + 3]) for k in range(w * h)]
            self.fail(command + ': ' + web_session.describe_difference(
                w, h, page_bgr, tool_bgr, page.points(), self.tool.trace(command, folder)))
        self.assertTrue(any(tool[0::4]) or any(tool[2::4]), 'the picture is black: ' + command)
        self.assertEqual(page.message(), '')
        self.assertEqual(self.browser.errors(), [])
        return command

    def test_start_view_equals_the_tool(self):
        page = self.open()
        command = self.assert_shows_tool(page)
        self.assertEqual(option(command, '--scene'), 'scenes/dipole.toml')
        self.assertEqual(option(command, '--ppu'), '3779.527587890625')
        self.assertTrue(page.js('return module.simd'))
        # At rest the page asks for no animation frames; a held key wakes it and flies.
        wait_for(lambda: page.js('return !frameAsked'), 'the page to stop asking for frames')
        ActionChains(self.browser.driver).key_down(Keys.ARROW_UP).perform()
        x0 = vector(command, '--pos')[0]
        wait_for(lambda: vector(page.command(), '--pos')[0] > x0 + 0.05, 'the flight forward')
        ActionChains(self.browser.driver).key_up(Keys.ARROW_UP).perform()
        self.assert_shows_tool(page)
        wait_for(lambda: page.js('return !frameAsked'), 'the page to rest again')

    def test_canvas_presenters_equal_the_tool(self):
        # The surface through WebGL 2, and in the canvas's order through putImageData: when
        # the page is told to, and in a browser without WebGL.
        status = "return document.getElementById('status').textContent"
        for flags, query, kind in [((), '?canvas=webgl', 'WebGL 2'),
                                   ((), '?canvas=2d&scene=scenes/quadrupole.toml', '2D'),
                                   (('--disable-webgl',), '', '2D')]:
            with self.subTest(flags=flags, query=query):
                self.browser.close()
                self.browser = web_session.Browser(extra_flags=flags)
                self.addCleanup(self.browser.close)
                page = self.open(query)
                self.assert_shows_tool(page)
                self.assertIn(', ' + kind, page.js(status))
                page.set_panel({'anaglyph': True})
                self.assert_shows_tool(page)
                if kind == 'WebGL 2':
                    # A context lost and given back holds nothing: the frame is drawn again.
                    page.js("const lose = presenter.gl.getExtension('WEBGL_lose_context');"
                            "lose.loseContext();"
                            "setTimeout(() => lose.restoreContext(), 100);")
                    wait_for(lambda: page.js("return !presenter.lost && "
                                             "!presenter.gl.isContextLost()"), 'the context')
                    self.assert_shows_tool(page)

    def test_device_pixels_at_ratio_two_equal_the_tool(self):
        self.browser.close()
        self.browser = web_session.Browser(scale=2)
        self.addCleanup(self.browser.close)
        page = self.open()
        command = self.assert_shows_tool(page)
        self.assertEqual(option(command, '--ppu'), repr(2 * 3779.527587890625))
        css = page.js("const b = canvas.getBoundingClientRect(); return [b.width, b.height]")
        self.assertEqual(option(command, '--size'),
                         '%dx%d' % (round(css[0] * 2), round(css[1] * 2)))
        # Flying, the mouse still turns 1/1000 radian per CSS pixel.
        canvas = self.browser.driver.find_element('id', 'picture')
        ActionChains(self.browser.driver).move_to_element(canvas).click().send_keys('f').perform()
        wait_for(lambda: page.js("return document.pointerLockElement === canvas"),
                 'the pointer lock')
        ActionChains(self.browser.driver).move_by_offset(25, 0).perform()
        wait_for(lambda: vector(page.command(), '--forward')[1] < 0, 'the turn')
        f = vector(self.assert_shows_tool(page), '--forward')
        self.assertAlmostEqual(math.atan2(f[1], f[0]), -0.025, delta=1e-9)

    def test_scalar_module_equals_the_tool(self):
        page = self.open('?wasm=scalar&scene=scenes/plus_two_minus_one.toml')
        self.assert_shows_tool(page)
        self.assertFalse(page.js('return module.simd'))
        self.assertIn('wasm scalar', page.js("return document.getElementById('status').textContent"))
        for settings in [{'renderer': '3'}, {'renderer': '1', 'anaglyph': True}]:
            with self.subTest(settings=settings):
                page.set_panel(settings)
                self.assert_shows_tool(page)

    def test_flight_by_keys_and_locked_mouse_equals_the_tool(self):
        page = self.open()
        start = page.at_rest()
        canvas = self.browser.driver.find_element('id', 'picture')
        actions = ActionChains(self.browser.driver)

        # Held keys fly 0.01 m a frame along the view.
        x0 = vector(start, '--pos')[0]
        actions.key_down(Keys.ARROW_UP).perform()
        wait_for(lambda: vector(page.command(), '--pos')[0] > x0 + 0.1, 'the flight forward')
        actions.key_up(Keys.ARROW_UP).perform()
        z0 = vector(page.at_rest(), '--pos')[2]
        actions.key_down(Keys.SHIFT).perform()
        wait_for(lambda: vector(page.command(), '--pos')[2] > z0 + 0.05, 'the flight up')
        actions.key_up(Keys.SHIFT).perform()
        moved = self.assert_shows_tool(page)
        self.assertEqual(vector(moved, '--forward'), [1, 0, 0])

        # F takes the pointer and flies; every CSS pixel of travel turns 1/1000 radian.
        actions.move_to_element(canvas).click().send_keys('f').perform()
        wait_for(lambda: page.js("return document.pointerLockElement === canvas"),
                 'the pointer lock')
        self.assertEqual(page.js("return Call('page_mode')"), 1)
        self.assertIn('flying', page.js("return document.getElementById('hint').textContent"))
        for dx, dy in [(37, 0), (0, -23), (-5, 11), (1, 0)]:
            ActionChains(self.browser.driver).move_by_offset(dx, dy).perform()
        wait_for(lambda: abs(math.atan2(vector(page.command(), '--forward')[1],
                                        vector(page.command(), '--forward')[0]) + 0.033) < 1e-9,
                 'the turn')
        turned = self.assert_shows_tool(page)
        f = vector(turned, '--forward')
        self.assertAlmostEqual(math.atan2(f[1], f[0]), -0.033, delta=1e-9)  # 33 px right
        self.assertAlmostEqual(math.asin(f[2]), 0.012, delta=1e-9)          # 12 px up

        # Esc lets go of the pointer: back in orbit, the mouse's travel turns nothing.
        ActionChains(self.browser.driver).send_keys(Keys.ESCAPE).perform()
        wait_for(lambda: page.js("return document.pointerLockElement === null && !flight.flying"
                                 " && Call('page_mode') === 0"), 'the orbit')
        self.assertIn('orbit', page.js("return document.getElementById('hint').textContent"))
        ActionChains(self.browser.driver).move_by_offset(-30, 10).perform()
        self.assertEqual(self.assert_shows_tool(page), turned)

        # The link brings the same view back.
        link = self.browser.driver.current_url
        self.assertIn('#pos=', link)
        self.browser.driver.get('about:blank')
        again = web_session.Page(self.browser, link)
        self.assertEqual(self.assert_shows_tool(again), turned)

    def test_a_link_pasted_into_the_open_page_shows_its_view(self):
        page = self.open()
        command = self.assert_shows_tool(page)
        wait_for(lambda: '#pos=' in self.browser.driver.current_url, 'the page to write its link')
        link = self.browser.driver.current_url
        fragment = link[link.index('#') + 1:]
        x, y, z = vector(command, '--pos')
        moved = '%r,%r,%r' % (x - 0.25, y, z)
        params = [p if not p.startswith('pos=') else 'pos=' + moved for p in fragment.split('&')]
        params = [p if not p.startswith('power=') else 'power=3' for p in params]
        if not any(p.startswith('power=') for p in params):
            params.append('power=3')
        page.js("location.hash = arguments[0]; return true", '&'.join(params))
        wait_for(lambda: vector(page.command(), '--pos')[0] < x - 0.2, 'the pasted view')
        wait_for(lambda: option(page.command(), '--power') == '3', "the pasted link's power")
        self.assert_shows_tool(page)

    def test_a_refused_value_is_said_and_the_box_keeps_the_value_in_use(self):
        page = self.open()
        command = self.assert_shows_tool(page)
        step = option(command, '--step')
        page.set_panel({'step': '0'})
        wait_for(lambda: 'The step "0" is refused' in page.message(), 'the refusal said')
        self.assertEqual(float(page.js("return document.getElementById('step').value")),
                         float(step))
        # The next value is taken: nothing stays blocked behind the refused one.
        page.set_panel({'power': '3'})
        wait_for(lambda: option(page.command(), '--power') == '3', 'the next value taken')
        self.assertEqual(option(page.command(), '--step'), step)
        self.assert_shows_tool(page)

    def test_orbit_drags_wheel_frame_and_home_equal_the_tool(self):
        # A scene without a view opens framed, looking along +x at the charges' middle.
        page = self.open('?scene=scenes/three_in_a_row.toml')
        start = self.assert_shows_tool(page)
        self.assertEqual(vector(start, '--forward'), [1, 0, 0])
        canvas = self.browser.driver.find_element('id', 'picture')
        # A left drag of 40 px turns the scene 0.2 radian about the vertical through its centre.
        # (From off the middle, where a charge would be taken and moved instead.)
        ActionChains(self.browser.driver).move_to_element_with_offset(canvas, -150, -120) \
            .click_and_hold().move_by_offset(20, 0).move_by_offset(20, 0).release().perform()
        turned = self.assert_shows_tool(page)
        f = vector(turned, '--forward')
        self.assertAlmostEqual(math.atan2(f[1], f[0]), -0.2, delta=1e-9)
        self.assertFalse(page.js('return document.pointerLockElement === canvas'))
        # The wheel comes closer to the centre, a right drag moves the picture.
        ActionChains(self.browser.driver).move_to_element(canvas).scroll_by_amount(0, -300) \
            .perform()
        closer = self.assert_shows_tool(page)
        self.assertNotEqual(vector(closer, '--pos'), vector(turned, '--pos'))
        actions = ActionBuilder(self.browser.driver)
        actions.pointer_action.move_to(canvas, 0, 0).pointer_down(MouseButton.RIGHT)
        for dx, dy in [(30, 0), (0, 30)]:
            actions.pointer_action.move_by(dx, dy)
        actions.pointer_action.pointer_up(MouseButton.RIGHT)
        actions.perform()
        moved = self.assert_shows_tool(page)
        self.assertNotEqual(vector(moved, '--pos'), vector(closer, '--pos'))
        self.assertEqual(vector(moved, '--forward'), vector(closer, '--forward'))
        # Z frames the scene again from this direction; Home goes back to the start.
        ActionChains(self.browser.driver).send_keys('z').perform()
        framed = self.assert_shows_tool(page)
        self.assertEqual(vector(framed, '--forward'), vector(moved, '--forward'))
        ActionChains(self.browser.driver).send_keys(Keys.HOME).perform()
        self.assertEqual(self.assert_shows_tool(page), start)

    def test_points_at_each_power_class_equal_the_tools(self):
        # The field kernel in WebAssembly (SIMD, and the scalar module) gives the desktop's
        # points bit for bit: power 2, an integer, a half-integer and any other power.
        for query in ['?scene=scenes/quadrupole.toml', '?wasm=scalar&scene=scenes/quadrupole.toml']:
            page = self.open(query)
            page.at_rest()
            for power in ['2', '3', '2.5', '2.3']:
                with self.subTest(query=query, power=power):
                    page.set_panel({'power': power})
                    wait_for(lambda: option(page.command(), '--power') == power, 'the power')
                    command = page.at_rest()
                    points = page.points()
                    self.assertGreater(len(points), 1000)
                    self.assertEqual(points, self.tool.trace(command))

    def test_points_of_several_workers_equal_the_tools(self):
        # Each worker traces a share of the lines and the page joins them in order: the
        # points are the tool's bytes whatever the number of workers, colours by strength
        # (traced whole by the first worker) and shares with no lines included.
        for workers in [1, 3, 8]:
            page = self.open('?workers=%d&scene=scenes/ring_of_eight.toml' % workers)
            page.at_rest()
            self.assertEqual(page.js('return workers.length'), workers)
            for settings in [{}, {'strength': True}, {'strength': False, 'lines': '1'}]:
                with self.subTest(workers=workers, settings=settings):
                    page.set_panel(settings)
                    command = page.at_rest()
                    points = page.points()
                    self.assertEqual(points, self.tool.trace(command))
                    self.assertEqual(len(points), page.js('return lastSummary.points'))
            self.assertEqual(self.browser.errors(), [])
        self.assertIn('--lines 1', command)

    def test_panel_settings_equal_the_tool(self):
        page = self.open()
        base = page.at_rest()
        cases = [
            {'renderer': '3'},
            {'renderer': '1', 'strength': True},
            {'renderer': '2', 'view-distance': '0.3'},
            {'renderer': '0', 'anaglyph': True, 'eye-distance': '0.02'},
            {'swap-eyes': True},
            {'anaglyph': False, 'swap-eyes': False, 'step': '0.004', 'power': '2.5',
             'strength': False},
            {'lines': '37'},
        ]
        for settings in cases:
            with self.subTest(settings=settings):
                page.set_panel(settings)
                command = self.assert_shows_tool(page)
                self.assertNotEqual(command, base)
        self.assertIn('--step 0.004', command)
        self.assertIn('--lines 37', command)

        # Settings the scene refuses leave the picture and its command as they were.
        _, _, picture = page.canvas_rgba()
        page.set_panel({'lines': '20000'})
        wait_for(page.message, 'the refusal of 20000 lines')
        self.assertIn('lines', page.message())
        self.assertEqual(page.at_rest(), command)
        self.assertEqual(page.canvas_rgba()[2], picture)
        page.set_panel({'lines': '38'})
        wait_for(lambda: page.message() == '', 'the message to go')
        self.assertIn('--lines 38', self.assert_shows_tool(page))

    def test_a_picture_for_teaching_equals_the_tool(self):
        # A plane of lines with equipotentials, arrows, labels and a scale bar on white,
        # opened square-on: the page draws the tool's picture, text and all.
        page = self.open('?scene=scenes/dipole_plane.toml')
        command = self.assert_shows_tool(page)
        w, h, rgba = page.canvas_rgba()
        white = sum(1 for k in range(0, len(rgba), 4) if rgba[k:k + 3] == b'\xff\xff\xff')
        self.assertGreater(white, w * h // 2, 'not on white paper: ' + command)
        page.set_panel({'strength': True})
        self.assert_shows_tool(page)

    def test_a_scene_built_on_the_page_downloads_and_links_as_the_tool_draws_it(self):
        # N puts a charge under the pointer, a drag moves it, PageUp and Ctrl+Z change its q
        # and undo that; the downloaded file draws, with the tool, the picture on the page, and
        # the link carries the charges to a page of its own.
        page = self.open()
        page.at_rest()
        canvas = self.browser.driver.find_element('id', 'picture')
        count = "return JSON.parse(Text('page_charges')).count"
        ActionChains(self.browser.driver).move_to_element_with_offset(canvas, 150, -100) \
            .click().send_keys('n').perform()
        wait_for(lambda: page.js(count) == 3, 'the charge placed')
        ActionChains(self.browser.driver).move_to_element_with_offset(canvas, 150, -100) \
            .click_and_hold().move_by_offset(20, 10).move_by_offset(20, 10).release() \
            .send_keys(Keys.PAGE_UP).perform()
        q = "return JSON.parse(Text('page_charges')).rows[2].q"
        wait_for(lambda: page.js(q) == 2, 'q changed by PageUp')
        ActionChains(self.browser.driver).key_down(Keys.CONTROL).send_keys('z') \
            .key_up(Keys.CONTROL).perform()
        wait_for(lambda: page.js(q) == 1, 'the change undone')
        row = page.js("return JSON.parse(Text('page_charges')).rows[2]")
        self.assertNotEqual((row['x'], row['y'], row['z']), (0, 0, 0))
        # A click on empty space lets go of the charge and its ring.
        ActionChains(self.browser.driver).move_to_element_with_offset(canvas, -300, -200) \
            .click().perform()
        wait_for(lambda: page.js("return JSON.parse(Text('page_charges')).selected") == -1,
                 'the selection cleared')
        made = page.js("return JSON.parse(Text('page_scene_text'))")
        self.assertIn('text', made, made)
        folder = tempfile.mkdtemp(prefix='fieldlines-web-built-')
        self.addCleanup(shutil.rmtree, folder)
        os.mkdir(os.path.join(folder, 'scenes'))
        with open(os.path.join(folder, 'scenes', 'dipole.toml'), 'w') as f:
            f.write(made['text'])
        self.assertIn('# ', made['text'], 'the preset\'s comments are kept')
        command = self.assert_shows_tool(page, folder)
        # The link holds the edited charges.
        wait_for(lambda: 'charges=' in self.browser.driver.current_url, 'the link of the edit')
        link = self.browser.driver.current_url
        self.browser.driver.get('about:blank')
        again = web_session.Page(self.browser, link)
        self.assertEqual(self.assert_shows_tool(again, folder), command)

    def test_scene_of_the_query_is_shown(self):
        page = self.open('?scene=scenes/quadrupole.toml')
        command = self.assert_shows_tool(page)
        self.assertEqual(option(command, '--scene'), 'scenes/quadrupole.toml')
        self.assertEqual(page.js("return document.getElementById('presets').value"),
                         'scenes/quadrupole.toml')
        # The start values that the file does not write show short; the command keeps them whole.
        self.assertEqual(page.js("return document.getElementById('view-distance').value"), '0.125')
        self.assertEqual(option(command, '--view-distance'), '0.12498435283039018')
        # Another origin is refused before anything is fetched.
        other = self.open('?scene=' + self.server.url.replace('127.0.0.1', 'localhost') +
                          'scenes/dipole.toml')
        wait_for(other.message, 'the refusal')
        self.assertIn('only scenes of this site', other.message())

    def test_long_rebuild_made_useless_is_abandoned(self):
        page = self.open('?scene=scenes/like_charges.toml')
        page.at_rest()
        # 6000 lines at a step of 0.1 mm trace for many seconds; the worker is ended once a
        # newer rebuild waits behind it, and a new one traces that.
        page.set_panel({'lines': '3000', 'step': '0.0001'})
        wait_for(lambda: page.js("return workerBusy !== null && workerBusy.id === requested"
                                 " && pendingField.lines === 3000 && pendingField.step === 0.0001"),
                 'the long rebuild')
        starts = page.js('return workerStarts')
        page.set_panel({'lines': '40'})
        command = self.assert_shows_tool(page)
        self.assertIn('--lines 40', command)
        self.assertIn('--step 0.0001', command)
        self.assertEqual(page.js('return workerStarts'), starts + 1)
        self.assertEqual(page.js('return Call("page_point_count")'), page.js(
            'return lastSummary.points'))

    def test_trace_beyond_the_modules_memory_is_refused(self):
        page = self.open('?scene=scenes/like_charges.toml')
        command = self.assert_shows_tool(page)
        _, _, picture = page.canvas_rgba()
        page.set_panel({'step': '0.0001', 'lines': '3000'})
        message = wait_for(page.message, 'the refusal', limit=300)
        self.assertIn("too many points for the page's memory", message)
        self.assertEqual(page.at_rest(), command)
        self.assertEqual(page.canvas_rgba()[2], picture)
        self.assertEqual(self.browser.errors(), [])
        # The page goes on: the next settings are traced and shown.
        page.set_panel({'step': '0.005', 'lines': '41'})
        wait_for(lambda: page.message() == '', 'the message to go')
        self.assertIn('--lines 41', self.assert_shows_tool(page))

    def test_primary_colours_over_one_another_equal_the_tool(self):
        # Each colour's discs blend over the others' pixels, in every disc renderer.
        folder = tempfile.mkdtemp(prefix='fieldlines-web-scenes-')
        self.addCleanup(shutil.rmtree, folder)
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'primaries.toml'),
                    folder)
        page = self.open()
        page.at_rest()
        self.browser.driver.find_element('id', 'open').send_keys(
            os.path.join(folder, 'primaries.toml'))
        wait_for(lambda: option(page.command(), '--scene') == 'primaries.toml', 'the scene')
        for settings in [{}, {'renderer': '1'}, {'renderer': '0', 'anaglyph': True}]:
            with self.subTest(settings=settings):
                page.set_panel(settings)
                self.assert_shows_tool(page, folder)
        page.set_panel({'anaglyph': False})
        self.assert_shows_tool(page, folder)
        surface = page.surface_bgra()
        mixed = sum(1 for k in range(0, len(surface), 4)
                    if sum(1 for c in surface[k:k + 3] if c) >= 2)
        self.assertGreater(mixed, 100, 'too few pixels where colours meet')

    def test_bad_scene_file_shows_the_line_and_keeps_the_scene(self):
        folder = tempfile.mkdtemp(prefix='fieldlines-web-scenes-')
        self.addCleanup(shutil.rmtree, folder)
        page = self.open()
        command = self.assert_shows_tool(page)
        _, _, picture = page.canvas_rgba()
        picker = self.browser.driver.find_element('id', 'open')
        bad_files = {
            'not_toml.toml': 'this is = = not toml\n',
            'unknown_key.toml': '[field]\nstepp = 0.01\n[[charge]]\nat = [0.0, 0.0, 0.0]\n'
                                'q = 1.0\ncolour = "#ff0000"\n',
            'no_charge.toml': '[field]\nstep = 0.01\n',
            'bad_step.toml': '[field]\nstep = -1.0\n[[charge]]\nat = [0.0, 0.0, 0.0]\n'
                             'q = 1.0\ncolour = "#ff0000"\n',
        }
        for name, text in bad_files.items():
            with self.subTest(file=name):
                path = os.path.join(folder, name)
                with open(path, 'w') as f:
                    f.write(text)
                refused = self.tool.run(['render', '--scene', name, '--out', 'x.png'], folder)
                self.assertEqual(refused.returncode, 2)
                line = refused.stderr.decode().strip()
                self.assertEqual(len(line.splitlines()), 1, line)
                picker.send_keys(path)
                message = wait_for(page.message, 'the message of ' + name)
                self.assertTrue(line.endswith(message), (line, message))
                self.assertTrue(message.startswith(name + ':'), message)
                self.assertEqual(page.at_rest(), command)
                self.assertEqual(page.canvas_rgba()[2], picture)

        # The next good file clears the message and shows its scene.
        shutil.copy(os.path.join(SITE, 'scenes', 'like_charges.toml'),
                    os.path.join(folder, 'good.toml'))
        picker.send_keys(os.path.join(folder, 'good.toml'))
        wait_for(lambda: page.message() == '' and option(page.command(), '--scene') == 'good.toml',
                 'the good file')
        self.assert_shows_tool(page, folder)

        # A file dropped on the page opens as well.
        with open(os.path.join(SITE, 'scenes', 'quadrupole.toml')) as f:
            text = f.read()
        with open(os.path.join(folder, 'dropped.toml'), 'w') as f:
            f.write(text)
        page.js("const data = new DataTransfer();"
                "data.items.add(new File([arguments[0]], 'dropped.toml'));"
                "canvas.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true}));",
                text)
        wait_for(lambda: option(page.command(), '--scene') == 'dropped.toml', 'the dropped file')
        self.assert_shows_tool(page, folder)


    # ---- the page as people use it

    def element(self, page, id, script):
        """script's value for the element of id (called e)."""
        return page.js("const e = document.getElementById(arguments[0]); " + script, id)

    def visible(self, page, id):
        return self.element(page, id, "return !e.hidden && getComputedStyle(e).display !== 'none'"
                                      " && getComputedStyle(e).visibility !== 'hidden'")

    def frames(self, page, n=3):
        """Waits for n animation frames of the page."""
        page.js("return new Promise(r => { let n = arguments[0];"
                " const f = () => (--n > 0 ? requestAnimationFrame(f) : r()); requestAnimationFrame(f); })",
                n)

    def test_the_address_names_the_scene_shown(self):
        page = self.open('?workers=2')
        page.at_rest()
        # A preset chosen from the menu: the address names it, keeps the page's options, and
        # the link beside the command is that address; opened anew it shows the same view.
        page.set_panel({'presets': 'scenes/quadrupole.toml', 'power': '3'})
        wait_for(lambda: option(page.command(), '--scene') == 'scenes/quadrupole.toml', 'the preset')
        command = page.at_rest()
        address = self.browser.driver.current_url
        self.assertEqual(address[:address.index('#')],
                         self.server.url + '?scene=scenes/quadrupole.toml&workers=2')
        self.assertEqual(self.element(page, 'view-link', 'return [e.textContent, e.href]'),
                         [address, address])
        self.assertFalse(self.visible(page, 'link-note'))
        self.browser.driver.get('about:blank')
        again = web_session.Page(self.browser, address)
        self.assertEqual(again.at_rest(), command)
        # A local file: the address names no scene, and the note beside the link says why.
        folder = tempfile.mkdtemp(prefix='fieldlines-web-scenes-')
        self.addCleanup(shutil.rmtree, folder)
        shutil.copy(os.path.join(SITE, 'scenes', 'like_charges.toml'), os.path.join(folder, 'mine.toml'))
        self.browser.driver.find_element('id', 'open').send_keys(os.path.join(folder, 'mine.toml'))
        wait_for(lambda: option(page.command(), '--scene') == 'mine.toml', 'the local file')
        again.at_rest()
        self.assertNotIn('scene=', self.browser.driver.current_url)
        self.assertTrue(self.visible(again, 'link-note'))
        self.assertIn('local file', self.element(again, 'link-note', 'return e.textContent'))

    def test_keys_act_only_on_the_focused_picture(self):
        page = self.open()
        start = page.at_rest()
        driver = self.browser.driver
        # Ctrl+C on the selected command copies it; Ctrl flies nothing down meanwhile.
        driver.execute_cdp_cmd('Browser.grantPermissions', {
            'origin': self.server.url.rstrip('/'),
            'permissions': ['clipboardReadWrite', 'clipboardSanitizedWrite']})
        driver.find_element('id', 'view-command').click()
        self.assertEqual(page.js('return getSelection().toString()'), start)
        ActionChains(driver).key_down(Keys.CONTROL).send_keys('c').perform()
        self.frames(page)
        ActionChains(driver).key_up(Keys.CONTROL).perform()
        self.assertEqual(page.at_rest(), start)
        self.assertEqual(page.js('return navigator.clipboard.readText()'), start)
        # Arrows on a focused slider and menu change them, not the camera.
        for control, name in [('power-slider', '--power'), ('renderer', '--renderer')]:
            with self.subTest(control=control):
                before = page.at_rest()
                page.js("document.getElementById(arguments[0]).focus()", control)
                ActionChains(driver).key_down(Keys.ARROW_RIGHT if control == 'power-slider'
                                              else Keys.ARROW_DOWN).perform()
                self.frames(page)
                ActionChains(driver).key_up(Keys.ARROW_RIGHT).key_up(Keys.ARROW_DOWN).perform()
                wait_for(lambda: option(page.command(), name) != option(before, name),
                         'the change of ' + control)
                after = self.assert_shows_tool(page)
                self.assertEqual(vector(after, '--pos'), vector(start, '--pos'))
        # The copy buttons copy the command and the link, and say so.
        for button, text in [('copy-command', page.command),
                             ('copy-link', lambda: driver.current_url)]:
            with self.subTest(button=button):
                driver.find_element('id', button).click()
                wait_for(lambda: self.element(page, button, 'return e.textContent') == 'copied',
                         'the button to say copied')
                self.assertEqual(page.js('return navigator.clipboard.readText()'), text())
        # Back on the picture the arrows fly again.
        driver.find_element('id', 'picture').click()
        x0 = vector(page.at_rest(), '--pos')[0]
        ActionChains(driver).key_down(Keys.ARROW_UP).perform()
        wait_for(lambda: vector(page.command(), '--pos')[0] > x0 + 0.05, 'the flight forward')
        ActionChains(driver).key_up(Keys.ARROW_UP).perform()

    def test_loading_a_rebuild_and_a_message_are_shown(self):
        self.server.close()
        self.server = web_session.SiteServer(SITE, hold=['fieldlines.wasm', 'scenes/dipole.toml'])
        page = self.open('?workers=2')
        loading = lambda: self.visible(page, 'loading') and self.element(page, 'loading', 'return e.textContent')
        self.assertIn('module', wait_for(loading, 'the module loading'))
        self.server.release('fieldlines.wasm')
        wait_for(lambda: loading() == 'Loading scenes/dipole.toml…', 'the scene loading')
        self.server.release('scenes/dipole.toml')
        page.at_rest()
        self.assertFalse(self.visible(page, 'loading'))
        name = self.element(page, 'scene-name', 'return e.textContent')
        self.assertEqual(page.js('return document.title'), name + ' — fieldview')
        self.assertNotEqual(name, 'fieldview')
        # A long rebuild says how many of the workers' shares are done: 6000 lines of flux
        # seeding at a tenth of a millimetre (the dipole's rings would be done at once).
        page.set_panel({'seeding': '0', 'lines': '3000', 'step': '0.0001'})
        progress = wait_for(lambda: self.visible(page, 'progress') and
                            self.element(page, 'progress', 'return e.textContent'), 'the progress')
        self.assertRegex(progress, r'^rebuilding… [0-2] of 2 shares done$')
        page.set_panel({'lines': '40', 'step': '0.005'})
        self.assert_shows_tool(page)
        self.assertFalse(self.visible(page, 'progress'))
        # The message bar closes.
        page.set_panel({'step': '0'})
        wait_for(page.message, 'the refusal')
        self.browser.driver.find_element('id', 'message-close').click()
        self.assertEqual(page.message(), '')
        self.assertFalse(self.visible(page, 'message-close'))

    def test_layout_keeps_the_status_line_and_the_picture_in_view(self):
        driver = self.browser.driver
        page = self.open()
        page.at_rest()
        rect = lambda id: self.element(page, id, 'return e.getBoundingClientRect().toJSON()')
        for w, h in [(1024, 768), (1280, 800), (1400, 900), (1920, 1080), (390, 844)]:
            with self.subTest(size=(w, h)):
                driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                    'width': w, 'height': h, 'deviceScaleFactor': 1, 'mobile': w <= 700})
                wait_for(lambda: page.js('return innerWidth') == w and
                         option(page.at_rest(), '--size') == '%dx%d' % (
                             round(rect('picture')['width']), round(rect('picture')['height'])),
                         'the resize')
                status, picture, panel = rect('status'), rect('picture'), rect('panel')
                self.assertTrue(self.element(page, 'status', 'return e.scrollWidth <= e.clientWidth'
                                                             ' && e.scrollHeight <= e.clientHeight'))
                self.assertLessEqual(status['bottom'], h)
                self.assertEqual(picture['left'], 0)
                self.assertEqual(status['right'], picture['right'])
                if w > 700:
                    self.assertEqual(picture['right'], panel['left'])
                    self.assertEqual(panel['right'], w)
                    self.assertFalse(self.visible(page, 'panel-toggle'))
                    continue
                # A phone: the picture takes the screen, the panel is a drawer over it.
                self.assertEqual(picture['width'], w)
                self.assertGreater(picture['height'], 0.85 * h)
                wait_for(lambda: not self.visible(page, 'panel'), 'the panel to hide as a drawer')
                driver.find_element('id', 'panel-toggle').click()
                wait_for(lambda: rect('panel')['right'] <= w and self.visible(page, 'panel'),
                         'the drawer to open')
                self.assertGreater(rect('panel')['left'], 0)
                driver.find_element('id', 'panel-toggle').click()
                wait_for(lambda: not self.visible(page, 'panel'), 'the drawer to close')

    def test_touch_turns_pinches_and_pans_without_zooming_the_page(self):
        self.browser.close()
        self.browser = web_session.Browser(mobile=(390, 844, 2))
        self.addCleanup(self.browser.close)
        page = self.open()
        start = self.assert_shows_tool(page)

        def touch(*strokes):
            """Fingers down at the strokes' first points, moved through the rest, lifted."""
            def event(kind, k):
                points = [{'x': s[min(k, len(s) - 1)][0], 'y': s[min(k, len(s) - 1)][1], 'id': n}
                          for n, s in enumerate(strokes)]
                self.browser.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {
                    'type': kind, 'touchPoints': points if kind != 'touchEnd' else []})
            event('touchStart', 0)
            for k in range(1, max(len(s) for s in strokes)):
                event('touchMove', k)
            event('touchEnd', 0)

        # One finger orbits as a left drag does: the camera goes round the centre, facing it.
        touch([(200, 400), (220, 400), (240, 400)])
        turned = self.assert_shows_tool(page)
        f = vector(turned, '--forward')
        self.assertNotEqual(f, vector(start, '--forward'))
        self.assertNotEqual(vector(turned, '--pos'), vector(start, '--pos'))
        # Two fingers spreading move in along the view.
        touch([(160, 400), (130, 400), (100, 400)], [(230, 400), (260, 400), (290, 400)])
        closer = self.assert_shows_tool(page)
        along = sum((a - b) * c for a, b, c in zip(vector(closer, '--pos'), vector(turned, '--pos'), f))
        self.assertGreater(along, 0.005)  # toward the scene
        self.assertEqual(vector(closer, '--forward'), f)
        # Two fingers dragged together move across the view, not along it.
        touch([(150, 400), (150, 430), (150, 460)], [(250, 400), (250, 430), (250, 460)])
        panned = self.assert_shows_tool(page)
        moved = [a - b for a, b in zip(vector(panned, '--pos'), vector(closer, '--pos'))]
        self.assertGreater(math.hypot(*moved), 0.005)
        self.assertAlmostEqual(sum(m * c for m, c in zip(moved, f)), 0, delta=1e-9)
        self.assertEqual(page.js('return visualViewport.scale'), 1)

    def test_help_lists_the_keys_and_each_control_says_what_it_does(self):
        page = self.open()
        page.at_rest()
        driver = self.browser.driver
        ActionChains(driver).send_keys(Keys.F1).perform()
        wait_for(lambda: self.visible(page, 'help'), 'the help')
        keys = self.element(page, 'help', 'return e.textContent')
        for word in ['Shift', 'Ctrl', 'Esc', 'left drag', 'right drag', 'two fingers']:
            self.assertIn(word, keys)
        ActionChains(driver).send_keys(Keys.F1).perform()
        wait_for(lambda: not self.visible(page, 'help'), 'the help to close')
        # The panel's Keys button shows them too.
        driver.find_element('id', 'help-open').click()
        wait_for(lambda: self.visible(page, 'help'), 'the help again')
        # Every control of the panel has a tooltip.
        untitled = page.js("return [...document.querySelectorAll('#panel input, #panel select,"
                           " #panel button')].filter(e => !(e.closest('[title]') &&"
                           " e.closest('[title]').title.length > 20)).map(e => e.id)")
        self.assertEqual(untitled, [])
        self.assertIn('like a longer lens', self.element(page, 'view-distance', 'return e.closest("[title]").title'))


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--tool', required=True)
    known, rest = parser.parse_known_args()
    SITE = os.path.abspath(known.site)
    TOOL = os.path.abspath(known.tool)
    if not os.path.isfile(os.path.join(SITE, 'index.html')):
        sys.exit('no site in ' + SITE + ': run ./scripts/build-web.sh first')
    unittest.main(argv=[sys.argv[0]] + rest)
