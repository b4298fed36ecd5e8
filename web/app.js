// The page: opens scenes (the presets, the file picker, a dropped file, ?scene=URL of this
// site), keeps the canvas at the window's device pixels, hands rebuilds to the workers and
// draws a frame on each animation frame whose picture would differ from the last. At rest,
// with no key held, it asks for no animation frames until something changes. The address
// follows the view: ?scene= names the scene shown when it is a file of this site, and the
// fragment holds the camera and the settings.
'use strict';

const canvas = $('picture');
const kDefaultScene = 'scenes/dipole.toml';
// The view of a copied link, read before the page writes its own.
const kStartFragment = location.hash.slice(1);

let module = null;
// The rebuilds run on several workers, each tracing a share of the lines (worker k of n the
// k-th n-th of them, in seed order); the shares are joined in order, so the points are the
// same bytes as one worker's. A worker for each core, at most kMaxWorkers; ?workers=N asks
// for N (1 to 16).
const kMaxWorkers = 8;
const workerCount = (() => {
  const asked = Number(new URLSearchParams(location.search).get('workers'));
  if (Number.isInteger(asked) && asked >= 1 && asked <= 16) return asked;
  return Math.max(1, Math.min(navigator.hardwareConcurrency || 1, kMaxWorkers));
})();
let workers = [];       // the pool, worker k tracing share k
let workersReady = 0;
let sceneText = null;   // the text of the scene shown
let sceneName = '';
let scenePath = null;   // the scene shown as ?scene= names it; null for a local file
let requested = 0;      // id of the newest rebuild asked for
let shownTrace = 0;     // id of the rebuild whose points are shown
let pendingField = null;
let traceRefused = false;  // the message shown is the worker's refusal of the settings
let lastSummary = null;
let lastRebuildMs = 0;
let fragmentAt = 0;
let firstScene = true;
let panel = null;
let flight = null;
let presenter = null;
let frameAsked = false;  // an animation frame is on its way
let workerStarts = 0;   // pools started
let workerBusy = null;  // {id, since}: the oldest rebuild a worker of the pool traces
let busy = [];          // per worker: {id, since} of the rebuild it traces, or null
let shares = null;      // {id, parts, got}: the shares of the newest rebuild that came in
let restartTimer = 0;

function ShowMessage(text) {
  const bar = $('message');
  bar.textContent = text;
  bar.hidden = text === '';
}

// What is on its way over the picture while nothing can be shown yet ('' once it is).
function ShowLoading(text) {
  $('loading').textContent = text;
  $('loading').hidden = text === '';
}

// ---- the camera's moves

