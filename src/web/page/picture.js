// The canvas: its 512x384 backing store holds the frame exactly; it is shown
// at the largest whole scale that fits the window (counted in the screen's
// own pixels, so every frame pixel is a sharp square of N x N), centred on
// black, and placed again whenever the window changes size.

export const Width = 512;
export const Height = 384;

// Scale and placement, in device pixels, of the picture in a window of
// WindowWidth x WindowHeight device pixels. Never below 1: a smaller window
// shows the middle of the picture.
export function placePicture(windowWidth, windowHeight) {
  const scale = Math.max(1, Math.min(Math.floor(windowWidth / Width),
                                     Math.floor(windowHeight / Height)));
  return {
    scale,
    left: Math.floor((windowWidth - Width * scale) / 2),
    top: Math.floor((windowHeight - Height * scale) / 2),
  };
}

export class Picture {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d', {alpha: false});
    this.context.imageSmoothingEnabled = false;
    this.image = null;
    this.place();
    window.addEventListener('resize', () => this.place());
    // A move to a screen of another pixel density changes the device pixels.
    this.watchDensity();
  }

  place() {
    const density = window.devicePixelRatio || 1;
    const place = placePicture(Math.round(window.innerWidth * density),
                               Math.round(window.innerHeight * density));
    const style = this.canvas.style;
    style.width = `${(Width * place.scale) / density}px`;
    style.height = `${(Height * place.scale) / density}px`;
    style.left = `${place.left / density}px`;
    style.top = `${place.top / density}px`;
    this.canvas.dataset.scale = String(place.scale);
    // One frame pixel in CSS pixels, for what the page places over the picture.
    document.documentElement.style.setProperty('--frame-pixel', `${place.scale / density}px`);
  }

  watchDensity() {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener('change', () => {
      this.place();
      this.watchDensity();
    }, {once: true});
  }

  // Puts the 512x384 RGBA pixels at Offset of the module's memory on the
  // canvas. The view is made again when the memory has grown (its old
  // buffer is then detached).
  put(heap, offset) {
    if (!this.image || this.image.data.buffer !== heap.buffer ||
        this.image.data.byteOffset !== offset) {
      const pixels = new Uint8ClampedArray(heap.buffer, offset, Width * Height * 4);
      this.image = new ImageData(pixels, Width, Height);
    }
    this.context.putImageData(this.image, 0, 0);
  }
}

// Fullscreen through the Fullscreen API: F11, a double-click or the button
// switch it; the browser's Esc leaves it.
export function setUpFullscreen(button) {
  const toggle = () => {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch((error) => {
        console.warn(`Brommel: fullscreen refused: ${error.message}`);
      });
    }
  };
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    toggle();
    button.blur();
  });
  // The button's own presses are not a start gesture or a double-click.
  button.addEventListener('pointerdown', (event) => event.stopPropagation());
  button.addEventListener('dblclick', (event) => event.stopPropagation());
  document.addEventListener('dblclick', toggle);
  document.addEventListener('keydown', (event) => {
    if (event.key === 'F11') {
      event.preventDefault();
      toggle();
    }
  });
}

// While the demo runs the pointer is hidden over the picture (page.css) and
// the fullscreen button fades out; moving the pointer shows the button for
// a few seconds.
export function hideButtonWhenStill(body, seconds) {
  let timer = 0;
  const moved = () => {
    body.classList.remove('pointer-still');
    clearTimeout(timer);
    timer = setTimeout(() => body.classList.add('pointer-still'), seconds * 1000);
  };
  document.addEventListener('pointermove', moved);
  moved();
}
