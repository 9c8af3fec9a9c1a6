// The demo in a web page: the same core as the desktop player, behind a
// canvas and Web Audio. The page loads the core, fetches the data files
// while the loading sequence shows its progress, holds the second load
// screen until the viewer clicks or presses a key (browsers allow sound only
// then), and then draws one frame per display refresh at the music's
// position.
//   ?at=MS&still  only the frame at Elapsed = MS, as the capture tool draws
//                 it, then data-frame="MS" on the canvas
//   ?at=MS        the demo started MS into the timeline
//   ?bench        the median drawing time of each scene's frames
// The body's data-state tells where the page is: loading, ready (the
// prompt), running, still, bench, done (bench over) or error.

import {loadCore} from './core_bridge.js';
import {DataFiles} from './data_files.js';
import {runBench} from './bench.js';
import {hideButtonWhenStill, Picture, setUpFullscreen} from './picture.js';
import {Sound} from './sound.js';

const Soundtrack = 'kwer_murkel_theme.mp3';
const LoopSample = 'loop.wav';
const NoteSeconds = 6;
const ButtonFadeSeconds = 2.5;

const body = document.body;
const canvas = document.getElementById('picture');
const notice = document.getElementById('notice');
const picture = new Picture(canvas);
setUpFullscreen(document.getElementById('fullscreen'));

const params = new URLSearchParams(location.search);
const atMs = Math.max(0, Math.min(0x7fffffff, Math.floor(Number(params.get('at')) || 0)));
const mode = params.has('bench') ? 'bench' : params.has('still') ? 'still' : 'play';
const sound = new Sound();

// Where the page is, for tests and the curious: the state, the frames drawn
// since the start, whether sound plays, the audio clock, the data files.
const status = {
  state: 'starting',
  frames: 0,
  sound: 'off',
  audioTime: () => sound.audioTime(),
  clock: () => sound.tickCount(),
};
window.brommel = status;

function setState(state) {
  status.state = state;
  body.dataset.state = state;
}

function show(text, kind) {
  notice.textContent = text;
  notice.className = kind;
  notice.hidden = false;
}

function hideNotice() {
  notice.hidden = true;
}

function fail(message) {
  console.error(`Brommel: ${message}`);
  show(message, 'error');
  setState('error');
}

// A note shown for a while, once.
function note(text) {
  console.warn(`Brommel: ${text}`);
  show(text, 'note');
  setTimeout(() => {
    if (notice.textContent === text) hideNotice();
  }, NoteSeconds * 1000);
}

// Resolves after the picture has had a chance to be painted: the next
// animation frame and the task after it, or a moment when the page is hidden
// (a hidden page gets no animation frames).
function afterPaint() {
  return new Promise((resolve) => {
    const fallback = setTimeout(resolve, 100);
    requestAnimationFrame(() => setTimeout(() => {
      clearTimeout(fallback);
      resolve();
    }, 0));
  });
}

let core = null;
let dataFiles = null;

// What the core calls on the page.
const page = {
  putPicture(offset) {
    picture.put(core.module.HEAPU8, offset);
  },
  async awaitDataFiles(count) {
    const failed = await dataFiles.whenSettled(count);
    await afterPaint();
    return failed;
  },
  dataFileProblem(index) {
    return dataFiles.problem(index);
  },
  decodeSounds() {
    if (mode !== 'play') return;
    sound.decode(dataFiles.bytes(Soundtrack), dataFiles.bytes(LoopSample));
    dataFiles.forget();
  },
  startSoundtrack() {
    sound.startSoundtrack(atMs);
  },
  startLoopSound() {
    sound.startLoop();
  },
  tickCount() {
    return sound.tickCount();
  },
};

// Waits for a click or a key (other than F11, which is fullscreen), and opens
// the sound output inside that gesture.
function awaitViewer() {
  return new Promise((resolve) => {
    const go = (event) => {
      if (event.type === 'keydown' && (event.key === 'F11' || event.repeat)) return;
      document.removeEventListener('pointerdown', go, true);
      document.removeEventListener('keydown', go, true);
      sound.open();
      resolve();
    };
    document.addEventListener('pointerdown', go, true);
    document.addEventListener('keydown', go, true);
  });
}

function runFrames() {
  const frame = () => {
    core.frame();
    ++status.frames;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

async function play() {
  core.showHold();
  await sound.decoded();
  show('Click or press a key to start', 'prompt');
  setState('ready');
  await awaitViewer();
  hideNotice();
  const withSound = await sound.running();
  status.sound = withSound ? 'on' : 'off';
  if (!withSound) note(`No sound: ${sound.problem}. The demo plays silently.`);
  hideButtonWhenStill(body, ButtonFadeSeconds);
  core.start(atMs);
  setState('running');
  runFrames();
}

function showStill() {
  core.drawAt(atMs);
  canvas.dataset.frame = String(atMs);
  setState('still');
}

async function bench() {
  setState('bench');
  const results = await runBench(core, (text) => show(text, 'note'));
  body.dataset.bench = JSON.stringify(results);
  const rows = results.map((r) =>
    `<tr><td>${r.scene}</td><td>${r.frames}</td><td>${r.medianMs.toFixed(2)}</td></tr>`);
  notice.innerHTML = '<table><tr><th>Scene</th><th>Frames</th><th>Median ms</th></tr>' +
                     `${rows.join('')}</table>`;
  notice.className = 'note';
  setState('done');
}

async function main() {
  if (location.protocol === 'file:') {
    fail('This page fetches its data, which a browser allows only from a web server: ' +
         'serve this folder (./scripts/web.sh serves it) and open it from there.');
    return;
  }
  setState('loading');
  try {
    core = await loadCore(page);
  } catch (error) {
    fail(`The program (brommel.wasm) could not be loaded: ${error?.message ?? error}`);
    return;
  }
  status.files = core.files;
  dataFiles = new DataFiles('data/', core.files, core.storeFile);
  dataFiles.start(mode === 'play' ? [Soundtrack, LoopSample] : []);
  const error = await core.load();
  core.dropFiles();
  if (error) {
    fail(error);
    return;
  }
  if (mode === 'still') showStill();
  else if (mode === 'bench') await bench();
  else await play();
}

main().catch((error) => fail(`Unexpected error: ${error?.stack ?? error}`));
