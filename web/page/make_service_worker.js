// Writes the site's service worker from its template: the files it keeps with the SHA-256 of each,
// and a version that is a hash of their names and contents, so the worker changes exactly when the
// page does.
// Usage: node make_service_worker.js TEMPLATE SITE OUT FILE...   (FILEs relative to SITE)
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const [template, site, out, ...files] = process.argv.slice(2);
if (!template || !site || !out || files.length === 0) {
  console.error('usage: node make_service_worker.js TEMPLATE SITE OUT FILE...');
  process.exit(2);
}
const hash = crypto.createHash('sha256');
const digests = {};
for (const file of files) {
  const bytes = fs.readFileSync(path.join(site, file));  // a missing file fails the build
  hash.update(file + '\0');
  hash.update(bytes);
  digests[file] = crypto.createHash('sha256').update(bytes).digest('hex');
}
const version = hash.digest('hex').slice(0, 16);
const text = fs.readFileSync(template, 'utf8');
for (const mark of ["'@VERSION@'", "{'@FILES@': ''}"]) {
  if (!text.includes(mark)) throw new Error(template + ' lacks ' + mark);
}
const worker = text.replace("'@VERSION@'", () => JSON.stringify(version))
  .replace("{'@FILES@': ''}", () => JSON.stringify(digests));
const temporary = out + '.tmp';
fs.writeFileSync(temporary, worker);
fs.renameSync(temporary, out);
