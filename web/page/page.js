// The page around the game's module: the canvas that is its main window, sized to the screen; the
// keyboard, mouse and touch; the control panel's buttons; the map file picker and download; records
// to replay, opened or dropped; the pictures of the screen; the record; the clock that runs one game
// frame every 1/60 s; and the service worker that keeps the page for offline use.
'use strict';

const ZorvelPage = (() => {
  const kFrameMs = 1000 / 60;
  const kMaxCatchUp = 4;  // frames run at most per display refresh after a stall
  const kImageFiles = ['png/wall.png', 'png/block.png', 'png/wall2.png', 'png/e.png'];
  const kFont = '16px "DejaVu Sans", "Bitstream Vera Sans", Verdana, sans-serif';
  const kFontAscent = 15;  // pixels from a text's top to its baseline at this size

  // KeyboardEvent.code to the PC keyboard scan codes (DirectInput numbering) of the keys the game
  // reacts to: the program's key table, written in when the page is built.
  const kKeyCodes = {/* from platform/keys.h */};
  // Keys whose browser action (scrolling, moving the focus) would fight the game.
  const kKeptFromBrowser = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space', 'Tab',
                                    'PageUp', 'PageDown', 'Home', 'End', 'Backspace', 'F1', 'F12']);
  const kPageMargin = 8;   // body's margin
  const kPanelGap = 16;    // between the canvas and the panel beside it
  const kKeysGap = 6;      // above the row of on-screen keys
  const kMinScale = 0.25;  // the canvas shrinks no further to fit a low view
  const kPanelWidth = 240;          // the panel's own width, as on the desktop
  const kSidewaysPanelWidth = 280;  // the least beside the picture on a touch screen held sideways
  const kWidestPanel = 480;

  let canvas = null;
  let ctx = null;
  let screenWidth = 0;  // the picture's own size, given when the module opens its main window
  let screenHeight = 0;
  const images = [];            // handle -> decoded image
  const preloaded = new Map();  // path -> image, or null when it could not be loaded
  let bright = [255, 255, 255];
  const tinted = new Map();     // "handle,r,g,b" -> canvas holding the image at that brightness

  const keysDown = new Uint8Array(256);
  const keysTapped = new Uint8Array(256);  // went down since the last sample
  let buttonsDown = 0;
  let buttonsTapped = 0;
  let touchPointer = null;  // the finger on the canvas, which acts as the left button and Z
  let touchLayout = null;   // true or false once asked for; null follows the screen

  const commands = [];
  let openedMap = null;  // {name, bytes} of the map chosen in the picker, until the module takes it
  let mapName = 'editmap.zvl';
  let openedRecord = null;  // likewise for a record, with the game and piece to open it at
  let screenPng = null;

  let recordLines = 0;
  let runFrame = null;
  let lastTime = null;
  let owed = 0;
  let framesRun = 0;
  let afterFirstFrame = null;

  const page = {
    mouseX: -1,
    mouseY: -1,
    firstFrameMs: null,
  };

  function element(id) {
    return document.getElementById(id);
  }

  function cssColor(color) {
    return '#' + (color & 0xffffff).toString(16).padStart(6, '0');
  }

  // ---- the main window ----

  // The largest size that fits the view, with the panel beside the canvas or, where that makes the
  // canvas larger, under it. From 1x up in whole steps, so tiles keep hard edges; below 1x any
  // size, drawn smooth. The canvas holds as many pixels as the screen shows, so texts stay sharp.
  function fitCanvas() {
    if (!canvas || !screenWidth) return;
    // A phone's browser widens its view while the page overflows it: fitted to such a view, the
    // page is fitted again to the view it leaves.
    for (let i = 0; i < 3 && !fitCanvasOnce(); ++i) {}
  }

  // Fits the canvas to the view as it stands; false when the view changed meanwhile.
  function fitCanvasOnce() {
    const width = document.documentElement.clientWidth - 2 * kPageMargin;
    const viewWidth = window.innerWidth;
    const viewHeight = window.innerHeight;
    const keys = element('keys');
    const area = element('screen-area');
    const layout = element('layout');
    // The on-screen keys, as wide as the canvas, take one line or two: their height at a width,
    // measured stacked, where no width up to the view's pushes the panel out of it.
    const keysHeightAt = (cssWidth) => {
      if (keys.hidden) return 0;
      layout.classList.add('stacked');
      area.style.width = cssWidth + 'px';
      return keys.offsetHeight + kKeysGap;
    };
    const panel = element('panel');
    // A touch screen held sideways keeps the panel beside the picture, its buttons in as many
    // columns as its width takes, and the keys in two rows of five, so that nothing scrolls.
    const sideways = document.body.classList.contains('touch') && viewWidth > viewHeight && !panel.hidden &&
                     width - kSidewaysPanelWidth - kPanelGap >= screenWidth * kMinScale;
    layout.classList.toggle('sideways', sideways);
    panel.style.width = '';
    const panelWidth = panel.hidden ? 0 : (sideways ? kSidewaysPanelWidth : panel.offsetWidth) + kPanelGap;
    const scaleFor = (keysHeight) => {
      const tall = (viewHeight - 2 * kPageMargin - keysHeight) / screenHeight;
      // Never wider than the view; in a very low view, at least kMinScale even if it scrolls down.
      const settle = (wide) => {
        const fit = Math.min(wide, Math.max(tall, kMinScale));
        return fit >= 1 ? Math.floor(fit) : fit;
      };
      const beside = settle((width - panelWidth) / screenWidth);
      const below = settle(width / screenWidth);
      const stacked = below > beside && !sideways;
      return {stacked, cssScale: stacked ? below : beside};
    };
    // The keys' height at the widest canvas first; where the canvas that leaves is too narrow for
    // them on one line, again with two, which a narrower canvas keeps.
    const widest = keysHeightAt(width);
    let fit = scaleFor(widest);
    const atFit = keysHeightAt(Math.floor(screenWidth * fit.cssScale));
    if (atFit > widest) fit = scaleFor(atFit);
    const {stacked, cssScale} = fit;
    layout.classList.toggle('stacked', stacked);

    const cssWidth = Math.floor(screenWidth * cssScale);
    const cssHeight = Math.floor(screenHeight * cssScale);
    area.style.width = cssWidth + 'px';
    // On a touch screen the panel's buttons flow in a grid: as wide as the picture under it, or
    // what the view leaves beside it.
    if (document.body.classList.contains('touch') && !panel.hidden) {
      const room = stacked ? Math.max(kPanelWidth, cssWidth) : Math.min(kWidestPanel, width - cssWidth - kPanelGap);
      panel.style.width = Math.floor(room) + 'px';
    }
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssHeight + 'px';
    const dpr = window.devicePixelRatio || 1;
    canvas.width = Math.round(cssWidth * dpr);
    canvas.height = Math.round(cssHeight * dpr);
    canvas.classList.toggle('crisp', cssScale >= 1);
    ctx = canvas.getContext('2d', {alpha: false});
    ctx.setTransform(canvas.width / screenWidth, 0, 0, canvas.height / screenHeight, 0, 0);
    ctx.imageSmoothingEnabled = cssScale < 1;
    ctx.font = kFont;
    ctx.textBaseline = 'alphabetic';
    document.body.dataset.scale = String(cssScale);
    // Under 640 CSS px the picture's 16-px texts read small: the page says its counters too.
    element('counters').hidden = cssWidth >= screenWidth;
    document.body.dataset.fittedTo = viewWidth + 'x' + viewHeight;
    return window.innerWidth === viewWidth && window.innerHeight === viewHeight;
  }

  page.openCanvas = function (width, height) {
    canvas = element('screen');
    if (!canvas || !canvas.getContext || !(width > 0 && height > 0)) return false;
    screenWidth = width;
    screenHeight = height;
    fitCanvas();
    window.addEventListener('resize', fitCanvas);
    return true;
  };

  page.closeCanvas = function () {
    window.removeEventListener('resize', fitCanvas);
  };

  page.loadImage = function (path) {
    const image = preloaded.get(path);
    if (!image) return -1;
    images.push(image);
    return images.length - 1;
  };

  page.clear = function () {
    ctx.fillStyle = '#000000';
    ctx.fillRect(0, 0, screenWidth, screenHeight);
  };

  page.box = function (left, top, right, bottom, color, filled) {
    if (filled) {
      ctx.fillStyle = cssColor(color);
      ctx.fillRect(left, top, right - left, bottom - top);
    } else {
      ctx.strokeStyle = cssColor(color);
      ctx.lineWidth = 1;
      ctx.strokeRect(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
    }
  };

  // The image with every colour channel multiplied by brightness / 255 and its transparency kept,
  // made once per image and brightness.
  function tintedImage(handle) {
    const image = images[handle];
    if (bright[0] === 255 && bright[1] === 255 && bright[2] === 255) return image;
    const key = handle + ',' + bright.join(',');
    let made = tinted.get(key);
    if (made) return made;
    if (tinted.size > 1024) tinted.clear();
    made = document.createElement('canvas');
    made.width = image.width;
    made.height = image.height;
    const c = made.getContext('2d');
    c.drawImage(image, 0, 0);
    c.globalCompositeOperation = 'multiply';
    c.fillStyle = 'rgb(' + bright.join(',') + ')';
    c.fillRect(0, 0, made.width, made.height);
    c.globalCompositeOperation = 'destination-in';
    c.drawImage(image, 0, 0);
    tinted.set(key, made);
    return made;
  }

  page.imagePart = function (x, y, srcX, srcY, width, height, handle, whole, transparent) {
    if (handle < 0 || handle >= images.length) return;
    const source = tintedImage(handle);
    if (whole) {
      srcX = 0;
      srcY = 0;
      width = source.width;
      height = source.height;
    }
    // Clip the source to the image and move the target with it, as the desktop does.
    const left = Math.max(srcX, 0);
    const top = Math.max(srcY, 0);
    const right = Math.min(srcX + width, source.width);
    const bottom = Math.min(srcY + height, source.height);
    if (right <= left || bottom <= top) return;
    const tx = x + (left - srcX);
    const ty = y + (top - srcY);
    if (!transparent) {  // copied as it is: what its transparent pixels cover shows black
      ctx.fillStyle = '#000000';
      ctx.fillRect(tx, ty, right - left, bottom - top);
    }
    ctx.drawImage(source, left, top, right - left, bottom - top, tx, ty, right - left, bottom - top);
  };

  page.brightness = function (red, green, blue) {
    bright = [red, green, blue];
  };

  page.text = function (x, y, color, text) {
    ctx.fillStyle = cssColor(color);
    ctx.fillText(text, x, y + kFontAscent);
  };

  // ---- keyboard and mouse ----

  // A key or button that went down and up between two frames still reads as held in the next.
  page.readKeys = function (out) {
    for (let k = 0; k < 256; ++k) out[k] = keysDown[k] | keysTapped[k];
    keysTapped.fill(0);
  };

  page.readMouseButtons = function () {
    const buttons = buttonsDown | buttonsTapped;
    buttonsTapped = 0;
    return buttons;
  };

  function typingInto(target) {
    return target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA');
  }

  // F10 moves the keyboard to the panel's buttons, where Tab, the arrows, Enter and Space work as on
  // any page; Escape gives it back to the game. The game keeps Tab for itself.
  const kToPanelKey = 'F10';

  function inPanel(target) {
    return target instanceof Element && element('panel').contains(target);
  }

  function panelControls() {
    return [...element('panel').querySelectorAll('button, select')].filter((c) => c.offsetParent !== null);
  }

  function focusPanel() {
    const controls = panelControls();
    for (const c of controls) c.tabIndex = 0;
    const first = element('panel-buttons').querySelector('button') || controls[0];
    if (first) first.focus();
  }

  function leavePanel() {
    for (const c of panelControls()) c.tabIndex = -1;
    canvas.focus();
  }

  // In the panel: Escape leaves it, the arrows go from control to control; the game hears nothing.
  function panelKey(event) {
    if (event.code === 'Escape') {
      event.preventDefault();
      leavePanel();
      return;
    }
    const step = {ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1}[event.code];
    if (step === undefined || event.target.tagName === 'SELECT') return;
    const controls = panelControls();
    const at = controls.indexOf(event.target);
    event.preventDefault();
    controls[(at + step + controls.length) % controls.length].focus();
  }

  function onKey(event, down) {
    if (inPanel(event.target)) {
      if (down) panelKey(event);
      return;
    }
    if (down && event.code === kToPanelKey && !element('panel').hidden) {
      event.preventDefault();
      focusPanel();
      return;
    }
    const code = kKeyCodes[event.code];
    if (code === undefined || typingInto(event.target)) return;
    if (event.ctrlKey || event.metaKey || event.altKey) {  // the browser's own shortcuts stay its own
      if (!down) keysDown[code] = 0;
      return;
    }
    if (kKeptFromBrowser.has(event.code)) event.preventDefault();
    if (down) {
      keysDown[code] = 1;
      keysTapped[code] = 1;
    } else {
      keysDown[code] = 0;
    }
  }

  function buttonBit(event) {
    return event.button === 0 ? 1 : event.button === 2 ? 2 : event.button === 1 ? 4 : 0;
  }

  // Positions in the picture's own pixels, whatever its size on the screen; outside the
  // picture they run negative or past its right and bottom edges, as the desktop reports them.
  function trackMouse(event) {
    if (!canvas) return;
    const rect = canvas.getBoundingClientRect();
    page.mouseX = Math.floor((event.clientX - rect.left) * screenWidth / rect.width);
    page.mouseY = Math.floor((event.clientY - rect.top) * screenHeight / rect.height);
  }

  function press(code) {
    keysDown[code] = 1;
    keysTapped[code] = 1;
  }

  function release(code) {
    keysDown[code] = 0;
  }

  // A finger on the canvas is the left button where it touches, for painting in the editor, and Z
  // while it stays down, so a tap on the title starts a game. One finger at a time.
  function listenToTouch() {
    canvas.addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'mouse' || touchPointer !== null) return;
      e.preventDefault();  // no mouse events made up from it, no scrolling
      touchPointer = e.pointerId;
      canvas.setPointerCapture(e.pointerId);
      trackMouse(e);
      buttonsDown |= 1;
      buttonsTapped |= 1;
      press(kKeyCodes.KeyZ);
    });
    canvas.addEventListener('pointermove', (e) => {
      if (e.pointerId === touchPointer) trackMouse(e);
    });
    const lift = (e) => {
      if (e.pointerId !== touchPointer) return;
      touchPointer = null;
      buttonsDown &= ~1;
      release(kKeyCodes.KeyZ);
    };
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) canvas.addEventListener(type, lift);
  }

  // The on-screen keys: each is held while a finger (or the mouse) holds it, so a tap is a
  // tap and a long press a held key, as on a keyboard.
  function listenToKeyButtons() {
    for (const button of element('keys').querySelectorAll('button[data-key]')) {
      const code = kKeyCodes[button.dataset.key];
      button.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        button.setPointerCapture(e.pointerId);
        button.classList.add('down');
        press(code);
      });
      const up = () => {
        button.classList.remove('down');
        release(code);
      };
      for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(type, up);
      button.addEventListener('mousedown', (e) => e.preventDefault());  // the keyboard stays with the game
      button.addEventListener('contextmenu', (e) => e.preventDefault());
    }
    // The help and the picture of the screen, as H and F12 give them.
    for (const [id, key] of [['help-button', 'KeyH'], ['save-screen', 'F12']]) {
      const button = element(id);
      button.addEventListener('mousedown', (e) => e.preventDefault());
      button.addEventListener('click', () => {
        keysTapped[kKeyCodes[key]] = 1;
      });
    }
  }

  function screenHasTouch() {
    return navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches;
  }

  // The on-screen keys and finger-sized buttons, where the screen has touch or when asked for.
  function applyTouchLayout() {
    const on = touchLayout === null ? screenHasTouch() : touchLayout;
    document.body.classList.toggle('touch', on);
    element('keys').hidden = !on;
    // Tooltips name keys only where there is a keyboard.
    for (const button of document.querySelectorAll('[data-touch-title]')) {
      if (button.dataset.keysTitle === undefined) button.dataset.keysTitle = button.title;
      button.title = on ? button.dataset.touchTitle : button.dataset.keysTitle;
    }
    fitCanvas();
  }

  page.setTouchLayout = function (on) {
    touchLayout = on;
    applyTouchLayout();
  };

  page.touchLayoutShown = function () {
    return document.body.classList.contains('touch');
  };

  function listenToInput() {
    window.addEventListener('keydown', (e) => onKey(e, true));
    window.addEventListener('keyup', (e) => onKey(e, false));
    window.addEventListener('blur', () => {
      keysDown.fill(0);
      buttonsDown = 0;
    });
    window.addEventListener('mousemove', trackMouse);
    canvas.addEventListener('mousedown', (e) => {
      trackMouse(e);
      buttonsDown |= buttonBit(e);
      buttonsTapped |= buttonBit(e);
      e.preventDefault();
    });
    window.addEventListener('mouseup', (e) => {
      trackMouse(e);
      buttonsDown &= ~buttonBit(e);
    });
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    listenToTouch();
    listenToKeyButtons();
  }

  // ---- the control panel ----

  // The open dialog's command, written in from the program's panel when the page is built.
  const kLoadMapCommand = /* from platform/control_panel.h */ -1;

  page.panelButton = function (commandId, label, x, y, width, height) {
    const button = document.createElement('button');
    button.type = 'button';
    // "speedDown" may break as "speed-Down" where a finger-sized grid leaves it too little room.
    button.textContent = label.replace(/([a-z])([A-Z])/g, '$1\u00ad$2');
    button.dataset.command = String(commandId);
    button.style.left = x + 'px';
    button.style.top = y + 'px';
    button.style.width = width + 'px';
    button.style.height = height + 'px';
    button.tabIndex = -1;  // the keyboard stays with the game
    button.addEventListener('mousedown', (e) => e.preventDefault());
    button.addEventListener('click', () => {
      if (commandId === kLoadMapCommand) {
        pickMapFile();
      } else {
        commands.push(commandId);
      }
    });
    element('panel-buttons').appendChild(button);
  };

  page.showPanel = function () {
    element('panel').hidden = false;
  };

  // The line beside the picture, which screen readers read as the picture's description.
  page.describeScreen = function (text, counters) {
    if (element('state').textContent !== text) element('state').textContent = text;
    element('counters').textContent = counters;
  };

  page.nextCommand = function () {
    return commands.length > 0 ? commands.shift() : -1;
  };

  // The browser's file picker stands for the open dialog; the command runs once it is answered,
  // with the chosen file or, when cancelled, without one.
  function pickMapFile() {
    const input = element('map-file');
    input.value = '';
    input.click();
  }

  function listenToMapFile() {
    const input = element('map-file');
    input.addEventListener('change', () => {
      const file = input.files && input.files[0];
      if (!file) {
        commands.push(kLoadMapCommand);
        return;
      }
      file.arrayBuffer().then((buffer) => {
        mapName = fileName(file.name);
        openedMap = {name: mapName, bytes: new Uint8Array(buffer)};
        commands.push(kLoadMapCommand);
      }, (error) => {
        page.message('Could not read "' + file.name + '": ' + error);
        commands.push(kLoadMapCommand);
      });
    });
    input.addEventListener('cancel', () => commands.push(kLoadMapCommand));
  }

  page.takeOpenedMap = function () {
    const file = openedMap;
    openedMap = null;
    return file;
  };

  // The save dialog's answer: the name of the map last loaded.
  page.saveName = function () {
    return /\.zvl$/i.test(mapName) ? mapName : mapName + '.zvl';
  };

  // A name the module's file system takes as one file of its working folder, as like the user's
  // own as can be.
  function fileName(name) {
    const plain = String(name).replace(/[\/\0]/g, '_').slice(0, 60);  // at most 240 bytes in UTF-8
    return plain === '' || plain === '.' || plain === '..' ? 'file' : plain;
  }

  // The save dialog's place and the pictures': the browser's download.
  page.offerDownload = function (bytes, name) {
    const type = /\.png$/i.test(name) ? 'image/png' : 'text/plain';
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  };

  page.message = function (text) {
    const box = element('message');
    box.textContent = text;
    box.hidden = false;
  };

  page.query = function () {
    return window.location.search;
  };

  // ---- records to replay ----

  // A record from the file picker, a drop or beside the page, plain or gzip-compressed: unpacked
  // here (the module reads plain text), then handed to the module, which replays game `game` (0 its
  // first) paused at `piece` (0 from its start) and lists the games to choose from.
  function openRecord(name, bytes, game, piece) {
    const compressed = bytes.length >= 2 && bytes[0] === 0x1f && bytes[1] === 0x8b;
    const plain = compressed ? gunzip(bytes) : Promise.resolve(bytes);
    plain.then((text) => {
      openedRecord = {name: fileName(name), bytes: text, game, piece};
      if (runFrame) window.Module._zorvel_record_opened(game, piece);
    }, (error) => page.message('zorvel: ' + name + ': the compressed stream is damaged (' + error.message + ')'));
  }

  function gunzip(bytes) {
    if (typeof DecompressionStream !== 'function') {
      return Promise.reject(new Error('this browser cannot uncompress'));
    }
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(stream).arrayBuffer().then((buffer) => new Uint8Array(buffer));
  }

  page.takeRecord = function () {
    const file = openedRecord;
    openedRecord = null;
    if (file !== null) {
      element('record-games').replaceChildren();
      element('record-games-label').hidden = true;
    }
    return file;
  };

  // One game of the record opened, for the chooser; shown once the record has more than one.
  page.recordGame = function (game, firstPiece, lastPiece, chosen) {
    const select = element('record-games');
    const option = document.createElement('option');
    option.value = String(game);
    option.textContent = 'Game ' + game + ', pieces ' + firstPiece + ' to ' + lastPiece;
    option.selected = chosen;
    select.appendChild(option);
    element('record-games-label').hidden = select.options.length < 2;
  };

  page.fetchRecord = function (name, game, piece) {
    fetch(name)
      .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error(response.status))))
      .then((buffer) => openRecord(name, new Uint8Array(buffer), game, piece),
            () => page.message('zorvel: ' + name + ' could not be fetched from beside the page'));
  };

  function openRecordFile(file) {
    file.arrayBuffer().then((buffer) => openRecord(file.name, new Uint8Array(buffer), 0, 0),
                            (error) => page.message('Could not read "' + file.name + '": ' + error));
  }

  function listenToRecords() {
    const input = element('record-file');
    element('open-record').addEventListener('click', () => {
      input.value = '';
      input.click();
    });
    input.addEventListener('change', () => {
      if (input.files && input.files[0]) openRecordFile(input.files[0]);
    });
    element('record-games').addEventListener('change', (e) => {
      if (runFrame) window.Module._zorvel_replay_game(Number(e.target.value));
    });
    // A file dropped anywhere on the page is a record to replay.
    const carriesFiles = (e) => e.dataTransfer && [...e.dataTransfer.types].includes('Files');
    document.addEventListener('dragover', (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
      document.body.classList.add('dropping');
    });
    document.addEventListener('dragleave', (e) => {
      if (e.relatedTarget === null) document.body.classList.remove('dropping');
    });
    document.addEventListener('drop', (e) => {
      document.body.classList.remove('dropping');
      if (!carriesFiles(e)) return;
      e.preventDefault();
      const file = e.dataTransfer.files[0];
      if (file) openRecordFile(file);
    });
  }

  // ---- pictures of the screen ----

  // The picture at its own 640 x 480, whatever the canvas's size on the screen: its size in bytes,
  // the bytes kept for takeScreenPng; 0 when the browser gives none.
  page.encodeScreen = function () {
    const picture = document.createElement('canvas');
    picture.width = screenWidth;
    picture.height = screenHeight;
    const c = picture.getContext('2d', {alpha: false});
    c.imageSmoothingQuality = 'high';
    c.drawImage(canvas, 0, 0, screenWidth, screenHeight);
    const url = picture.toDataURL('image/png');
    const comma = url.indexOf(',');
    if (!url.startsWith('data:image/png') || comma < 0) return 0;
    const text = atob(url.slice(comma + 1));
    screenPng = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) screenPng[i] = text.charCodeAt(i);
    return screenPng.length;
  };

  page.takeScreenPng = function () {
    const bytes = screenPng;
    screenPng = null;
    return bytes;
  };

  // ---- the record ----

  page.recordLine = function (line) {
    const pre = element('record');
    pre.appendChild(document.createTextNode(line));
    ++recordLines;
    pre.dataset.lines = String(recordLines);
  };

  page.showRecord = function () {
    element('record-area').hidden = false;
  };

  // ---- the clock ----

  // One game frame per 1/60 s of the page's clock, whatever the display's refresh rate: a faster
  // display gets a frame on some refreshes only, a stall is made up by at most kMaxCatchUp frames
  // and the rest of it is dropped. Never more than 60 frames a second on average.
  function tick(now) {
    if (!runFrame) return;
    if (lastTime === null) {
      lastTime = now;
      owed = kFrameMs;
    } else {
      owed += now - lastTime;
      lastTime = now;
    }
    let run = 0;
    // Half a millisecond of slack keeps a 60 Hz display's jitter from skipping frames; the debt
    // is kept exactly, so the average stays at 60.
    while (owed >= kFrameMs - 0.5 && run < kMaxCatchUp) {
      owed -= kFrameMs;
      ++run;
      ++framesRun;
      if (runFrame() === 0) {
        runFrame = null;
        break;
      }
    }
    if (run > 0 && page.firstFrameMs === null) {
      page.firstFrameMs = performance.now();
      document.body.dataset.firstFrameMs = page.firstFrameMs.toFixed(1);
      if (afterFirstFrame) afterFirstFrame();
    }
    if (owed >= kFrameMs) owed = 0;  // too far behind: drop the rest of the stall
    document.body.dataset.frames = String(framesRun);
    if (runFrame) window.requestAnimationFrame(tick);
  }

  page.startFrames = function (frameFunction) {
    runFrame = frameFunction;
    window.requestAnimationFrame(tick);
    if (openedRecord) window.Module._zorvel_record_opened(openedRecord.game, openedRecord.piece);
  };

  page.resetPacing = function () {
    lastTime = null;
  };

  // The title's quit entry ends the program, as on the desktop; the page says so and offers to
  // start it again.
  page.stopped = function () {
    runFrame = null;
    document.body.dataset.stopped = '1';
    element('ended').hidden = false;
  };

  // ---- offline ----

  // The service worker keeps this version of the page for offline use. A new version is fetched
  // in the background and waits until the page offers it and the user takes it, so a game is
  // never cut off and the page never mixes the files of two versions.
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    let reloading = false;
    const offer = (worker) => {
      element('update').hidden = false;
      element('update-button').onclick = () => {
        reloading = true;
        worker.postMessage('take-over');
      };
    };
    const whenInstalled = (worker) => {
      if (!worker) return;
      const check = () => {
        if (worker.state === 'installed' && navigator.serviceWorker.controller) offer(worker);
      };
      worker.addEventListener('statechange', check);
      check();
    };
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (reloading) window.location.reload();
    });
    navigator.serviceWorker.register('sw.js').then((registration) => {
      whenInstalled(registration.waiting);
      whenInstalled(registration.installing);
      registration.addEventListener('updatefound', () => whenInstalled(registration.installing));
    }, (error) => console.warn('zorvel: no offline copy: ' + error));
  }

  // ---- start-up ----

  function preload(path, source) {
    return new Promise((resolve) => {
      const image = new Image();
      image.onload = () => {
        preloaded.set(path, image);
        resolve();
      };
      image.onerror = () => {
        preloaded.set(path, null);  // only its pictures are missing, as on the desktop
        resolve();
      };
      image.src = source;
    });
  }

  // `embedded` maps image paths to data addresses in the single-file page; otherwise the images
  // come from beside the page. The module is started once the images are decoded.
  page.start = function (moduleScript, embedded) {
    canvas = element('screen');
    listenToInput();
    listenToMapFile();
    listenToRecords();
    element('panel').addEventListener('focusout', (e) => {
      if (!inPanel(e.relatedTarget)) for (const c of panelControls()) c.tabIndex = -1;
    });
    applyTouchLayout();
    element('start-again').addEventListener('click', () => window.location.reload());
    // The single file opens from disk and keeps itself; the served page is kept by its worker,
    // which fetches its copy once the game runs, so as not to slow the first frame.
    if (!embedded) afterFirstFrame = keepForOffline;
    const sources = kImageFiles.map((path) => (embedded && embedded[path]) || path);
    Promise.all(kImageFiles.map((path, i) => preload(path, sources[i]))).then(() => {
      window.Module = {
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
      };
      if (typeof moduleScript === 'function') {
        moduleScript();
      } else {
        const script = document.createElement('script');
        script.src = moduleScript;
        document.body.appendChild(script);
      }
    });
  };

  page.framesRun = () => framesRun;
  return page;
})();
