// The side panel: each setting a slider with its value typed beside it, the renderer,
// the anaglyph, the colouring, the presets and the file picker. onField is called when a
// setting of the trace changes, onDisplay when one of the picture's does.
'use strict';

const $ = (id) => document.getElementById(id);

// A value as the box shows it: as written where it has at most kShownDigits significant
// digits (0.125, 0.01, 90), else rounded to that many. The value in use stays exact (a
// scene without view_distance takes the desktop's 0.12498435283039018); the box's tooltip
// gives it whole.
const kShownDigits = 4;
function ShownNumber(v) {
  const short = Number(v.toPrecision(kShownDigits));
  return String(short);
}

// A slider and its number box, kept in step; the slider may work on a logarithm, and a
// whole setting takes whole numbers. A typed value outside the box's range is refused:
// refusals.said is told why, and the box goes back to the value in use; refusals.taken is
// told of every value taken. The value in use is the one set or typed, whatever the box
// shows of it.
class Setting {
  constructor(id, log, onChange, label, refusals, whole = false) {
    this.box = $(id);
    this.slider = $(id + '-slider');
    this.log = log;
    this.whole = whole;
    this.tooltip = this.box.parentElement.title;
    this.inUse = Number(this.box.value);
    this.slider.addEventListener('input', () => {
      const v = Number(this.slider.value);
      const value = log ? Number((10 ** v).toPrecision(4)) : v;
      this.show(whole ? Math.max(1, Math.round(value)) : value);
      refusals.taken();
      onChange();
    });
    this.box.addEventListener('change', () => {
      const typed = this.box.value;
      const v = Number(typed);
      const min = Number(this.box.min || -Infinity), max = Number(this.box.max || Infinity);
      if (typed.trim() === '' || !(v >= min && v <= max)) {
        const kept = this.inUse;
        this.value = kept;
        const range = this.box.max ? 'from ' + this.box.min + ' to ' + this.box.max
                                   : 'of at least ' + this.box.min;
        refusals.said('The ' + label + ' "' + typed + '" is refused: a value ' + range +
                      ' is allowed; ' + kept + ' stays.');
        return;
      }
      this.inUse = v;
      this.box.removeAttribute('title');
      this.placeSlider();
      refusals.taken();
      onChange();
    });
  }
  get value() { return this.inUse; }
  set value(v) {
    this.show(Number(v));
    this.placeSlider();
  }
  // Takes v and shows it in the box, without moving the slider.
  show(v) {
    this.inUse = v;
    const shown = ShownNumber(v);
    this.box.value = shown;
    if (Number(shown) === v)
      this.box.removeAttribute('title');
    else
      this.box.title = this.tooltip + ' (in use: ' + v + ')';
  }
  placeSlider() { this.slider.value = String(this.log ? Math.log10(this.value) : this.value); }
}

class Panel {
  // renderers: the module's table of renderers, {name, title} in the order of their index.
  // onRefused: told of a typed value that is refused, in one line.
  constructor(onField, onDisplay, renderers, onRefused) {
    this.renderers = renderers.map((r) => r.name);
    for (const [index, r] of renderers.entries()) {
      const option = document.createElement('option');
      option.value = String(index);
      option.textContent = r.title;
      $('renderer').appendChild(option);
    }
    // The refusal shown goes once a value is taken.
    let refusal = '';
    const refusals = {
      said: (text) => onRefused(refusal = text),
      taken: () => {
        if (refusal !== '') onRefused(refusal = '');
      },
    };
    this.step = new Setting('step', true, onField, 'step', refusals);
    this.power = new Setting('power', false, onField, 'power', refusals);
    this.lines = new Setting('lines', true, onField, 'lines per unit charge', refusals, true);
    this.viewDistance = new Setting('view-distance', false, onDisplay, 'eye to monitor', refusals);
    this.eyeDistance = new Setting('eye-distance', false, onDisplay, 'eye distance', refusals);
    for (const id of ['renderer', 'anaglyph', 'swap-eyes'])
      $(id).addEventListener('change', onDisplay);
    $('strength').addEventListener('change', onField);
  }

  // The scene file's own settings (page_scene_info).
  show(info) {
    $('scene-name').textContent = info.name;
    document.title = info.name + ' — fieldview';
    this.step.value = info.step;
    this.power.value = info.power;
    this.lines.value = info.lines;
    $('strength').checked = info.colour === 1;
    this.viewDistance.value = info.viewDistance;
    this.eyeDistance.value = info.eyeDistance;
    $('renderer').value = String(info.renderer);
    $('anaglyph').checked = info.anaglyph;
    $('swap-eyes').checked = false;
  }

  field() {
    return {
      step: this.step.value, power: this.power.value, lines: Math.round(this.lines.value),
      colour: $('strength').checked ? 1 : 0,
    };
  }

  display() {
    return {
      renderer: Number($('renderer').value), anaglyph: $('anaglyph').checked,
      swapEyes: $('swap-eyes').checked, eyeDistance: this.eyeDistance.value,
      viewDistance: this.viewDistance.value,
    };
  }

  // The fragment's settings over the file's.
  apply(params) {
    const set = (name, setting) => {
      if (params.has(name) && Number.isFinite(Number(params.get(name))))
        setting.value = Number(params.get(name));
    };
    set('step', this.step);
    set('power', this.power);
    set('lines', this.lines);
    set('view-distance', this.viewDistance);
    set('eye-distance', this.eyeDistance);
    if (this.renderers.includes(params.get('renderer')))
      $('renderer').value = String(this.renderers.indexOf(params.get('renderer')));
    if (params.has('anaglyph')) $('anaglyph').checked = params.get('anaglyph') === '1';
    if (params.has('swap-eyes')) $('swap-eyes').checked = params.get('swap-eyes') === '1';
    if (params.has('colour')) $('strength').checked = params.get('colour') === 'strength';
  }
}
