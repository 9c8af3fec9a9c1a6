// ?bench: every frame of the first 100 s at 60 frames a second, drawn one
// after another as fast as the page can (no sound, no waiting for the
// display), each timed from the start of its drawing to the end of its
// presentation on the canvas; then the median per scene. The work runs in
// slices so that the page stays responsive and shows its progress.

const Fps = 60;
const UntilMs = 100000;
const SliceMs = 200;

function median(values) {
  const sorted = Float64Array.from(values).sort();
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

// Core: drawAt and sceneAt; Report(text) shows progress. Resolves with
// [{scene, frames, medianMs}].
export async function runBench(core, report) {
  const frameCount = Math.floor((UntilMs * Fps) / 1000) + 1;
  const times = [[], [], [], [], [], []];
  let i = 0;
  while (i < frameCount) {
    const sliceEnd = performance.now() + SliceMs;
    while (i < frameCount && performance.now() < sliceEnd) {
      const elapsed = Math.floor((i * 1000) / Fps);
      const start = performance.now();
      core.drawAt(elapsed);
      times[core.sceneAt(elapsed)].push(performance.now() - start);
      ++i;
    }
    report(`Measuring: frame ${i} of ${frameCount}`);
    await nextTask();
  }
  return times.map((values, scene) => ({scene, frames: values.length, medianMs: median(values)}));
}