// Every camera move of the page's input goes through View: the mouse's press and drags, the
// touch's orbit, pan and dolly, and the framing. orbit and pan take CSS pixels, dolly steps
// (a pinch's steps are kDollyStepsPerPinch times the log of the fingers' distance ratio).
const kDollyStepsPerPinch = 4;
const kDollyMetresPerStep = 0.05;
const kPanMetresPerPixel = 0.002;
const View = {
  rest: {x: 0, y: 0, d: 0},  // the fractions of device pixels that the next move takes
  ratio() { return window.devicePixelRatio || 1; },
  centre() { return [Math.floor(canvas.width / 2), Math.floor(canvas.height / 2)]; },

  press(x, y) { Call('page_press', x, y); },
  drag(buttons, x, y) { Call('page_drag', buttons, x, y, this.ratio()); },

  // Turns the view as a left drag of (dx, dy) CSS pixels from the centre would.
  orbit(dx, dy) {
    const ratio = this.ratio();
    const x = dx * ratio + this.rest.x, y = dy * ratio + this.rest.y;
    const wx = Math.round(x), wy = Math.round(y);
    this.rest.x = x - wx;
    this.rest.y = y - wy;
    if (wx === 0 && wy === 0) return;
    const [cx, cy] = this.centre();
    this.press(cx, cy);
    this.drag(1, cx + wx, cy + wy);
  },

  // Moves the camera across the view: the picture follows a drag of (dx, dy) CSS pixels.
  pan(dx, dy) {
    const c = (i) => Call('page_camera', i);
    const up = (new URLSearchParams(Text('page_fragment')).get('up') || '').split(',').map(Number);
    if (up.length !== 3 || !up.every(Number.isFinite)) return;
    const f = [c(3), c(4), c(5)];
    const right = [f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2],
                   f[0] * up[1] - f[1] * up[0]];
    const pos = [0, 1, 2].map((i) => c(i) - kPanMetresPerPixel * (dx * right[i] - dy * up[i]));
    Call('page_set_camera', ...pos, ...f, ...up);
  },

  // Moves along the view by steps of kDollyMetresPerStep, forward for positive steps: a right
  // drag about the centre that circles by the wanted amount.
  dolly(steps) {
    const ratio = this.ratio();
    const arm = 1000;  // device pixels from the centre
    const wanted = steps * kDollyMetresPerStep * kRightDragDivisor * ratio * ratio / arm + this.rest.d;
    const d = Math.round(wanted);
    this.rest.d = wanted - d;
    if (d === 0) return;
    const [cx, cy] = this.centre();
    this.press(cx, cy);
    this.drag(2, cx + arm, cy);
    this.drag(2, cx + arm, cy + d);
  },
  pinch(s) { this.dolly(s * kDollyStepsPerPinch); },

  // Frames the scene: its start view.
  frame() { Call('page_reset_camera'); },
};
// The divisor of a right drag's product of offsets (flight/drag.h), per device pixel ratio
// squared.
const kRightDragDivisor = 100000;

// Something changed that the next frame draws: the page is not at rest until it has.
function Unrest() {
  $('view-command').dataset.rest = 'false';
  Wake();
}

// Asks for an animation frame unless one is on its way.
function Wake() {
  if (frameAsked) return;
  frameAsked = true;
  requestAnimationFrame(Frame);
}

function Call(name, ...args) { return module['_' + name](...args); }
function Text(name) { return module.UTF8ToString(Call(name)); }

// ---- scenes

// Takes the text of a scene file that the page got as name; path is how ?scene= names it,
// null for a local file. A bad file shows the reader's line and keeps the scene shown.
function OpenScene(text, name, path) {
  const error = WithStrings(module, [text, name], (t, n) => module.UTF8ToString(Call('page_open', t, n)));
  if (error !== '') {
    ShowMessage(error);
    return false;
  }
  ShowMessage('');
  traceRefused = false;
  Unrest();
  sceneText = text;
  sceneName = name;
  scenePath = path;
  $('presets').value = path === null ? '' : path;  // blank for a file that is no preset
  panel.show(JSON.parse(Text('page_scene_info')));
  if (firstScene) {
    firstScene = false;
    ApplyFragment();
  }
  ApplyDisplay();
  Rebuild();
  if (shownTrace === 0) ShowLoading('Tracing the lines of ' + name + '…');
  return true;
}

function FetchScene(url, name) {
  if (shownTrace === 0) ShowLoading('Loading ' + name + '…');
  return fetch(url, {credentials: 'same-origin'}).then((response) => {
    if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
    return response.text();
  }).then((text) => OpenScene(text, name, name), (e) => {
    ShowLoading('');
    ShowMessage(name + ': cannot be read (' + e.message + ')');
  });
}

function OpenFile(file) {
  file.text().then((text) => OpenScene(text, file.name, null),
                   () => ShowMessage(file.name + ': cannot be read'));
}

// The view of a copied link: camera and settings from the fragment (the one the page was
// opened with, or one pasted into the address bar of the open page).
function ApplyFragment(fragment = kStartFragment) {
  const params = new URLSearchParams(fragment);
  panel.apply(params);
  const vector = (name) => {
    const v = (params.get(name) || '').split(',').map(Number);
    return v.length === 3 && v.every(Number.isFinite) ? v : null;
  };
  const pos = vector('pos'), forward = vector('forward'), up = vector('up');
  ApplyDisplay();
  if (pos && forward && up) Call('page_set_camera', ...pos, ...forward, ...up);
}

// ---- rebuilds

