// The page around the game: the browser's lock on the progress, its storage, the loading bar,
// the mouse and touches, fullscreen, and the hook the browser test reads the game's state by.
'use strict';
(function () {
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const noticeButton = document.getElementById('notice-button');
  const fullscreenButton = document.getElementById('fullscreen');
  const params = new URLSearchParams(location.search);
  const DATA = '/data';
  const LOCK = 'vellora-data';
  const MAX_SIDE = 2560; // a larger screen shows the picture scaled up
  let lastError = '';
  let running = false; // the game's frames run
  let ended = false; // the game ended, or could not start
  let failed = ''; // why the program stopped, when it did

  function say(text, button, action) {
    noticeText.textContent = text;
    notice.hidden = !text;
    noticeButton.hidden = !button;
    if (button) {
      noticeButton.textContent = button;
      noticeButton.onclick = action;
    }
  }

  // Whether the game can draw through WebGL here. Without it SDL's software canvas holds one
  // pixel a page pixel, whatever the screen's pixel ratio.
  function hasWebGL() {
    try {
      const gl = document.createElement('canvas').getContext('webgl');
      const lose = gl && gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return !!gl;
    } catch (e) {
      return false;
    }
  }

  // The game's picture in the screen's own pixels (as many as the canvas will hold), read once
  // as a phone's screen is. It is always played sideways: a portrait screen shows it
  // letterboxed until it is turned.
  function pictureSize() {
    const ratio = hasWebGL() ? window.devicePixelRatio || 1 : 1;
    let w = Math.round(window.innerWidth * ratio);
    let h = Math.round(window.innerHeight * ratio);
    if (h > w) [w, h] = [h, w];
    if (w > MAX_SIDE) {
      h = Math.round((h * MAX_SIDE) / w);
      w = MAX_SIDE;
    }
    return [Math.max(w, 320), Math.max(h, 180)];
  }

  function gameArguments() {
    const [w, h] = pictureSize();
    const args = ['--size', w + 'x' + h];
    const level = params.get('level');
    if (level !== null && /^[0-9]{1,2}$/.test(level)) args.push('--level', level);
    if (params.has('menu')) args.push('--menu');
    if (params.has('verbose')) args.push('--verbose');
    return args;
  }

  // --- Progress in the browser's storage ----------------------------------------------------
  let syncing = false;
  let syncAgain = false;
  function persist() {
    if (!running && !ended) return;
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn('Vellora: the progress could not be kept in the browser storage', err);
      if (syncAgain) {
        syncAgain = false;
        persist();
      }
    });
  }

  // The game asks the machine whether it is online; in a page the browser knows.
  function setEnvironment() {
    if (typeof ENV !== 'undefined') ENV.VELLORA_ONLINE = navigator.onLine ? '1' : '0';
  }

  function mountData() {
    const FS = Module.FS;
    FS.mkdir(DATA);
    FS.mount(FS.filesystems.IDBFS, {}, DATA);
    Module.addRunDependency('vellora-data');
    FS.syncfs(true, (err) => {
      if (err) console.warn('Vellora: the saved progress could not be read from the browser storage', err);
      Module.removeRunDependency('vellora-data');
    });
  }

  // A large file the game sees from the start but the page fetches only when the game first
  // reads it (the Chinese and Japanese font). The game reads files as it runs, so this one
  // fetch waits for its answer.
  function addLazyFile(path, url, size) {
    const FS = Module.FS;
    const slash = path.lastIndexOf('/');
    const node = FS.createFile(path.slice(0, slash), path.slice(slash + 1), {}, true, false);
    let bytes = null;
    function load() {
      if (bytes) return bytes;
      const xhr = new XMLHttpRequest();
      xhr.open('GET', url, false);
      xhr.overrideMimeType('text/plain; charset=x-user-defined');
      try {
        xhr.send(null);
      } catch (e) {
        throw new FS.ErrnoError(29); // EIO: the game goes on without the file
      }
      if (xhr.status !== 200) throw new FS.ErrnoError(29);
      const text = xhr.responseText;
      bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
      return bytes;
    }
    Object.defineProperties(node, {
      contents: { get: load, set: (v) => { bytes = v; }, configurable: true },
      usedBytes: { get: () => (bytes ? bytes.length : size), configurable: true },
    });
  }

  function addLazyFiles() {
    Module.addRunDependency('vellora-lazy');
    fetch('lazy.json')
      .then((r) => (r.ok ? r.json() : {}))
      .then((files) => {
        for (const [path, f] of Object.entries(files)) addLazyFile(path, f.url, f.size);
      })
      .catch((e) => console.warn('Vellora: no list of the files fetched later', e))
      .finally(() => Module.removeRunDependency('vellora-lazy'));
  }

  // --- Input ----------------------------------------------------------------------------------
  const MOUSE = -1;
  const DOWN = 0, MOVE = 1, UP = 2, CANCEL = 3;
  function toCanvas(clientX, clientY) {
    const r = canvas.getBoundingClientRect();
    return [((clientX - r.left) * canvas.width) / r.width, ((clientY - r.top) * canvas.height) / r.height];
  }
  function send(kind, id, clientX, clientY, force, maxForce) {
    if (!running) return;
    const [x, y] = toCanvas(clientX, clientY);
    Module._vellora_pointer(kind, id, x, y, force, maxForce);
  }

  let mouseDown = false;
  function listen() {
    canvas.addEventListener('mousedown', (e) => {
      if (e.button !== 0) return;
      mouseDown = true;
      canvas.focus();
      send(DOWN, MOUSE, e.clientX, e.clientY, 0, 0);
      e.preventDefault();
    });
    window.addEventListener('mousemove', (e) => {
      if (mouseDown) send(MOVE, MOUSE, e.clientX, e.clientY, 0, 0);
    });
    window.addEventListener('mouseup', (e) => {
      if (e.button !== 0 || !mouseDown) return;
      mouseDown = false;
      send(UP, MOUSE, e.clientX, e.clientY, 0, 0);
    });

    // Touches keep small numbers of their own; a screen that reports a force at the start of a
    // touch senses pressure (up to 1), on others time slows by holding.
    const touches = new Map(); // identifier -> {id, maxForce}
    let nextTouch = 1;
    function onTouch(e) {
      e.preventDefault();
      for (const t of e.changedTouches) {
        let known = touches.get(t.identifier);
        if (e.type === 'touchstart') {
          known = { id: nextTouch++, maxForce: t.force > 0 ? 1 : 0 };
          touches.set(t.identifier, known);
          send(DOWN, known.id, t.clientX, t.clientY, t.force || 0, known.maxForce);
        } else if (known) {
          if (e.type === 'touchmove') {
            send(MOVE, known.id, t.clientX, t.clientY, t.force || 0, known.maxForce);
            continue;
          }
          touches.delete(t.identifier);
          send(e.type === 'touchend' ? UP : CANCEL, known.id, t.clientX, t.clientY, 0, 0);
        }
      }
    }
    for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
      canvas.addEventListener(type, onTouch, { passive: false });

    // No context menu, page zoom or scrolling while playing.
    document.addEventListener('contextmenu', (e) => e.preventDefault());
    document.addEventListener('gesturestart', (e) => e.preventDefault());
    document.addEventListener('dblclick', (e) => e.preventDefault());
    window.addEventListener('wheel', (e) => e.preventDefault(), { passive: false });
    window.addEventListener('keydown', (e) => {
      if ([' ', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Backspace'].includes(e.key)) e.preventDefault();
    });

    document.addEventListener('visibilitychange', () => {
      if (running) Module._vellora_visibility(document.hidden ? 0 : 1);
      if (document.hidden) persist();
    });
    window.addEventListener('pagehide', persist);
  }

  // --- Fullscreen -----------------------------------------------------------------------------
  function setUpFullscreen() {
    const root = document.documentElement;
    const request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!request || !(document.fullscreenEnabled || document.webkitFullscreenEnabled)) return;
    fullscreenButton.hidden = false;
    fullscreenButton.addEventListener('click', () => {
      if (document.fullscreenElement || document.webkitFullscreenElement) {
        (document.exitFullscreen || document.webkitExitFullscreen).call(document);
        return;
      }
      Promise.resolve(request.call(root, { navigationUI: 'hide' }))
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
        .catch(() => {}); // a phone that cannot lock its turn still shows the game
      canvas.focus();
    });
  }

  // --- The game -------------------------------------------------------------------------------
  function start() {
    say('');
    loading.classList.remove('done');
    window.Module = {
      canvas,
      arguments: gameArguments(),
      preRun: [setEnvironment, mountData, addLazyFiles],
      print: (text) => console.log(text),
      printErr: (text) => {
        lastError = text;
        console.warn(text);
      },
      setStatus: (text) => {
        const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
        if (m) {
          const pct = Math.round((100 * Number(m[1])) / Number(m[2]));
          progress.style.width = pct + '%';
          loading.setAttribute('aria-valuenow', String(pct));
        }
      },
      onRuntimeInitialized: () => {
        progress.style.width = '100%';
      },
      postRun: [
        () => {
          if (ended) return;
          running = true;
          loading.classList.add('done');
          // Once the game is here: the offline copy then comes from the browser's own cache.
          if ('serviceWorker' in navigator && window.isSecureContext)
            navigator.serviceWorker.register('sw.js').catch((e) => console.warn('Vellora: no offline copy', e));
          canvas.focus();
        },
      ],
      onAbort: (what) => {
        failed = String(what || lastError || 'an unknown error');
        running = false;
        loading.classList.add('done');
        say('Vellora stopped: ' + failed + '.', 'Start again', () => location.reload());
      },
      velloraDataWritten: persist,
      velloraEnded: () => {
        ended = true;
        loading.classList.add('done');
        if (running) {
          running = false;
          persist();
          say('Vellora has closed. Your progress is kept.', 'Play again', () => location.reload());
        } else {
          say('Vellora could not start: ' + (lastError || 'an unknown error') + '.', 'Try again', () => location.reload());
        }
      },
    };
    window.vellora = {
      // The game's state, with the fields of the headless dump; null before the game runs.
      state: () => (!failed && (running || ended) ? JSON.parse(Module.UTF8ToString(Module._vellora_state())) : null),
      // Why the program stopped ("" while it runs or has not started).
      failed: () => failed,
      // The browser frames so far and the game's milliseconds of work in them (the benchmark).
      timing: () => (running ? JSON.parse(Module.UTF8ToString(Module._vellora_timing())) : null),
      // Plays an input script (the lines of a replay) from the next frame on: "" when taken,
      // else why not.
      play: (script) => {
        if (!running) return 'the game is not running';
        const bytes = Module.lengthBytesUTF8(script) + 1;
        const at = Module._malloc(bytes);
        Module.stringToUTF8(script, at, bytes);
        const error = Module.UTF8ToString(Module._vellora_play(at));
        Module._free(at);
        return error;
      },
    };
    const script = document.createElement('script');
    script.src = 'vellora.js';
    script.onerror = () => say('Vellora could not be loaded. Check the connection and try again.', 'Try again',
      () => location.reload());
    document.body.appendChild(script);
  }

  // One copy of the game holds the progress at a time: a second tab waits for the first to close.
  function startWhenFree() {
    if (!navigator.locks) {
      start(); // a browser without the lock API (or a page not served securely)
      return;
    }
    const holdForever = () => new Promise(() => {});
    navigator.locks.request(LOCK, { ifAvailable: true }, (lock) => {
      if (lock) {
        start();
        return holdForever();
      }
      loading.classList.add('done');
      say('Vellora is already open in another tab or window. It starts here as soon as that one is closed.');
      navigator.locks.request(LOCK, () => {
        start();
        return holdForever();
      });
      return undefined;
    });
  }

  listen();
  setUpFullscreen();
  startWhenFree();
})();
