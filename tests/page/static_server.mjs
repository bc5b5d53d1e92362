// Serves the built page on 127.0.0.1 with the program's lookup order: the path, then the path
// with ".html", then "/index.html".
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.ico': 'image/vnd.microsoft.icon',
  '.txt': 'text/plain; charset=utf-8',
};

async function tryRead(root, key) {
  const path = normalize(join(root, key));
  if (!path.startsWith(root)) return null;
  try {
    return { key, body: await readFile(path) };
  } catch {
    return null;
  }
}

export async function lookup(root, rawPath) {
  let key = decodeURIComponent(rawPath.split(/[?#]/)[0]);
  if (key.endsWith('/')) key = key.slice(0, -1);
  if (key === '') key = '/index.html';
  return (await tryRead(root, key)) ?? (await tryRead(root, `${key}.html`)) ?? (await tryRead(root, '/index.html'));
}

// Starts the server; resolves with its base URL and a close function.
export async function serve(root) {
  const server = createServer(async (req, res) => {
    const found = await lookup(normalize(root), req.url ?? '/');
    if (!found) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[extname(found.key)] ?? 'application/octet-stream' });
    res.end(found.body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((resolve) => server.close(resolve)) };
}