// A rebuild that has run this long when a newer one waits, and twice as long as the last
// rebuild that finished, is abandoned: the workers are ended and new ones started, which
// costs less than the rest of a long trace. Rebuilds as long as the ones before (a slider
// dragged) run to their end, so that their pictures come meanwhile.
const kAbandonAfterMs = 300;

function Rebuild() {
  const field = panel.field();
  if (!(field.step > 0) || !(field.lines >= 1)) return;
  requested += 1;
  pendingField = field;
  Unrest();
  PostRebuild();
  AbandonLongRebuild();
  UpdateStatus();
  UpdateProgress();
}

// Over the picture while a rebuild is on its way: the shares of the workers done.
function UpdateProgress() {
  const box = $('progress');
  const waiting = requested !== shownTrace;
  box.hidden = !waiting;
  if (!waiting) return;
  const done = shares !== null && shares.id === requested ? shares.got : 0;
  box.textContent = 'rebuilding… ' + done + ' of ' + workers.length +
    (workers.length === 1 ? ' share' : ' shares') + ' done';
}

// The newest rebuild to every worker, each for its share.
function PostRebuild() {
  const parts = workers.length;
  workers.forEach((w, k) => w.postMessage(
    {id: requested, text: sceneText, name: sceneName, ...pendingField, part: k, parts}));
}

// Ends the workers while one still traces an older rebuild once the rule above says so, and
// asks new ones for the newest; until then, looks again when the time comes.
function AbandonLongRebuild() {
  clearTimeout(restartTimer);
  if (workerBusy === null || workerBusy.id === requested) return;
  const limit = Math.max(kAbandonAfterMs, 2 * lastRebuildMs);
  const left = workerBusy.since + limit - performance.now();
  if (left > 0) {
    restartTimer = setTimeout(AbandonLongRebuild, left);
    return;
  }
  for (const w of workers) w.terminate();
  StartWorkers();
  PostRebuild();
}

// A share of a rebuild from worker k; once every share of the newest has come, the joined
// points are shown.
function TakeShare(k, message) {
  if (message.id !== requested) return;  // a newer rebuild is on its way
  if (shares === null || shares.id !== message.id)
    shares = {id: message.id, parts: new Array(workers.length), got: 0, refused: false};
  if (shares.refused || shares.parts[k] !== undefined) return;
  // The first refusal is the rebuild's answer; the other shares are not waited for.
  if (message.error !== undefined) {
    shares.refused = true;
    TakeTrace(message);
    return;
  }
  shares.parts[k] = message;
  shares.got += 1;
  UpdateProgress();
  if (shares.got !== workers.length) return;
  const parts = shares.parts;
  const summary = {};
  for (const p of parts)
    for (const [key, value] of Object.entries(p.summary))
      summary[key] = (summary[key] || 0) + value;
  TakeTrace({
    id: message.id,
    count: parts.reduce((sum, p) => sum + p.count, 0),
    points: parts.map((p) => p.points),
    summary,
    ms: Math.max(...parts.map((p) => p.ms)),
  });
}

function TakeTrace(message) {
  ShowLoading('');
  if (message.error !== undefined) {
    // Settings the scene refuses (too many lines, say): the points shown stay, and so does
    // the command, which names the settings they were traced with.
    ShowMessage(message.error);
    traceRefused = true;
    shownTrace = message.id;
    UpdateProgress();
    return;
  }
  if (traceRefused) ShowMessage('');  // the refusal of the settings before these
  traceRefused = false;
  const target = Call('page_points_buffer', message.count);
  if (target === 0 && message.count > 0) {
    ShowMessage(sceneName + ": too many points for the page's memory; use fewer lines or a longer step");
    traceRefused = true;
    shownTrace = message.id;
    UpdateProgress();
    return;
  }
  let at = target;
  for (const points of message.points) {
    module.HEAPU8.set(new Uint8Array(points), at);
    at += points.byteLength;
  }
  const f = pendingField;
  Call('page_take_points', f.step, f.power, f.lines, f.colour);
  shownTrace = message.id;
  lastSummary = message.summary;
  lastRebuildMs = message.ms;
  UpdateProgress();
}

