// Fetching the data files: in the loading sequence's order, a few at a time,
// each within its byte limit (the core's table). A file whose declared size
// (Content-Length) is above its limit is refused before its body is read,
// and a body streamed without a declared size is cut off as soon as it
// passes the limit, so no file above its limit is ever held whole. Each file
// settles once: arrived (handed to Store), or with a problem the core words:
// "missing", "over SIZE" (SIZE left out when unknown) or "failed WHY".

const FilesInFlight = 4;

// Reads Response's body, giving up once it passes Limit bytes. Returns the
// bytes, or null when the body was too large.
async function readWithin(response, limit) {
  const reader = response.body.getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    total += value.length;
    if (total > limit) {
      reader.cancel().catch(() => {});
      return null;
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.length;
  }
  return bytes;
}

// Fetches Url within Limit bytes: {bytes} or {problem}.
export async function fetchWithin(url, limit) {
  let response;
  try {
    response = await fetch(url);
  } catch (error) {
    return {problem: `failed ${error.message}`};
  }
  if (response.status === 404 || response.status === 410) {
    response.body?.cancel().catch(() => {});
    return {problem: 'missing'};
  }
  if (!response.ok) {
    response.body?.cancel().catch(() => {});
    return {problem: `failed HTTP status ${response.status} ${response.statusText}`.trim()};
  }
  // A compressed transfer declares the compressed size; the streamed check
  // below still holds the decoded bytes to the limit.
  const declared = response.headers.get('Content-Length');
  const encoded = (response.headers.get('Content-Encoding') || 'identity') !== 'identity';
  if (declared !== null && !encoded && Number(declared) > limit) {
    response.body?.cancel().catch(() => {});
    return {problem: `over ${declared}`};
  }
  try {
    const bytes = await readWithin(response, limit);
    return bytes ? {bytes} : {problem: 'over'};
  } catch (error) {
    return {problem: `failed ${error.message}`};
  }
}

export class DataFiles {
  // Files: [{name, limit}] in loading order; Store(name, bytes) keeps a file
  // that arrived.
  constructor(baseUrl, files, store) {
    this.baseUrl = baseUrl;
    this.files = files;
    this.store = store;
    this.problems = files.map(() => null);
    this.settled = files.map(() => false);
    this.settledCount = 0;  // files 0..settledCount-1 are all settled
    this.waiters = [];
    this.kept = new Map();
    this.next = 0;
  }

  // Starts fetching; the files named in Keep are also kept as bytes here.
  start(keep = []) {
    this.keep = new Set(keep);
    for (let i = 0; i < FilesInFlight; ++i) this.fetchNext();
  }

  async fetchNext() {
    if (this.next >= this.files.length) return;
    const index = this.next++;
    const file = this.files[index];
    const result = await fetchWithin(this.baseUrl + file.name, file.limit);
    if (result.bytes) {
      this.store(file.name, result.bytes);
      if (this.keep.has(file.name)) this.kept.set(file.name, result.bytes);
    } else {
      this.problems[index] = result.problem;
      console.error(`Brommel: ${this.baseUrl}${file.name}: ${result.problem}`);
    }
    this.settle(index);
    this.fetchNext();
  }

  settle(index) {
    this.settled[index] = true;
    while (this.settledCount < this.files.length && this.settled[this.settledCount]) {
      ++this.settledCount;
    }
    this.waiters = this.waiters.filter((waiter) => !waiter());
  }

  // Resolves once the first Count files are settled, with the index of the
  // first of them that has a problem, or -1.
  whenSettled(count) {
    const firstProblem = () => {
      for (let i = 0; i < count; ++i) if (this.problems[i] !== null) return i;
      return -1;
    };
    return new Promise((resolve) => {
      const ready = () => {
        if (this.settledCount < count) return false;
        resolve(firstProblem());
        return true;
      };
      if (!ready()) this.waiters.push(ready);
    });
  }

  problem(index) {
    return this.problems[index] ?? '';
  }

  bytes(name) {
    return this.kept.get(name);
  }

  // Drops the kept bytes once the sounds no longer need them.
  forget() {
    this.kept.clear();
  }
}
