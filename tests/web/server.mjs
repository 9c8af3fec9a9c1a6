// A static file server on 127.0.0.1 for the page tests. Every path is served
// from the built page folder, except that a request for /VARIANT/data/FILE
// takes FILE from that variant's own data folder, so one page is tested
// against several data sets. A variant may send its files streamed, without
// a Content-Length, as servers that compress on the fly do.
import {createReadStream} from 'node:fs';
import {stat} from 'node:fs/promises';
import {createServer} from 'node:http';
import path from 'node:path';

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.wav': 'audio/wav',
  '.mp3': 'audio/mpeg',
};

// Root: the page folder. Variants: {name: {dataDir, streamed}}.
export async function startServer(root, variants = {}) {
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let relative = decodeURIComponent(url.pathname).replace(/^\/+/, '');
    let base = root;
    let streamed = false;
    const [first, second, ...rest] = relative.split('/');
    if (variants[first]) {
      streamed = variants[first].streamed === true;
      if (second === 'data') {
        base = variants[first].dataDir;
        relative = rest.join('/');
      } else {
        relative = [second, ...rest].join('/');
      }
    }
    if (relative === '' || relative.endsWith('/')) relative += 'index.html';
    const file = path.join(base, path.normalize(relative));
    if (!file.startsWith(base)) {
      response.writeHead(403).end();
      return;
    }
    let info;
    try {
      info = await stat(file);
    } catch {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found');
      return;
    }
    if (!info.isFile()) {
      response.writeHead(404).end();
      return;
    }
    const headers = {
      'Content-Type': Types[path.extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-store',
    };
    if (!streamed) headers['Content-Length'] = String(info.size);
    response.writeHead(200, headers);
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}
