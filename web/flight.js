// The picture's input: the movement keys held, the pointer's travel while flying (the
// picture holds the pointer lock: movementX/Y in CSS pixels, every pixel kept until a frame
// reads it), and in orbit the drags, the wheel and a double click on the picture. F takes
// the pointer and flies; Esc, or the lock taken away, goes back to orbit. The explorer in the
// module does what each means; this turns the browser's events into its calls.
'use strict';

class Flight {
  // moveKeys: the bit of each movement key (by KeyboardEvent.key) in the held mask, from
  // the module's tables. view: press(buttons, x, y), drag(buttons, x, y), release(),
  // hover(x, y), hoverOut(), wheel(steps), centre(x, y), fly(), leave() and key(event), which
  // runs a command key and says whether it did, in device pixels of the canvas.
  constructor(canvas, view, moveKeys) {
    this.canvas = canvas;
    this.moveKeys = moveKeys;
    this.view = view;
    this.held = 0;
    this.flying = false;
    this.travelX = 0;
    this.travelY = 0;
    this.dragging = false;
    this.wheelRest = 0;
    this.onInput = () => {};  // told of every input that may change the picture

    window.addEventListener('keydown', (e) => this.key(e, true));
    window.addEventListener('keyup', (e) => this.key(e, false));
    window.addEventListener('blur', () => { this.held = 0; });
    document.addEventListener('pointerlockchange', () => {
      if (this.locked()) return;
      if (this.flying) this.view.leave();  // Esc, or the lock taken away
      this.flying = false;
      this.onInput();
    });
    document.addEventListener('mousemove', (e) => {
      if (this.locked()) {
        this.travelX += e.movementX;
        this.travelY += e.movementY;
        this.onInput();
      }
    });
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    canvas.addEventListener('mousedown', (e) => this.down(e));
    canvas.addEventListener('mousemove', (e) => this.move(e));
    canvas.addEventListener('mouseleave', () => this.view.hoverOut());
    canvas.addEventListener('dblclick', (e) => {
      const [x, y] = this.devicePoint(e);
      this.view.centre(x, y);
      this.onInput();
    });
    canvas.addEventListener('wheel', (e) => this.wheel(e), {passive: false});
    window.addEventListener('mouseup', () => {
      if (this.dragging) this.view.release();
      this.dragging = false;
    });
  }

  locked() { return document.pointerLockElement === this.canvas; }

  // Takes the pointer and flies; the explorer is told once the lock holds.
  fly() {
    const request = this.canvas.requestPointerLock();
    if (request && request.catch) request.catch(() => {});
    this.flying = true;
    this.view.fly();
    this.onInput();
  }

  leave() {
    if (this.locked()) document.exitPointerLock();
    if (this.flying) this.view.leave();
    this.flying = false;
    this.onInput();
  }

  // The picture's keys act only while it has the keyboard, so that a box, a menu or the
  // selected command keeps its own keys.
  key(e, down) {
    if (document.activeElement !== this.canvas && !this.locked()) {
      if (!down) this.held &= ~(this.moveKeys[e.key] || 0);
      return;
    }
    if (down && e.key === 'Escape') {
      this.leave();
      return;
    }
    const bit = this.moveKeys[e.key];
    if (bit !== undefined) {
      e.preventDefault();
      this.held = down ? this.held | bit : this.held & ~bit;
      this.onInput();
      return;
    }
    if (down && !e.repeat && this.view.key(e)) {
      e.preventDefault();
      this.held = 0;  // a command's Ctrl or Shift is not a move
      this.onInput();
    }
  }

  // The whole pixels of travel since the last call; the fractions wait for the next.
  takeTravel() {
    const dx = Math.trunc(this.travelX), dy = Math.trunc(this.travelY);
    this.travelX -= dx;
    this.travelY -= dy;
    const limit = 100000;
    return [Math.max(-limit, Math.min(limit, dx)), Math.max(-limit, Math.min(limit, dy))];
  }

  devicePoint(e) {
    const box = this.canvas.getBoundingClientRect();
    const ratio = this.canvas.width / Math.max(1, box.width);
    return [(e.clientX - box.left) * ratio, (e.clientY - box.top) * ratio];
  }

  down(e) {
    if (this.locked()) return;
    e.preventDefault();
    this.canvas.focus();
    this.dragging = true;
    const [x, y] = this.devicePoint(e);
    this.view.press(e.buttons & 3, x, y);
  }

  move(e) {
    if (this.locked()) return;
    const [hx, hy] = this.devicePoint(e);
    this.view.hover(hx, hy);
    if (!this.dragging) return;
    const buttons = e.buttons & 3;
    if (buttons === 0) return;
    const [x, y] = this.devicePoint(e);
    this.view.drag(buttons, x, y);
    this.onInput();
  }

  // A notch of the wheel is one step toward the scene (away from the person) or back.
  wheel(e) {
    e.preventDefault();
    const notch = e.deltaMode === 1 ? 3 : e.deltaMode === 2 ? 1 : 100;
    this.wheelRest += -e.deltaY / notch;
    const steps = Math.trunc(this.wheelRest);
    if (steps === 0) return;
    this.wheelRest -= steps;
    this.view.wheel(steps);
    this.onInput();
  }
}
