// Makes zorvel-single.html: the page with its script, the module (WebAssembly inlined by
// SINGLE_FILE) and the images as data addresses, so it opens straight from file://.
// Usage: node single_file.js PAGE SCRIPT MODULE OUT IMAGE...
'use strict';
const fs = require('fs');
const path = require('path');

const [page, script, moduleFile, out, ...imageFiles] = process.argv.slice(2);
const embedded = {};
for (const file of imageFiles) {
  embedded['png/' + path.basename(file)] = 'data:image/png;base64,' + fs.readFileSync(file).toString('base64');
}
const inline = (text) => {
  if (/<\/script/i.test(text)) throw new Error('a script to inline holds "</script"');
  return text;
};
const loader = '<script src="page.js"></script>\n<script>ZorvelPage.start(\'zorvel.js\');</script>';
// The manifest and the icons are files beside the served page; from disk there is nothing to install.
const installable = /<!-- installable -->[\s\S]*?<!-- \/installable -->/;
const html = fs.readFileSync(page, 'utf8');
if (!html.includes(loader)) throw new Error(page + ' no longer loads its scripts as expected');
if (!installable.test(html)) throw new Error(page + ' no longer marks its installable part');
const single = html.replace(installable, '<link rel="icon" href="data:,">').replace(loader, () =>
  '<script>\n' + inline(fs.readFileSync(script, 'utf8')) + '</script>\n<script>\nZorvelPage.start(function () {\n' +
  inline(fs.readFileSync(moduleFile, 'utf8')) + '\n}, ' + JSON.stringify(embedded) + ');\n</script>');
const temporary = out + '.tmp';
fs.writeFileSync(temporary, single);
fs.renameSync(temporary, out);
