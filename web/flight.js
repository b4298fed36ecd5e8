// The flight's input: the movement keys held while the picture has the focus, the pointer's travel while the picture holds
// the pointer lock (movementX/Y in CSS pixels, every pixel kept until a frame reads it),
// and the drags on the picture while it does not. Esc leaves the lock, by the browser's
// own rule, and that pauses the flight; a click on the picture resumes it.
'use strict';


class Flight {
  // moveKeys: the bit of each movement key (by KeyboardEvent.key) in the held mask, from
  // the module's tables.
  constructor(canvas, page, moveKeys) {
    this.canvas = canvas;
    this.moveKeys = moveKeys;
    this.page = page;  // calls page.press(x, y) and page.drag(buttons, x, y)
    this.held = 0;
    this.flying = true;
    this.travelX = 0;
    this.travelY = 0;
    this.dragging = false;
    this.moved = false;
    this.lockJustLost = false;  // the Esc that let go of the lock may still arrive
    this.onInput = () => {};     // told of every input that may change the picture

    window.addEventListener('keydown', (e) => this.key(e, true));
    window.addEventListener('keyup', (e) => this.key(e, false));
    window.addEventListener('blur', () => { this.held = 0; });
    canvas.addEventListener('blur', () => {
      this.held = 0;
      this.onInput();
    });
    document.addEventListener('pointerlockchange', () => {
      if (this.locked()) return;
      this.flying = false;  // Esc, or the lock taken away
      this.lockJustLost = true;
      setTimeout(() => { this.lockJustLost = false; }, 500);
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
    window.addEventListener('mouseup', (e) => this.up(e));
  }

  locked() { return document.pointerLockElement === this.canvas; }

  // The picture has the keys: it has the focus or holds the pointer. Elsewhere (a slider, a
  // menu, the selected command with Ctrl+C) the keys do what they do there.
  hasKeys() { return this.locked() || document.activeElement === this.canvas; }

  key(e, down) {
    // A key let go counts wherever the focus went meanwhile.
    if (!down) {
      const bit = this.moveKeys[e.key];
      if (bit !== undefined && (this.held & bit) !== 0) {
        this.held &= ~bit;
        this.onInput();
      }
      return;
    }
    if (!this.hasKeys()) return;
    // Esc with the lock lets go of it, and that pauses (browsers do so themselves; the
    // page asks too where an Esc reaches it first). Without the lock Esc pauses or resumes.
    if (e.key === 'Escape' && this.locked()) {
      document.exitPointerLock();
    } else if (e.key === 'Escape') {
      if (this.lockJustLost)
        this.lockJustLost = false;
      else
        this.flying = !this.flying;
      this.onInput();
    }
    const bit = this.moveKeys[e.key];
    if (bit === undefined) return;
    e.preventDefault();
    this.held |= bit;
    this.onInput();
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
    this.moved = false;
    const [x, y] = this.devicePoint(e);
    this.page.press(x, y);
  }

  move(e) {
    if (!this.dragging || this.locked()) return;
    const buttons = e.buttons & 3;
    if (buttons === 0) return;
    this.moved = true;
    const [x, y] = this.devicePoint(e);
    this.page.drag(buttons, x, y);
    this.onInput();
  }

  up(e) {
    if (!this.dragging) return;
    this.dragging = false;
    // A click without a drag takes the pointer and flies.
    if (!this.moved && e.button === 0 && e.target === this.canvas) {
      this.flying = true;
      const request = this.canvas.requestPointerLock();
      if (request && request.catch) request.catch(() => {});
    }
  }
}
