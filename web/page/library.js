// The module's calls into the page: thin forwards to the page script (page.js), which owns the
// canvas, the input and the panel. Strings and arrays cross through the module's memory.
mergeInto(LibraryManager.library, {
  zorvel_js_set_title: function (title) {
    document.title = UTF8ToString(title);
  },
  zorvel_js_open_canvas: function (width, height) {
    return ZorvelPage.openCanvas(width, height) ? 1 : 0;
  },
  zorvel_js_close_canvas: function () {
    ZorvelPage.closeCanvas();
  },
  zorvel_js_load_image: function (path) {
    return ZorvelPage.loadImage(UTF8ToString(path));
  },
  zorvel_js_clear: function () {
    ZorvelPage.clear();
  },
  zorvel_js_box: function (left, top, right, bottom, color, filled) {
    ZorvelPage.box(left, top, right, bottom, color >>> 0, filled !== 0);
  },
  zorvel_js_image_part: function (x, y, srcX, srcY, width, height, image, whole, transparent) {
    ZorvelPage.imagePart(x, y, srcX, srcY, width, height, image, whole !== 0, transparent !== 0);
  },
  zorvel_js_brightness: function (red, green, blue) {
    ZorvelPage.brightness(red, green, blue);
  },
  zorvel_js_text: function (x, y, color, text) {
    ZorvelPage.text(x, y, color >>> 0, UTF8ToString(text));
  },
  zorvel_js_read_keys: function (keys) {
    ZorvelPage.readKeys(HEAPU8.subarray(keys, keys + 256));
  },
  zorvel_js_mouse_buttons: function () {
    return ZorvelPage.readMouseButtons();
  },
  zorvel_js_mouse_position: function (x, y) {
    HEAP32[x >> 2] = ZorvelPage.mouseX;
    HEAP32[y >> 2] = ZorvelPage.mouseY;
  },
  zorvel_js_reset_pacing: function () {
    ZorvelPage.resetPacing();
  },
  zorvel_js_panel_button: function (commandId, label, x, y, width, height) {
    ZorvelPage.panelButton(commandId, UTF8ToString(label), x, y, width, height);
  },
  zorvel_js_panel_show: function () {
    ZorvelPage.showPanel();
  },
  zorvel_js_next_command: function () {
    return ZorvelPage.nextCommand();
  },
  // A map chosen in the file picker (`which` 0) or a record given to the page (1) goes into the
  // working folder under its own name, which is written to `buffer`; 0 when none waits.
  zorvel_js_take_file__deps: ['$FS'],
  zorvel_js_take_file: function (which, buffer, capacity) {
    const file = which === 0 ? ZorvelPage.takeOpenedMap() : ZorvelPage.takeRecord();
    if (file === null) return 0;
    FS.writeFile(file.name, file.bytes);
    return stringToUTF8(file.name, buffer, capacity);
  },
  zorvel_js_save_name: function (buffer, capacity) {
    return stringToUTF8(ZorvelPage.saveName(), buffer, capacity);
  },
  // A file written for the user goes to the browser as a download. Its bytes go from the module's
  // memory, while its name stays taken, so the next picture gets the next name as on the desktop.
  zorvel_js_offer_file__deps: ['$FS'],
  zorvel_js_offer_file: function (path) {
    const name = UTF8ToString(path);
    let bytes;
    try {
      bytes = FS.readFile(name);
    } catch (e) {
      return;
    }
    ZorvelPage.offerDownload(bytes, name.replace(/^.*\//, ''));
    FS.writeFile(name, new Uint8Array(0));
  },
  zorvel_js_encode_screen: function () {
    return ZorvelPage.encodeScreen();
  },
  zorvel_js_take_screen_png: function (bytes) {
    HEAPU8.set(ZorvelPage.takeScreenPng(), bytes);
  },
  zorvel_js_record_game: function (game, firstPiece, lastPiece, chosen) {
    ZorvelPage.recordGame(game, firstPiece, lastPiece, chosen !== 0);
  },
  zorvel_js_fetch_record: function (name, game, piece) {
    ZorvelPage.fetchRecord(UTF8ToString(name), game, piece);
  },
  zorvel_js_message: function (text, caption) {
    ZorvelPage.message(UTF8ToString(caption) + ': ' + UTF8ToString(text));
  },
  zorvel_js_query: function (buffer, capacity) {
    return stringToUTF8(ZorvelPage.query(), buffer, capacity);
  },
  zorvel_js_options_error: function (text) {
    ZorvelPage.message('Address options ignored:\n' + UTF8ToString(text));
  },
  zorvel_js_record_line: function (line, length) {
    ZorvelPage.recordLine(UTF8ToString(line, length));
  },
  zorvel_js_show_record: function () {
    ZorvelPage.showRecord();
  },
  zorvel_js_touch_layout: function (on) {
    ZorvelPage.setTouchLayout(on !== 0);
  },
  zorvel_js_touch_layout_shown: function () {
    return ZorvelPage.touchLayoutShown() ? 1 : 0;
  },
  // Fetches the weight file `name` from beside the page into the working folder, then tells the module
  // whether it came.
  zorvel_js_fetch_weights__deps: ['$FS'],
  zorvel_js_fetch_weights: function (name) {
    const file = UTF8ToString(name);
    fetch(file)
      .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(response.status)))
      .then((buffer) => {
        FS.writeFile(file, new Uint8Array(buffer));
        Module._zorvel_weights_fetched(1);
      })
      .catch(() => Module._zorvel_weights_fetched(0));
  },
  zorvel_js_start_frames: function () {
    ZorvelPage.startFrames(Module._zorvel_frame);
  },
  zorvel_js_state: function (text, counters) {
    ZorvelPage.describeScreen(UTF8ToString(text), UTF8ToString(counters));
  },
  zorvel_js_stopped: function () {
    ZorvelPage.stopped();
  },
});
