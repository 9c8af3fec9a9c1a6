// The core compiled to WebAssembly (brommel.js and brommel.wasm beside this
// page) behind a few plain calls. Page is the object the core calls back:
// putPicture, awaitDataFiles, dataFileProblem, decodeSounds,
// startSoundtrack, startLoopSound and tickCount.

import createBrommel from './brommel.js';

// Where the data files live inside the module's file system; the core's
// messages name them as the page's folder does ("data/FILE").
const DataDir = 'data';

export async function loadCore(page) {
  const module = await createBrommel({page});
  module.FS.mkdir(DataDir);
  const call = (name, result, types) => module.cwrap(name, result, types);
  const fileCount = call('BrommelDataFileCount', 'number', [])();
  const fileName = call('BrommelDataFileName', 'string', ['number']);
  const fileLimit = call('BrommelDataFileLimit', 'number', ['number']);
  const files = [];
  for (let i = 0; i < fileCount; ++i) files.push({name: fileName(i), limit: fileLimit(i)});
  const loadError = call('BrommelLoadError', 'string', []);
  return {
    module,
    files,
    storeFile(name, bytes) {
      module.FS.writeFile(`${DataDir}/${name}`, bytes);
    },
    // Frees the copies once the core has read them.
    dropFiles() {
      for (const file of files) {
        try {
          module.FS.unlink(`${DataDir}/${file.name}`);
        } catch (error) {
          // never stored
        }
      }
    },
    // Runs the loading sequence; resolves with the error message, or ''.
    async load() {
      const failed = await module.ccall('BrommelLoad', 'number', ['string'], [DataDir],
                                        {async: true});
      return failed ? loadError() : '';
    },
    showHold: call('BrommelShowHold', null, []),
    start: call('BrommelStart', null, ['number']),
    frame: call('BrommelFrame', null, []),
    drawAt: call('BrommelDrawAt', null, ['number']),
    sceneAt: call('BrommelSceneAt', 'number', ['number']),
  };
}