// A new pool; the messages of an ended one are not read.
function StartWorkers() {
  const url = WantsScalar() ? 'worker.js?wasm=scalar' : 'worker.js';
  const pool = [];
  for (let k = 0; k < workerCount; ++k) pool.push(new Worker(url));
  workers = pool;
  workerStarts += 1;
  workersReady = 0;
  busy = pool.map(() => null);
  workerBusy = null;
  shares = null;
  if (sceneText !== null) UpdateProgress();
  pool.forEach((w, k) => {
    w.onmessage = (event) => {
      if (pool !== workers) return;  // a message of a worker ended meanwhile
      if (event.data.ready) {
        workersReady += 1;
        return;
      }
      if (event.data.started !== undefined) {
        busy[k] = {id: event.data.started, since: performance.now()};
        UpdateBusy();
        AbandonLongRebuild();
        return;
      }
      busy[k] = null;
      UpdateBusy();
      TakeShare(k, event.data);
      Wake();
    };
  });
}

// The oldest rebuild a worker traces, the one that AbandonLongRebuild weighs.
function UpdateBusy() {
  workerBusy = null;
  for (const b of busy)
    if (b !== null && (workerBusy === null || b.since < workerBusy.since)) workerBusy = b;
}

// ---- the picture

function ApplyDisplay() {
  Unrest();
  const d = panel.display();
  Call('page_set_display', d.renderer, d.anaglyph ? 1 : 0, d.swapEyes ? 1 : 0, d.eyeDistance,
       d.viewDistance);
}

// 100 cm at 96 pixels per inch in single precision, times the device pixel ratio.
const kPixelsPerMetre = 3779.527587890625;

function FitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const box = canvas.getBoundingClientRect();
  const w = Math.max(1, Math.round(box.width * ratio));
  const h = Math.max(1, Math.round(box.height * ratio));
  if (canvas.width !== w || canvas.height !== h || FitCanvas.ratio !== ratio) {
    canvas.width = w;
    canvas.height = h;
    FitCanvas.ratio = ratio;
    Call('page_resize', w, h, kPixelsPerMetre * ratio);
  }
}

function Frame() {
  frameAsked = false;
  FitCanvas();
  if (flight.flying) {
    const [dx, dy] = flight.takeTravel();
    Call('page_fly', flight.held, dx, dy);
  } else {
    flight.takeTravel();  // travel while paused turns nothing
  }
  const drew = Call('page_draw');
  if (drew === 1) {
    presenter.show();
    $('view-command').textContent = Text('page_command');
    UpdateFragment(false);
    UpdateStatus();
  } else if (drew === -1) {
    ShowMessage('The picture cannot be drawn at ' + canvas.width + 'x' + canvas.height);
  } else {
    UpdateFragment(true);
  }
  // At rest: the picture is the one of the command shown, and no rebuild is on its way.
  const rest = drew === 0 && shownTrace === requested && requested > 0;
  const command = $('view-command');
  if (command.dataset.rest !== String(rest)) {
    command.dataset.rest = String(rest);
    UpdateStatus();
  }
  // Held keys fly on every frame; otherwise the next input, finished rebuild or resize wakes
  // the page.
  const idle = drew !== 1 && flight.held === 0;
  if (!idle) Wake();
}

// The address follows the view, at most four times a second and once at rest: ?scene= names
// the scene shown (dropped for a local file, which a link cannot carry), the page's other
// query options stay, and the fragment holds the camera and the settings.
function UpdateFragment(atRest) {
  if (shownTrace === 0) return;  // no scene shown yet
  const now = performance.now();
  if (!atRest && now - fragmentAt < 250) return;
  const address = PageAddress(Text('page_fragment'));
  if (location.pathname + location.search + location.hash !== address) {
    history.replaceState(null, '', address);
    fragmentAt = now;
  }
  ShowLink();
}

