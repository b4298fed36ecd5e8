// The page: opens scenes (the presets, the file picker, a dropped file, ?scene=URL of this
// site), keeps the canvas at the window's device pixels, hands the explorer's trace orders
// to the workers and draws a frame on each animation frame whose picture would differ from
// the last. At rest, with no key held, it asks for no animation frames until something
// changes. What is shown, the camera and the settings are the explorer's, in the module.
// The address follows the view: ?scene= names the scene shown when it is a file of this
// site, and the fragment holds the camera and the settings.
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
let pendingField = null;  // the newest order: {generation, settings, step, power, lines}
let traceRefused = false;  // the message shown is the worker's refusal of the settings
let lastSummary = null;
let lastRebuildMs = 0;
let fragmentAt = 0;
let firstScene = true;
let panel = null;
let flight = null;
let tables = null;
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

// ---- the camera's moves of touch

// The touch's moves go through View, the one place that names the module's calls for them:
// begin(x, y), orbit(dx, dy) and end() for one finger, pan(dx, dy) and pinch(s) for two, in
// CSS pixels, s the log of the fingers' distance ratio. One finger is the left drag of the
// explorer from where it touched; pan and pinch are its two-finger move (page_pinch: the
// factor and the middle's travel, in device pixels).
const View = {
  at: null,  // device pixels: where the finger's drag is
  ratio() { return window.devicePixelRatio || 1; },
  begin(x, y) {
    this.at = [x * this.ratio(), y * this.ratio()];
    Call('page_press', 1, ...this.at);
  },
  orbit(dx, dy) {
    if (this.at === null) return;
    this.at = [this.at[0] + dx * this.ratio(), this.at[1] + dy * this.ratio()];
    Call('page_drag', 1, ...this.at, this.ratio());
  },
  end() {
    if (this.at !== null) Call('page_release');
    this.at = null;
  },
  pan(dx, dy) { Call('page_pinch', 1, dx * this.ratio(), dy * this.ratio()); },
  pinch(s) { Call('page_pinch', Math.exp(s), 0, 0); },
};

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
  document.title = Text('page_scene_name') + ' — fieldview';
  $('scene-name').textContent = Text('page_scene_name');
  if (firstScene) {
    firstScene = false;
    ApplyFragment();
  }
  ShowSettings();
  ShowCharges();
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
// opened with, or one pasted into the address bar of the open page); what it holds that the
// scene refuses is said.
function ApplyFragment(fragment = kStartFragment) {
  const refused = WithStrings(module, [fragment],
                              (f) => module.UTF8ToString(Call('page_apply_link', f)));
  if (refused !== '') ShowMessage(refused);
  ShowSettings();
  ShowCharges();
  Unrest();
}

function ShowSettings() { panel.show(JSON.parse(Text('page_settings'))); }

// A value of the panel to the explorer: taken, or refused in one line, and the panel shows
// the values in use either way.
let refusal = '';

// A refusal of the explorer's in the message bar; none takes down the one shown before.
function Said(refused) {
  if (refused !== '') ShowMessage(refusal = refused);
  else if (refusal !== '') ShowMessage(refusal = '');
}

function SetSetting(id, value) {
  const refused = module.UTF8ToString(Call('page_set', id, value));
  Said(refused);
  ShowSettings();
  Rebuild();
  Unrest();
}

// ---- rebuilds

// A rebuild that has run this long when a newer one waits, and twice as long as the last
// rebuild that finished, is abandoned: the workers are ended and new ones started, which
// costs less than the rest of a long trace. Rebuilds as long as the ones before (a slider
// dragged) run to their end, so that their pictures come meanwhile.
const kAbandonAfterMs = 300;

// The explorer's next order, when the settings or the scene changed since the last.
function Rebuild() {
  const order = Text('page_take_order');
  if (order === '') return;
  pendingField = JSON.parse(order);
  requested = pendingField.generation;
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
    {id: requested, text: pendingField.text !== null ? pendingField.text : sceneText,
     name: sceneName, settings: pendingField.settings, part: k, parts}));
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
  TakeTrace({id: message.id, parts, summary, ms: Math.max(...parts.map((p) => p.ms))});
}

// A rebuild's answer, and what is over the picture follows it.
function TakeTrace(message) {
  ShowTrace(message);
  ShowLoading('');
  UpdateProgress();
}

