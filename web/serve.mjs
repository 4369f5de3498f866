// A small static web server for the built page, on this machine only (127.0.0.1): what
// scripts/web starts, and what the browser test and the benchmark load the page from. It
// compresses what compresses (the program, its scripts) as a real web server would.
//   node web/serve.mjs [--port N] [FOLDER]      (default: build-web/site, port 8080)
import { createServer } from 'node:http';
import { createReadStream, promises as fsp } from 'node:fs';
import { createGzip } from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ttf': 'font/ttf',
  '.mp3': 'audio/mpeg',
};
const COMPRESSED = new Set(['.html', '.js', '.mjs', '.css', '.json', '.webmanifest', '.wasm', '.data', '.ttf', '.svg']);

// Resolves a request's path inside root; null for anything that would leave it.
function fileFor(root, urlPath) {
  let p;
  try {
    p = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (p.includes('\0')) return null;
  const file = path.resolve(root, '.' + path.posix.normalize('/' + p));
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  return file;
}

// plain: answer as a bare static server does, with Last-Modified and no Cache-Control, so that
// browsers guess how long to keep each file (the browser test deploys to one).
export function serve(folder, port = 8080, host = '127.0.0.1', { plain = false } = {}) {
  const root = path.resolve(folder);
  const server = createServer(async (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let file = fileFor(root, req.url || '/');
    if (!file) {
      res.writeHead(400).end('bad path\n');
      return;
    }
    let stat;
    try {
      stat = await fsp.stat(file);
      if (stat.isDirectory()) {
        file = path.join(file, 'index.html');
        stat = await fsp.stat(file);
      }
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const ext = path.extname(file);
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
    const headers = plain
      ? { 'Content-Type': TYPES[ext] || 'application/octet-stream', 'Last-Modified': stat.mtime.toUTCString() }
      : {
        'Content-Type': TYPES[ext] || 'application/octet-stream',
        'Cache-Control': 'no-cache', // always asked again, answered 304 when unchanged
        ETag: etag,
        'X-Content-Type-Options': 'nosniff',
      };
    if (!plain && req.headers['if-none-match'] === etag) {
      res.writeHead(304, headers).end();
      return;
    }
    const gzip = COMPRESSED.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    if (gzip) {
      headers['Content-Encoding'] = 'gzip';
      headers.Vary = 'Accept-Encoding';
    } else {
      headers['Content-Length'] = stat.size;
    }
    res.writeHead(200, headers);
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    const stream = createReadStream(file);
    stream.on('error', () => res.destroy());
    (gzip ? stream.pipe(createGzip({ level: 6 })) : stream).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const { port: p } = server.address();
      resolve({ server, url: `http://${host}:${p}/` });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let port = 8080;
  let folder = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build-web', 'site');
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port' && i + 1 < args.length && /^\d+$/.test(args[i + 1])) port = Number(args[++i]);
    else if (!args[i].startsWith('-')) folder = args[i];
    else {
      console.error(`serve: unknown flag ${args[i]} (usage: serve.mjs [--port N] [FOLDER])`);
      process.exit(2);
    }
  }
  serve(folder, port).then(
    ({ url }) => console.log(`Vellora is served at ${url} (Ctrl+C stops it)`),
    (e) => {
      console.error(`serve: cannot listen on 127.0.0.1:${port}: ${e.message} (try --port with another number)`);
      process.exit(1);
    },
  );
}
