// The page's fetching of data files within their limits, in node against a
// local server: the limit itself is allowed, a declared size above it is
// refused without reading the body (the server below never finishes such a
// body), a body without a declared size is cut off once it passes the limit
// (also one that never ends), and missing files and server errors are told
// apart. The files settle in loading order with the first problem's index.
import assert from 'node:assert/strict';
import {createServer} from 'node:http';
import {after, before, describe, test} from 'node:test';

import {DataFiles, fetchWithin} from '../../src/web/page/data_files.js';

const Limit = 1000;

// Each path names its answer: /declared/N and /streamed/N send N bytes with
// and without a Content-Length; /endless sends chunks without end;
// /unfinished/N declares N bytes and sends one chunk of them, then nothing.
function answer(request, response) {
  const [, kind, size] = request.url.split('/');
  const bytes = (n) => Buffer.alloc(Number(n), 0x61);
  if (kind === 'declared') {
    response.writeHead(200, {'Content-Length': size}).end(bytes(size));
  } else if (kind === 'streamed') {
    response.writeHead(200);
    response.write(bytes(Number(size) >> 1));
    response.end(bytes(Number(size) - (Number(size) >> 1)));
  } else if (kind === 'endless') {
    response.writeHead(200);
    const timer = setInterval(() => response.write(bytes(256)), 1);
    response.on('close', () => clearInterval(timer));
  } else if (kind === 'unfinished') {
    response.writeHead(200, {'Content-Length': size});
    response.write(bytes(256));
  } else if (kind === 'broken') {
    response.writeHead(500, 'Internal Server Error').end();
  } else {
    response.writeHead(404).end();
  }
}

let server;
let base;

before(async () => {
  server = createServer(answer);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}/`;
});

after(() => new Promise((resolve) => {
  server.closeAllConnections();
  server.close(resolve);
}));

describe('fetchWithin', () => {
  const cases = [
    {path: `declared/${Limit}`, bytes: Limit},
    {path: `declared/${Limit + 1}`, problem: `over ${Limit + 1}`},
    {path: 'unfinished/100000000', problem: 'over 100000000'},
    {path: `streamed/${Limit}`, bytes: Limit},
    {path: `streamed/${Limit + 1}`, problem: 'over'},
    {path: 'endless', problem: 'over'},
    {path: 'declared/0', bytes: 0},
    {path: 'gone', problem: 'missing'},
    {path: 'broken', problem: 'failed HTTP status 500 Internal Server Error'},
  ];
  for (const c of cases) {
    test(c.path, {timeout: 10_000}, async () => {
      const result = await fetchWithin(base + c.path, Limit);
      if (c.problem) {
        assert.equal(result.problem, c.problem);
        assert.equal(result.bytes, undefined);
      } else {
        assert.equal(result.problem, undefined);
        assert.equal(result.bytes.length, c.bytes);
      }
    });
  }

  test('a server that cannot be reached', async () => {
    const result = await fetchWithin('http://127.0.0.1:1/file', Limit);
    assert.match(result.problem, /^failed /);
  });
});

describe('DataFiles', () => {
  test('settles in loading order and names the first file with a problem', async () => {
    const files = [
      {name: 'declared/10', limit: Limit},
      {name: 'streamed/20', limit: Limit},
      {name: 'gone', limit: Limit},
      {name: `declared/${Limit + 1}`, limit: Limit},
      {name: 'declared/30', limit: Limit},
    ];
    const stored = new Map();
    const data = new DataFiles(base, files, (name, bytes) => stored.set(name, bytes.length));
    data.start(['streamed/20']);
    assert.equal(await data.whenSettled(2), -1);
    assert.equal(await data.whenSettled(5), 2);
    assert.equal(data.problem(2), 'missing');
    assert.equal(data.problem(3), `over ${Limit + 1}`);
    assert.equal(data.problem(4), '');
    assert.deepEqual([...stored].sort(), [['declared/10', 10], ['declared/30', 30], ['streamed/20', 20]]);
    assert.equal(data.bytes('streamed/20').length, 20);
    assert.equal(data.bytes('declared/10'), undefined);
  });
});
