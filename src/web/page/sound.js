// Sound through Web Audio, and the clock the timeline follows. Both sounds
// are decoded once, before the viewer starts; the soundtrack plays once from
// the start and loop.wav repeats from the first frame of scene 5. With sound,
// the clock is the position being heard (the audio clock, carried between
// its updates by the page's clock), so picture and music stay in step, also
// after the page was hidden; without sound (no device, a refused start, a
// soundtrack the browser cannot decode) the page's own clock runs instead.

const DecodeRate = 44100;
// How long a started audio output may take to run before the page plays
// silently instead.
const StartTimeoutMs = 1500;

export class Sound {
  constructor() {
    this.decoding = null;
    this.buffers = null;
    this.context = null;
    this.problem = '';
    this.musicStartMs = null;
    this.lastMs = 0;
    this.loopSource = null;
  }

  // Starts decoding the soundtrack and the loop sample (their bytes are
  // copied: decoding takes its buffer away).
  decode(soundtrack, loop) {
    if (!soundtrack || !loop) {
      this.decoding = Promise.resolve();
      this.problem = 'the sound files were not kept';
      return;
    }
    let decoder;
    try {
      decoder = new OfflineAudioContext(2, 1, DecodeRate);
    } catch (error) {
      this.problem = `this browser has no Web Audio (${error.message})`;
      this.decoding = Promise.resolve();
      return;
    }
    const copy = (bytes) => bytes.slice().buffer;
    this.decoding = Promise.all([decoder.decodeAudioData(copy(soundtrack)),
                                 decoder.decodeAudioData(copy(loop))])
        .then(([music, sample]) => {
          this.buffers = {music, sample};
        })
        .catch((error) => {
          this.problem = `the browser could not decode the sound (${error?.message ?? error})`;
        });
  }

  // Resolves once decoding is over, whether or not it worked.
  decoded() {
    return this.decoding ?? Promise.resolve();
  }

  // Opens the output. Must run inside the viewer's gesture, where the
  // browser allows sound.
  open() {
    if (!this.buffers) return;
    try {
      this.context = new AudioContext();
      this.context.resume().catch(() => {});
    } catch (error) {
      this.problem = `no sound output (${error.message})`;
      this.context = null;
    }
  }

  // Resolves true when the output runs; false (silent) when it does not run
  // within a moment.
  async running() {
    if (!this.context) return false;
    const started = Promise.race([
      this.context.resume().then(() => this.context.state === 'running', () => false),
      new Promise((resolve) => setTimeout(() => resolve(false), StartTimeoutMs)),
    ]);
    if (await started) return true;
    this.problem = 'the browser did not start the sound output';
    this.context.close().catch(() => {});
    this.context = null;
    return false;
  }

  get playing() {
    return this.context !== null;
  }

  // The soundtrack from AtMs on, starting now.
  startSoundtrack(atMs) {
    if (!this.context) return;
    const source = this.context.createBufferSource();
    source.buffer = this.buffers.music;
    source.connect(this.context.destination);
    const when = this.context.currentTime;
    source.start(when, atMs / 1000);
    this.musicStartMs = when * 1000;
  }

  startLoop() {
    if (!this.context || this.loopSource) return;
    this.loopSource = this.context.createBufferSource();
    this.loopSource.buffer = this.buffers.sample;
    this.loopSource.loop = true;
    this.loopSource.connect(this.context.destination);
    this.loopSource.start();
  }

  // The audio position being heard, in ms of the audio clock.
  heardMs() {
    const context = this.context;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0) {
      return stamp.contextTime * 1000 + (performance.now() - stamp.performanceTime);
    }
    return (context.currentTime - (context.outputLatency || 0)) * 1000;
  }

  // The clock in whole ms, never going back. With sound it does not read
  // below the music's first sample, so the timeline starts at 0 when that is
  // heard.
  tickCount() {
    let ms = this.context ? this.heardMs() : performance.now();
    if (this.context && this.musicStartMs !== null) ms = Math.max(ms, this.musicStartMs);
    ms = Math.max(ms, this.lastMs);
    this.lastMs = ms;
    return Math.floor(ms);
  }

  // Seconds on the audio clock (0 without sound): for the page's status.
  audioTime() {
    return this.context ? this.context.currentTime : 0;
  }
}
