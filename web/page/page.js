// The page around the game's module: the canvas that is its main window, the keyboard and mouse,
// the control panel's buttons, the map file picker and download, the record, and the clock that
// runs one game frame every 1/60 s.
'use strict';

const ZorvelPage = (() => {
  const kFrameMs = 1000 / 60;
  const kMaxCatchUp = 4;  // frames run at most per display refresh after a stall
  const kImageFiles = ['png/wall.png', 'png/block.png', 'png/wall2.png', 'png/e.png'];
  const kFont = '16px "DejaVu Sans", "Bitstream Vera Sans", Verdana, sans-serif';
  const kFontAscent = 15;  // pixels from a text's top to its baseline at this size

  // KeyboardEvent.code to the PC keyboard scan codes (DirectInput numbering) the game reads.
  const kKeyCodes = {
    Escape: 1, Digit1: 2, Digit2: 3, Digit3: 4, Digit4: 5, Digit5: 6, Digit6: 7, Digit7: 8, Digit8: 9,
    Digit9: 10, Digit0: 11, Minus: 12, Equal: 13, Backspace: 14, Tab: 15, KeyQ: 16, KeyW: 17, KeyE: 18,
    KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24, KeyP: 25, BracketLeft: 26,
    BracketRight: 27, Enter: 28, ControlLeft: 29, KeyA: 30, KeyS: 31, KeyD: 32, KeyF: 33, KeyG: 34,
    KeyH: 35, KeyJ: 36, KeyK: 37, KeyL: 38, Semicolon: 39, Quote: 40, Backquote: 41, ShiftLeft: 42,
    Backslash: 43, KeyZ: 44, KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48, KeyN: 49, KeyM: 50, Comma: 51,
    Period: 52, Slash: 53, ShiftRight: 54, NumpadMultiply: 55, AltLeft: 56, Space: 57, CapsLock: 58,
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, NumLock: 69,
    ScrollLock: 70, Numpad7: 71, Numpad8: 72, Numpad9: 73, NumpadSubtract: 74, Numpad4: 75,
    Numpad5: 76, Numpad6: 77, NumpadAdd: 78, Numpad1: 79, Numpad2: 80, Numpad3: 81, Numpad0: 82,
    NumpadDecimal: 83, IntlBackslash: 86, F11: 87, F12: 88, NumpadEnter: 156, ControlRight: 157,
    NumpadDivide: 181, PrintScreen: 183, AltRight: 184, Pause: 197, Home: 199, ArrowUp: 200,
    PageUp: 201, ArrowLeft: 203, ArrowRight: 205, End: 207, ArrowDown: 208, PageDown: 209,
    Insert: 210, Delete: 211, MetaLeft: 219, MetaRight: 220, ContextMenu: 221,
  };
  // Keys whose browser action (scrolling, moving the focus) would fight the game.
  const kKeptFromBrowser = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space', 'Tab',
                                    'PageUp', 'PageDown', 'Home', 'End', 'Backspace']);

  let canvas = null;
  let ctx = null;
  let scale = 1;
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

  const commands = [];
  let openedMap = null;
  let mapName = 'editmap.zvl';

  let recordLines = 0;
  let runFrame = null;
  let lastTime = null;
  let owed = 0;
  let framesRun = 0;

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

  // Crisp at any size: the picture keeps its own layout and grows in whole steps that fit the
  // window, and the canvas holds as many pixels as the screen shows, so tiles keep hard edges and
  // texts are drawn sharp at the scaled size.
  function fitCanvas() {
    const area = element('screen-area');
    const room = Math.min((area.clientWidth || screenWidth) / screenWidth, (window.innerHeight - 16) / screenHeight);
    const step = Math.max(1, Math.floor(room));
    const dpr = window.devicePixelRatio || 1;
    scale = step * dpr;
    canvas.style.width = screenWidth * step + 'px';
    canvas.style.height = screenHeight * step + 'px';
    canvas.width = Math.round(screenWidth * scale);
    canvas.height = Math.round(screenHeight * scale);
    ctx = canvas.getContext('2d', {alpha: false});
    ctx.setTransform(scale, 0, 0, scale, 0, 0);
    ctx.imageSmoothingEnabled = false;
    ctx.font = kFont;
    ctx.textBaseline = 'alphabetic';
  }

  page.openCanvas = function (width, height) {
    canvas = element('screen');
    if (!canvas || !canvas.getContext || !(width > 0 && height > 0)) return false;
    screenWidth = width;
    screenHeight = height;
    element('screen-area').style.minWidth = width + 'px';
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

  function onKey(event, down) {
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
  }

  // ---- the control panel ----

  const kLoadMapCommand = 6;

  page.panelButton = function (commandId, label, x, y, width, height) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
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
        openedMap = new Uint8Array(buffer);
        mapName = file.name;
        commands.push(kLoadMapCommand);
      }, (error) => {
        page.message('Could not read "' + file.name + '": ' + error);
        commands.push(kLoadMapCommand);
      });
    });
    input.addEventListener('cancel', () => commands.push(kLoadMapCommand));
  }

  page.takeOpenedMap = function () {
    const bytes = openedMap;
    openedMap = null;
    return bytes;
  };

  // The save dialog's place: the browser's download, named after the map last loaded.
  page.offerDownload = function (bytes) {
    const name = /\.zvl$/i.test(mapName) ? mapName : mapName + '.zvl';
    const url = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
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
    }
    if (owed >= kFrameMs) owed = 0;  // too far behind: drop the rest of the stall
    document.body.dataset.frames = String(framesRun);
    if (runFrame) window.requestAnimationFrame(tick);
  }

  page.startFrames = function (frameFunction) {
    runFrame = frameFunction;
    window.requestAnimationFrame(tick);
  };

  page.resetPacing = function () {
    lastTime = null;
  };

  page.stopped = function () {
    runFrame = null;
    document.body.dataset.stopped = '1';
    page.message('zorvel has ended. Reload the page to play again.');
  };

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
