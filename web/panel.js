// The side panel: a control for each of the explorer's settings (the module's table, in
// the order of their ids), a slider with a box for a number, a menu for a choice, a box to
// tick for a toggle. A change goes to the explorer, which takes it or refuses it; the panel
// then shows the values in use as the explorer gives them, written as in the file.
'use strict';

const $ = (id) => document.getElementById(id);

// The page's element of each setting, by the setting's key; colour is the box "Colour by
// strength", on for the second choice.
const kSettingElements = {
  'step': 'step', 'power': 'power', 'lines': 'lines', 'bound': 'bound',
  'integrator': 'integrator', 'seeding': 'seeding', 'colour': 'strength',
  'renderer': 'renderer', 'view-distance': 'view-distance', 'eye-distance': 'eye-distance',
  'anaglyph': 'anaglyph', 'swap-eyes': 'swap-eyes',
};

class Panel {
  // settings: the module's table. onSet(id, value) gives a value to the explorer.
  constructor(settings, renderers, onSet) {
    this.settings = settings;
    this.rows = [];
    for (const info of settings) {
      const row = {info, box: $(kSettingElements[info.key])};
      if (!row.box) continue;
      row.slider = $(row.box.id + '-slider');
      row.label = row.box.closest('label');
      const set = (v) => onSet(info.id, v);
      if (info.kind === 'choice' && row.box.tagName === 'SELECT') {
        info.choices.forEach((name, index) => {
          const option = document.createElement('option');
          option.value = String(index);
          option.textContent = info.key === 'renderer' ? renderers[index].title : name;
          row.box.appendChild(option);
        });
        row.box.addEventListener('change', () => set(Number(row.box.value)));
      } else if (row.box.type === 'checkbox') {
        row.box.addEventListener('change', () => set(row.box.checked ? 1 : 0));
      } else {
        row.box.addEventListener('change', () => {
          const typed = row.box.value.trim();
          set(typed === '' ? NaN : Number(typed));
        });
        if (row.slider) {
          row.slider.min = String(info.log ? Math.log10(info.least) : info.least);
          row.slider.max = String(info.log ? Math.log10(info.most) : info.most);
          row.slider.step = info.kind === 'whole' && !info.log ? '1' : 'any';
          row.slider.addEventListener('input', () => {
            let v = Number(row.slider.value);
            if (info.log) v = Number((10 ** v).toPrecision(4));
            if (info.kind === 'whole') v = Math.round(v);
            set(v);
          });
        }
      }
      if (row.label) row.label.title = info.tip;
      this.rows.push(row);
    }
  }

  // The explorer's values in use (the module's page_settings).
  show(states) {
    for (const row of this.rows) {
      const s = states[row.info.id];
      if (row.box.type === 'checkbox') row.box.checked = s.value === 1;
      else if (row.box.tagName === 'SELECT') row.box.value = String(s.value);
      else row.box.value = s.value === null ? '' : s.text;
      if (row.box.tagName !== 'SELECT' && row.box.type !== 'checkbox')
        row.box.placeholder = s.value === null ? s.text : '';
      if (row.slider && s.value !== null)
        row.slider.value = String(row.info.log ? Math.log10(s.value) : s.value);
      row.box.disabled = !s.applies;
      if (row.slider) row.slider.disabled = !s.applies;
      if (row.label) {
        row.label.classList.toggle('changed', s.changed);
        row.label.classList.toggle('idle', !s.applies);
        row.label.title = s.applies ? row.info.tip : s.whyNot;
      }
    }
  }
}
