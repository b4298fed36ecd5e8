// Touch on the picture (Pointer Events of pointerType "touch"): one finger orbits, two
// fingers pinch to move in and out and drag together to pan. The arithmetic is in
// TouchGesture, which knows nothing of the page: it takes the fingers' positions in CSS
// pixels and answers what they did since the last call.
'use strict';

// The gesture of the fingers down on the picture.
class TouchGesture {
  constructor() {
    this.fingers = new Map();  // pointerId -> {x, y}, CSS pixels, where it was last read
  }

  get count() { return this.fingers.size; }

  down(id, x, y) { this.fingers.set(id, {x, y}); }

  up(id) { this.fingers.delete(id); }

  // What a finger moved to (x, y) did since the fingers were last read:
  //   one finger:  {orbit: [dx, dy]}, its travel in CSS pixels;
  //   two fingers: {pan: [dx, dy], pinch: s}, the travel of their midpoint in CSS pixels and
  //                s = ln(distance now / distance before), positive when they spread;
  //   otherwise null (a third finger, or one not down).
  move(id, x, y) {
    const before = this.fingers.get(id);
    if (before === undefined || this.fingers.size > 2) return null;
    if (this.fingers.size === 1) {
      this.fingers.set(id, {x, y});
      return {orbit: [x - before.x, y - before.y]};
    }
    let other = null;
    for (const [key, at] of this.fingers)
      if (key !== id) other = at;
    this.fingers.set(id, {x, y});
    const d0 = Math.hypot(before.x - other.x, before.y - other.y);
    const d1 = Math.hypot(x - other.x, y - other.y);
    // The midpoint moves by half the finger's travel; the other finger stayed.
    const pan = [(x - before.x) / 2, (y - before.y) / 2];
    const pinch = d0 > 0 && d1 > 0 ? Math.log(d1 / d0) : 0;
    return {pan, pinch};
  }
}

// Reads the touch pointers on canvas into a TouchGesture and hands what they do to view:
// begin(x, y) when one finger is down alone (at its place), orbit(dx, dy) as it moves, end()
// when it lifts or a second finger comes; pan(dx, dy) and pinch(s) for two, all in CSS
// pixels and s the log of the distance ratio. Mouse and pen pointers are left to the page's
// mouse handling.
function AttachTouch(canvas, view, onInput) {
  const gesture = new TouchGesture();
  const point = (e) => {
    const box = canvas.getBoundingClientRect();
    return [e.clientX - box.left, e.clientY - box.top];
  };
  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'touch') return;
    e.preventDefault();
    canvas.focus();
    canvas.setPointerCapture(e.pointerId);
    gesture.down(e.pointerId, ...point(e));
    if (gesture.count === 1) view.begin(...point(e));
    if (gesture.count === 2) view.end();
  });
  canvas.addEventListener('pointermove', (e) => {
    if (e.pointerType !== 'touch') return;
    e.preventDefault();
    const did = gesture.move(e.pointerId, ...point(e));
    if (did === null) return;
    if (did.orbit) view.orbit(...did.orbit);
    if (did.pan) view.pan(...did.pan);
    if (did.pinch) view.pinch(did.pinch);
    onInput();
  });
  const lift = (e) => {
    if (e.pointerType !== 'touch' || !gesture.fingers.has(e.pointerId)) return;
    const was = gesture.count;
    gesture.up(e.pointerId);
    if (was === 1) view.end();
    if (was === 2) {  // the finger that stays orbits from where it is
      const left = gesture.fingers.values().next().value;
      view.begin(left.x, left.y);
    }
    onInput();
  };
  canvas.addEventListener('pointerup', lift);
  canvas.addEventListener('pointercancel', lift);
  return gesture;
}