function ShowTrace(message) {
  if (message.error !== undefined) {
    // Settings the scene refuses (too many lines, say): the points shown stay, and so does
    // the command, which names the settings they were traced with.
    ShowMessage(message.error);
    traceRefused = true;
    shownTrace = message.id;
    return;
  }
  if (traceRefused) ShowMessage('');  // the refusal of the settings before these
  traceRefused = false;
  // Each share's points, their lines and the lines' records into the module, joined there.
  const n = message.parts.length;
  const id = message.id;
  for (const [k, p] of message.parts.entries()) {
    if (Call('page_share', id, k, n, p.count, p.lines) === 0) {
      ShowMessage(sceneName + ": too many points for the page's memory; use fewer lines or a longer step");
      traceRefused = true;
      shownTrace = id;
      return;
    }
    const put = (pointer, buffer) => module.HEAPU8.set(new Uint8Array(buffer), Call(pointer, id, k, n));
    put('page_share_points', p.points);
    put('page_share_line_of', p.lineOf);
    put('page_share_strength', p.strength);
    put('page_share_lines', p.records);
  }
  Call('page_take_shares', id, message.ms, workers.length);
  shownTrace = id;
  lastSummary = message.summary;
  lastRebuildMs = message.ms;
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
  const [dx, dy] = flight.takeTravel();
  Call('page_set_held', flight.held);
  Call('page_tick', flight.locked() ? dx : 0, flight.locked() ? dy : 0);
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

// The link beside the command: the page's address, and what it cannot carry (a local file;
// the explorer's own note, such as charges edited beyond what a link holds).
function ShowLink() {
  const link = $('view-link');
  if (link.href !== location.href) {
    link.href = location.href;
    link.textContent = location.href;
  }
  const notes = [];
  if (scenePath === null) notes.push('This scene is a local file: the link cannot carry it.');
  const note = Text('page_link_note');
  if (note !== '') notes.push(note);
  $('link-note').textContent = notes.join(' ');
  $('link-note').hidden = notes.length === 0;
}

function UpdateStatus() {
  const status = JSON.parse(Text('page_status'));
  let text = status.camera;
  if (status.scene !== '') {
    text += '  |  ' + status.scene;
    text += '  |  rebuild ' + lastRebuildMs.toFixed(0) + ' ms, ' + workers.length +
      (workers.length === 1 ? ' worker' : ' workers');
  }
  if (requested !== shownTrace) text += '  |  rebuilding…';
  text += '  |  ' + status.speed;
  text += (module.simd ? '  |  wasm SIMD' : '  |  wasm scalar') + ', ' + presenter.kind;
  $('status').textContent = text;
  $('hint').textContent = status.mode;
}

// A key of the explorer's table on the picture: F flies (the pointer taken here, in the
// key's own event, as browsers ask), the view's commands run in the module. True when the
// key was one of them.
// The names of keys in the table's form where the browser's differ.
const kKeyNames = {PageUp: 'PgUp', PageDown: 'PgDown', Delete: 'Del', Escape: 'Esc'};

function RunKey(e) {
  const letter = e.key.length === 1 && /[a-z]/i.test(e.key);
  let name = kKeyNames[e.key] || (e.key.length === 1 ? e.key.toUpperCase() : e.key);
  // Shift as typed into "+" is no part of its name; with a letter or a named key it is.
  if (e.shiftKey && (letter || e.key.length > 1)) name = 'Shift+' + name;
  if (e.ctrlKey) name = 'Ctrl+' + name;
  const command = WithStrings(module, [name], (n) => Call('page_command_of', n));
  if (command === 0) return false;
  if (command === tables.commands.fly) {
    if (!flight.flying) flight.fly();
  } else if (command === tables.commands.help) {
    ShowHelp();
  } else {
    Call('page_run', command);
    const refused = Text('page_refusal');
    Said(refused);
    ShowSettings();
    AfterEdit();
  }
  Unrest();
  UpdateStatus();
  return true;
}

// After an edit of the charges (or a drag that may have moved one): the table, the trace.
function AfterEdit() {
  ShowCharges();
  Rebuild();
  Unrest();
}

// The field under the pointer, in the status line while the pointer is over the picture.
function ShowProbe() {
  const probe = Text('page_probe');
  $('probe').textContent = probe;
  $('probe').hidden = probe === '';
}

// The panel's table of charges, from the module; each cell a box to type into.
function ShowCharges() {
  const charges = JSON.parse(Text('page_charges'));
  const body = $('charges').tBodies[0];
  const fields = ['x', 'y', 'z', 'q', 'colour'];
  while (body.rows.length > charges.rows.length) body.deleteRow(-1);
  charges.rows.forEach((c, index) => {
    let row = body.rows[index];
    if (!row) {
      row = body.insertRow();
      for (const field of fields) {
        const input = document.createElement('input');
        input.dataset.field = field;
        input.addEventListener('change', () => ChangeCharge(row.sectionRowIndex));
        input.addEventListener('focus', () => {
          Call('page_select', row.sectionRowIndex);
          ShowCharges();
          Unrest();
        });
        row.insertCell().appendChild(input);
      }
    }
    row.classList.toggle('selected', index === charges.selected);
    for (const input of row.querySelectorAll('input')) {
      const value = String(c[input.dataset.field]);
      if (document.activeElement !== input && input.value !== value) input.value = value;
    }
  });
  $('charge-count').textContent = charges.count > charges.rows.length
    ? charges.rows.length + ' of ' + charges.count + ' charges shown' : '';
}

function ChangeCharge(index) {
  const row = $('charges').tBodies[0].rows[index];
  const value = (field) => row.querySelector('[data-field="' + field + '"]').value.trim();
  const colour = /^#[0-9a-f]{6}$/i.test(value('colour')) ? parseInt(value('colour').slice(1), 16) : -1;
  const numbers = ['x', 'y', 'z', 'q'].map((f) => (value(f) === '' ? NaN : Number(value(f))));
  const refused = colour < 0
    ? 'The colour "' + value('colour') + '" is refused: write it as #rrggbb.'
    : module.UTF8ToString(Call('page_change_charge', index, ...numbers, colour));
  Said(refused);
  row.querySelectorAll('input').forEach((i) => i.blur());
  AfterEdit();
}

// The scene on the screen as a file: the text it came from with what changed rewritten.
function DownloadScene() {
  const made = JSON.parse(Text('page_scene_text'));
  if (made.error !== undefined) {
    ShowMessage(made.error);
    return;
  }
  const blob = new Blob([made.text], {type: 'application/toml'});
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = sceneName.split('/').pop() || 'scene.toml';
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

// The keys and mouse actions, from the module's table.
function ShowHelp() {
  const help = $('help');
  if (!help.hidden) {
    help.hidden = true;
    return;
  }
  help.replaceChildren(...tables.keys.map((k) => {
    const row = document.createElement('tr');
    for (const text of [k.input, k.effect]) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.appendChild(cell);
    }
    return row;
  }));
  help.hidden = false;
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
  tables = JSON.parse(Text('page_tables'));
  panel = new Panel(tables.settings, tables.renderers, SetSetting);
  flight = new Flight(canvas, {
    press: (buttons, x, y) => { Call('page_press', buttons, x, y); ShowCharges(); },
    release: () => { Call('page_release'); ShowCharges(); AfterEdit(); },
    hover: (x, y) => { Call('page_hover', x, y); ShowProbe(); },
    hoverOut: () => { Call('page_hover_out'); ShowProbe(); },
    drag: (buttons, x, y) => Call('page_drag', buttons, x, y, window.devicePixelRatio || 1),
    wheel: (steps) => Call('page_wheel', steps),
    centre: (x, y) => Call('page_centre_at', x, y),
    fly: () => { Call('page_run', tables.commands.fly); UpdateStatus(); },
    leave: () => { Call('page_run', tables.commands.leave); UpdateStatus(); },
    key: RunKey,
  }, tables.moveKeys);
  AttachTouch(canvas, View, Unrest);
  CopyButton('copy-command', () => $('view-command').textContent);
  CopyButton('copy-link', () => $('view-link').href);
  $('download').addEventListener('click', DownloadScene);
  $('message-close').addEventListener('click', () => ShowMessage(''));
  $('help-open').addEventListener('click', ShowHelp);
  $('panel-toggle').addEventListener('click', () => OpenDrawer(!document.body.classList.contains('drawer-open')));
  canvas.addEventListener('pointerdown', () => OpenDrawer(false));  // back to the picture
  $('presets').addEventListener('change', (e) => FetchScene(e.target.value, e.target.value));
  $('open').addEventListener('change', (e) => {
    if (e.target.files.length > 0) OpenFile(e.target.files[0]);
    e.target.value = '';
  });
  flight.onInput = Unrest;
  $('reset').addEventListener('click', () => {
    Call('page_run', tables.commands.home);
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
  });
  StartWorkers();
  FitCanvas();
  canvas.focus();  // the picture has the keys from the start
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

ShowLoading("Loading the page's module…");
LoadFieldlines().then((m) => {
  module = m;
  Start();
}, (e) => ShowLoading("The page's module cannot be loaded (" + e.message + ')'));