function PageAddress(fragment) {
  const options = location.search.slice(1).split('&').filter((p) => p !== '' && !p.startsWith('scene='));
  if (scenePath !== null) options.unshift('scene=' + encodeURI(scenePath).replace(/[?&#+]/g, encodeURIComponent));
  return location.pathname + (options.length > 0 ? '?' + options.join('&') : '') + '#' + fragment;
}

// The link beside the command: the page's address, and why it lacks the scene of a local file.
function ShowLink() {
  const link = $('view-link');
  if (link.href !== location.href) {
    link.href = location.href;
    link.textContent = location.href;
  }
  $('link-note').hidden = scenePath !== null;
}

function UpdateStatus() {
  const n = (i) => Call('page_camera', i).toFixed(3);
  let text = 'pos ' + n(0) + ',' + n(1) + ',' + n(2) + '  dir ' + n(3) + ',' + n(4) + ',' + n(5);
  if (lastSummary) {
    const s = lastSummary;
    text += '  |  ' + s.points + ' points, ' + s.lines + ' lines: ' + s.charge + ' to a charge, ' +
      s.bound + ' out of bound, ' + s.zeroField + ' zero field, ' + s.stepLimit + ' step limit';
    text += '  |  rebuild ' + lastRebuildMs.toFixed(0) + ' ms, ' + workers.length +
      (workers.length === 1 ? ' worker' : ' workers');
  }
  if (requested !== shownTrace) text += '  |  rebuilding…';
  text += '  |  ' + (flight.flying ? '0.01 m per frame' : 'paused (click the picture)');
  text += (module.simd ? '  |  wasm SIMD' : '  |  wasm scalar') + ', ' + presenter.kind;
  $('status').textContent = text;
}

// ---- start

function ListPresets() {
  const select = $('presets');
  return fetch('scenes/index.txt').then((r) => (r.ok ? r.text() : '')).then((list) => {
    for (const file of list.split('\n').filter((f) => f.endsWith('.toml'))) {
      const option = document.createElement('option');
      option.value = 'scenes/' + file;
      option.textContent = file.replace(/\.toml$/, '');
      select.appendChild(option);
    }
  });
}

// ?scene= names a file of this site; another origin is refused.
function SceneOfQuery() {
  const given = new URLSearchParams(location.search).get('scene');
  if (given === null) return {url: kDefaultScene, name: kDefaultScene};
  const url = new URL(given, location.href);
  if (url.origin !== location.origin) return {error: given + ': only scenes of this site open'};
  return {url: url.href, name: given};
}

function Start() {
  presenter = new CanvasPresenter(canvas, module);
  // A WebGL context given back after a loss holds nothing: the frame is drawn again.
  presenter.onRestored = () => {
    Call('page_forget_frame');
    Unrest();
  };
  const tables = JSON.parse(Text('page_tables'));
  panel = new Panel(Rebuild, ApplyDisplay, tables.renderers, ShowMessage);
  flight = new Flight(canvas, View, tables.moveKeys);
  AttachTouch(canvas, View, Unrest);
  HelpOverlay(tables.keys);
  CopyButton('copy-command', () => $('view-command').textContent);
  CopyButton('copy-link', () => $('view-link').href);
  $('message-close').addEventListener('click', () => ShowMessage(''));
  $('panel-toggle').addEventListener('click', () => OpenDrawer(!document.body.classList.contains('drawer-open')));
  canvas.addEventListener('pointerdown', () => OpenDrawer(false));  // back to the picture
  $('presets').addEventListener('change', (e) => FetchScene(e.target.value, e.target.value));
  $('open').addEventListener('change', (e) => {
    if (e.target.files.length > 0) OpenFile(e.target.files[0]);
    e.target.value = '';
  });
  flight.onInput = Unrest;
  $('reset').addEventListener('click', () => {
    View.frame();
    Unrest();
  });
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer.files.length > 0) OpenFile(e.dataTransfer.files[0]);
  });
  window.addEventListener('resize', Wake);
  // A link pasted into the address bar of the open page: its view, over the scene shown (the
  // page's own writes of the fragment replace it without this event).
  window.addEventListener('hashchange', () => {
    if (sceneText === null) return;
    ApplyFragment(location.hash.slice(1));
    Rebuild();
    Unrest();
  });
  StartWorkers();
  FitCanvas();
  canvas.focus();  // the keys fly from the start
  const scene = SceneOfQuery();
  ShowLoading('Loading the list of scenes…');
  ListPresets().then(() => {
    if (scene.error) {
      ShowLoading('');
      ShowMessage(scene.error);
    } else {
      $('presets').value = scene.name;
      FetchScene(scene.url, scene.name);
    }
  });
  Wake();
}

