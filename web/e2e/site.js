// What the page's browser tests share: the site served from 127.0.0.1, the system's Chromium run
// headless and offline-clean, and the console errors of every page they open.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the site folder and nothing outside it. `server.rewrite(name, buffer)`, when set, may
// change a file as it is served (a test's "new version"); with `server.down` set every request
// is dropped, as when the machine is offline. `server.served` lists the path of every file
// served, with its size, in order.
function serve(root) {
  const server = http.createServer((request, response) => {
    if (server.down) {
      request.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    const relative = path.relative(root, file).split(path.sep).join('/');
    const body = server.rewrite ? server.rewrite(relative, fs.readFileSync(file)) : fs.readFileSync(file);
    response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
    response.end(body);
    server.served.push({path: name, bytes: body.length});
  });
  server.down = false;
  server.rewrite = null;
  server.served = [];
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// playwright-core and Chromium, or exit code 77 (skipped) when either is missing: no browser is
// ever downloaded.
function loadChromium(chromiumPath) {
  let chromium;
  try {
    ({chromium} = require('playwright-core'));
  } catch (e) {
    console.error('playwright-core is not installed (npm ci in ' + __dirname + ')');
    process.exit(77);
  }
  if (!fs.existsSync(chromiumPath)) {
    console.error('no Chromium at ' + chromiumPath);
    process.exit(77);
  }
  return chromium;
}

const kBrowserArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                      '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// Console errors and uncaught exceptions of `page` go to `errors`, each with `label`.
function collectErrors(page, label, errors) {
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(label + ': console: ' + m.text());
  });
  page.on('pageerror', (e) => errors.push(label + ': page error: ' + e.message));
}

// Serves `root`, starts Chromium and runs `test({browser, base, server, errors})`; passes when it
// returns and no page logged an error. `cleanUp` runs in any case. Exit code 1 on failure.
function runBrowserTest(name, root, chromium, chromiumPath, test, cleanUp = () => {}) {
  const run = async () => {
    const server = await serve(root);
    const base = 'http://127.0.0.1:' + server.address().port;
    const browser = await chromium.launch({executablePath: chromiumPath, args: kBrowserArgs});
    const errors = [];
    try {
      await test({browser, base, server, errors});
      if (errors.length > 0) throw new Error('console errors:\n' + errors.join('\n'));
      console.log(name + ' passed');
    } finally {
      await browser.close();
      server.close();
      cleanUp();
    }
  };
  run().catch((e) => {
    console.error(e && e.stack ? e.stack : e);
    process.exit(1);
  });
}

function option(name, fallback) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

module.exports = {serve, loadChromium, kBrowserArgs, collectErrors, runBrowserTest, option};
