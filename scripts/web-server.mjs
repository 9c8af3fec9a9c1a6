// A static file server on 127.0.0.1 for the web page: ./scripts/web.sh runs
// it on the built page (node scripts/web-server.mjs DIR PORT), and the page's
// tests start it on a free port. For the tests, a request for
// /VARIANT/data/FILE takes FILE from that variant's own data folder, so one
// page is tested against several data sets, and a variant may send its
// files streamed, without a Content-Length, as servers that compress on the
// fly do.
import {createReadStream} from 'node:fs';
import {stat} from 'node:fs/promises';
import {createServer} from 'node:http';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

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

// Root: the page folder. Variants: {name: {dataDir, streamed}}. Port 0 takes
// a free one.
export async function startServer(root, variants = {}, port = 0) {
  const server = createServer(async (request, response) => {
    let relative;
    try {
      relative = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    relative = relative.replace(/^\/+/, '');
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
    const file = path.join(base, relative);
    if (!file.startsWith(base + path.sep)) {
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
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

// As a program: serves DIR on PORT until interrupted.
if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [root = '.', port = '8080'] = process.argv.slice(2);
  const {url} = await startServer(path.resolve(root), {}, Number(port));
  console.log(`Serving ${root} on ${url} (Ctrl+C stops)`);
}