// On a narrow screen the panel is a drawer over the picture.
function OpenDrawer(open) {
  document.body.classList.toggle('drawer-open', open);
  $('panel-toggle').setAttribute('aria-expanded', String(open));
  $('panel-toggle').textContent = open ? 'Close' : 'Settings';
}

// A button that copies text() to the clipboard and says so; where the clipboard refuses
// (an address without https, an older browser), the text is selected and copied the old way.
function CopyButton(id, text) {
  const button = $(id);
  const said = (word) => {
    button.textContent = word;
    clearTimeout(button.timer);
    button.timer = setTimeout(() => { button.textContent = 'copy'; }, 1500);
  };
  const fallback = (value) => {
    const area = document.createElement('textarea');
    area.value = value;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    let done = false;
    try {
      done = document.execCommand('copy');
    } catch (e) {
      done = false;
    }
    area.remove();
    said(done ? 'copied' : 'select and copy');
  };
  button.addEventListener('click', () => {
    const value = text();
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(value).then(() => said('copied'), () => fallback(value));
    else
      fallback(value);
  });
}

// The keys and mouse actions of the picture, the module's table (tables.keys: {keys, action}
// rows) where it has one.
const kKeysOfThePage = [
  {keys: 'Click the picture', action: 'take the mouse and fly; the keys below act while the picture has the focus'},
  {keys: 'Up / Down arrow', action: 'fly forward / back, 0.01 m a frame'},
  {keys: 'Left / Right arrow', action: 'fly left / right'},
  {keys: 'Shift / Ctrl', action: 'fly up / down'},
  {keys: 'Mouse, with the pointer taken', action: 'turn: 1/1000 radian a pixel'},
  {keys: 'Esc', action: 'let go of the mouse and pause; again resumes'},
  {keys: 'Left drag', action: 'turn the view'},
  {keys: 'Right drag', action: 'move along the ray through the pressed point, by the sense of the circling'},
  {keys: 'One finger', action: 'turn the view'},
  {keys: 'Two fingers', action: 'pinch to move in and out, drag to move across'},
  {keys: 'F1 or ?', action: 'show or hide this list'},
];

function HelpOverlay(moduleKeys) {
  const rows = Array.isArray(moduleKeys) && moduleKeys.length > 0 ? moduleKeys : kKeysOfThePage;
  const table = $('help-keys');
  for (const row of rows) {
    const tr = table.insertRow();
    const key = document.createElement('th');
    key.textContent = row.keys || row.key || '';
    tr.appendChild(key);
    tr.insertCell().textContent = row.action || row.text || '';
  }
  const help = $('help');
  const show = (open) => {
    help.hidden = !open;
    if (!open) canvas.focus();
  };
  $('help-open').addEventListener('click', () => show(true));
  $('help-close').addEventListener('click', () => show(false));
  help.addEventListener('click', (e) => {
    if (e.target === help) show(false);
  });
  // Before the flight's keys: the help's keys are the page's, wherever the focus is, but not
  // in a box being typed into.
  window.addEventListener('keydown', (e) => {
    const typing = e.target instanceof HTMLInputElement && e.target.type !== 'range' &&
                   e.target.type !== 'checkbox';
    if (e.key === 'F1' || (e.key === '?' && !typing)) {
      e.preventDefault();
      e.stopPropagation();
      show(help.hidden);
    } else if (e.key === 'Escape' && !help.hidden) {
      e.stopPropagation();
      show(false);
    }
  }, true);
}

ShowLoading("Loading the page's module…");
LoadFieldlines().then((m) => {
  module = m;
  Start();
}, (e) => ShowLoading("The page's module cannot be loaded (" + e.message + ')'));
