// The page around the game: the lock that lets one tab at a time keep the progress, the
// browser's storage, the fonts fetched later, the loading bar, the mouse and touches,
// fullscreen, and the hook the browser test reads the game's state by.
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
  const SETTINGS = DATA + '/settings.json';
  const STORED = '/tmp/vellora-stored-settings.json'; // where the game reads what the storage holds
  const LOCK = 'vellora-data';
  // The names of this build's files (they change with their content) and the files fetched
  // later, from index.html.
  const BUILD = JSON.parse(document.getElementById('build').textContent);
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
    // A games server named by the address (?server=https://games.example.org, or off), kept
    // by the game for later visits; none by default, and the game stays offline.
    const server = params.get('server');
    if (server !== null && server.length <= 500) args.push('--games-server', server);
    return args;
  }

  // --- Typed text -------------------------------------------------------------------------------
  // A field of the game (the player's name, a link code) takes its text from a text field of
  // the page: a phone's keyboard comes up for it, and a keyboard's keys stay with it, never
  // reaching the game's own key handling.
  let textField = null;
  function sendText(kind) {
    if (!textField) return;
    const value = textField.value;
    const bytes = Module.lengthBytesUTF8(value) + 1;
    const at = Module._malloc(bytes);
    Module.stringToUTF8(value, at, bytes);
    Module._vellora_text(kind, at);
    Module._free(at);
  }
  function textStart(text, maxChars) {
    textStop();
    const field = document.createElement('input');
    field.type = 'text';
    field.className = 'text-field';
    field.value = text;
    field.maxLength = maxChars * 2; // the game counts characters, the page UTF-16 units
    field.autocomplete = 'off';
    field.spellcheck = false;
    field.setAttribute('aria-label', 'Vellora: type, then Return');
    for (const type of ['keydown', 'keypress', 'keyup']) field.addEventListener(type, (e) => {
      e.stopPropagation();
      if (type !== 'keydown') return;
      if (e.key === 'Enter') sendText(1);
      else if (e.key === 'Escape') sendText(2);
    });
    field.addEventListener('input', () => sendText(0));
    document.body.appendChild(field);
    textField = field;
    field.focus();
    // The game opens its field a frame after the tap that asked for it, outside the tap
    // itself, where some phones show no keyboard: the next touch anywhere brings it up.
    document.addEventListener('touchend', focusText, true);
  }
  function focusText() {
    if (textField && document.activeElement !== textField) textField.focus();
  }
  function textStop() {
    if (!textField) return;
    const field = textField;
    textField = null;
    document.removeEventListener('touchend', focusText, true);
    field.remove();
    canvas.focus();
  }

  // --- Progress in the browser's storage ----------------------------------------------------
  // keeping: the progress was read from the storage and goes back to it. When the storage
  // cannot be had (site data blocked, IndexedDB failing) the game plays all the same, and the
  // page says once that the progress will not be kept. A storage that could not be read is
  // never written: that would put a fresh start over the player's progress.
  let keeping = true;
  let toldNotKept = false;
  function progressNotKept(why) {
    console.warn('Vellora: the progress will not be kept in this browser:', why);
    if (toldNotKept) return;
    toldNotKept = true;
    const note = document.createElement('div');
    note.className = 'storage-note';
    note.setAttribute('role', 'status');
    note.textContent = 'Vellora cannot keep anything in this browser\'s storage, so your progress will not be ' +
      'kept when the page closes.';
    document.body.appendChild(note);
    setTimeout(() => note.classList.add('done'), 10000);
  }

  // The settings file as the browser's storage holds it now (another tab may have written it
  // since this one read it), or null.
  function readStored(done) {
    const IDBFS = Module.FS.filesystems.IDBFS;
    IDBFS.getDB(DATA, (err, db) => {
      if (err) {
        done(null);
        return;
      }
      try {
        const get = db.transaction([IDBFS.DB_STORE_NAME], 'readonly').objectStore(IDBFS.DB_STORE_NAME).get(SETTINGS);
        get.onsuccess = () => done(get.result && get.result.contents ? get.result.contents : null);
        get.onerror = () => done(null);
      } catch (e) {
        done(null);
      }
    });
  }

  // Before a save: progress another tab saved meanwhile is kept (the larger "completed").
  function keepStoredProgress(bytes) {
    if (!bytes) return;
    const FS = Module.FS;
    try {
      FS.writeFile(STORED, bytes);
      Module._vellora_keep_stored_progress();
    } finally {
      try {
        FS.unlink(STORED);
      } catch (e) { /* not written */ }
    }
  }

  // unsaved: the game wrote its data folder since the last copy to the storage began. Only
  // then is the storage written: a page that leaves (or goes into the back/forward cache) with
  // nothing new holds no transaction open that would keep other tabs waiting.
  let unsaved = false;
  let syncing = false;
  let syncAgain = false;
  function dataWritten() {
    unsaved = true;
    persist();
  }
  function persist() {
    if (!unsaved || !keeping || (!running && !ended) || !lock.holds()) return;
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    unsaved = false;
    readStored((bytes) => {
      keepStoredProgress(bytes);
      Module.FS.syncfs(false, (err) => {
        syncing = false;
        if (err) {
          unsaved = true; // tried again with the next save
          progressNotKept(err);
        }
        if (syncAgain) {
          syncAgain = false;
          persist();
        }
      });
    });
  }

  // The game asks the machine whether it is online; in a page the browser knows.
  function setEnvironment() {
    if (typeof ENV !== 'undefined') ENV.VELLORA_ONLINE = navigator.onLine ? '1' : '0';
  }

  function mountData() {
    const FS = Module.FS;
    FS.mkdir(DATA);
    if (!keeping) return; // the folder stays in the page's memory
    try {
      FS.mount(FS.filesystems.IDBFS, {}, DATA);
    } catch (e) {
      keeping = false;
      progressNotKept(e);
      return;
    }
    Module.addRunDependency('vellora-data');
    FS.syncfs(true, (err) => {
      if (err) {
        keeping = false;
        progressNotKept(err);
      }
      Module.removeRunDependency('vellora-data');
    });
  }

  // Files the game sees from the start but the page fetches only when they are needed (the
  // Chinese and Japanese font, 4.6 MB), asynchronously: before the game starts when the stored
  // language draws with it, else when the game first opens it. A file opened before it has
  // arrived reads as an I/O error (the game goes on without it), and the fetch starts.
  const lazyFiles = new Map(); // path -> {fetch(): Promise}
  function addLazyFile(path, url, size) {
    const FS = Module.FS;
    const slash = path.lastIndexOf('/');
    const node = FS.createFile(path.slice(0, slash), path.slice(slash + 1), {}, true, false);
    let bytes = null;
    let fetching = null;
    const fetchBytes = () => {
      if (!fetching) {
        fetching = fetch(url)
          .then((r) => {
            if (!r.ok) throw new Error(`${url}: HTTP ${r.status}`);
            return r.arrayBuffer();
          })
          .then((buffer) => {
            bytes = new Uint8Array(buffer);
          })
          .catch((e) => {
            fetching = null; // tried again when next wanted
            console.warn('Vellora: could not fetch', url, e);
          });
      }
      return fetching;
    };
    Object.defineProperties(node, {
      contents: {
        get: () => {
          if (bytes) return bytes;
          fetchBytes();
          throw new FS.ErrnoError(29); // EIO
        },
        set: (v) => { bytes = v; },
        configurable: true,
      },
      usedBytes: { get: () => (bytes ? bytes.length : size), configurable: true },
    });
    lazyFiles.set(path, { fetch: fetchBytes });
  }

  function addLazyFiles() {
    for (const [path, f] of Object.entries(BUILD.lazy || {})) addLazyFile(path, f.url, f.size);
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
    // A page kept in the back/forward cache lets the lock go, so that a new tab can start; it
    // takes it back when it is shown again.
    window.addEventListener('pagehide', () => {
      persist();
      lock.release();
    });
    window.addEventListener('pageshow', (e) => {
      if (e.persisted && lockWanted) takeBack();
    });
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
      // main() waits for the fonts the stored language needs (begin()).
      noInitialRun: true,
      locateFile: (name) => (BUILD.files && BUILD.files[name]) || name,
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
      onRuntimeInitialized: begin,
      onAbort: (what) => {
        failed = String(what || lastError || 'an unknown error');
        running = false;
        loading.classList.add('done');
        say('Vellora stopped: ' + failed + '.', 'Start again', () => location.reload());
      },
      velloraDataWritten: dataWritten,
      velloraTextStart: textStart,
      velloraTextStop: textStop,
      velloraEnded: () => {
        ended = true;
        loading.classList.add('done');
        if (running) {
          running = false;
          persist();
          say('Vellora has closed.' + (keeping ? ' Your progress is kept.' : ''), 'Play again', () => location.reload());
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
    script.src = BUILD.files['vellora.js'];
    script.onerror = () => say('Vellora could not be loaded. Check the connection and try again.', 'Try again',
      () => location.reload());
    document.body.appendChild(script);
  }

  // The program is loaded and the progress read: the font the stored language draws with is
  // fetched first when it is one fetched later, then the game starts.
  function begin() {
    progress.style.width = '100%';
    const lazy = lazyFiles.get(Module.UTF8ToString(Module._vellora_font_to_fetch()));
    Promise.resolve(lazy && lazy.fetch()).then(() => {
      Module.callMain(gameArguments());
      if (ended) return;
      running = true;
      loading.classList.add('done');
      // Once the game is here: the offline copy then comes from the browser's own cache.
      if ('serviceWorker' in navigator && window.isSecureContext)
        navigator.serviceWorker.register('sw.js').catch((e) => console.warn('Vellora: no offline copy', e));
      canvas.focus();
    });
  }

  // --- One tab at a time ------------------------------------------------------------------------
  // One copy of the game keeps the progress at a time: a second tab waits for the first to
  // close. The browser's Web Locks where it has them (a secure page); elsewhere (a plain-HTTP
  // site) a lock of the page's own: the holder writes its name and the time into
  // localStorage every second and answers a newcomer's question on a BroadcastChannel, so a
  // holder that is hidden (whose timers the browser slows) still holds, and one that crashed
  // lets go after a few seconds.
  function webLocks() {
    let letGo = null;
    return {
      acquire(onWait) {
        return new Promise((resolve, reject) => {
          const hold = () => new Promise((release) => {
            letGo = release;
            resolve();
          });
          navigator.locks.request(LOCK, { ifAvailable: true }, (held) => {
            if (held) return hold();
            onWait();
            navigator.locks.request(LOCK, hold).catch(reject);
            return undefined;
          }).catch(reject);
        });
      },
      holds: () => true, // a Web Lock is never taken away
      release() {
        if (letGo) letGo();
        letGo = null;
      },
    };
  }

  function pageLock(onLost) {
    const KEY = 'vellora-lock';
    const BEAT = 1000; // ms between the holder's marks
    const STALE = 5000; // a mark older than this is a holder that is gone
    const ASK = 300; // ms a newcomer waits for a holder's answer
    const me = Date.now().toString(36) + Math.random().toString(36).slice(2);
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    let storage = null;
    try {
      storage = window.localStorage;
      storage.getItem(KEY);
    } catch (e) {
      storage = null; // site data blocked: the channel alone
    }
    let channel = null;
    try {
      channel = new BroadcastChannel(LOCK);
    } catch (e) {
      channel = null;
    }
    let holding = false;
    let answered = false;
    let beat = 0;
    let wake = null;
    const mark = () => {
      if (!storage) return null;
      try {
        return JSON.parse(storage.getItem(KEY) || 'null');
      } catch (e) {
        return null;
      }
    };
    const setMark = (value) => {
      try {
        if (value) storage.setItem(KEY, JSON.stringify(value));
        else storage.removeItem(KEY);
      } catch (e) { /* storage gone: the channel still answers */ }
    };
    const othersMark = () => {
      const m = mark();
      return m && m.id !== me && Date.now() - m.at < STALE ? m : null;
    };
    if (channel) {
      channel.onmessage = (e) => {
        const m = e.data || {};
        if (m.type === 'ask' && holding) channel.postMessage({ type: 'held', by: me });
        else if (m.type === 'held' && m.by !== me) answered = true;
        else if (m.type === 'released' && wake) wake();
      };
    }
    async function tryOnce() {
      answered = false;
      if (channel) channel.postMessage({ type: 'ask', by: me });
      await wait(ASK);
      if (answered || othersMark()) return false;
      if (storage) {
        setMark({ id: me, at: Date.now() });
        // Two newcomers at once: the last to write wins, the other sees it here.
        await wait(ASK);
        const m = mark();
        if (!m || m.id !== me) return false;
      }
      return !answered;
    }
    function holds() {
      if (!holding || !storage) return holding;
      const m = mark();
      return !!m && m.id === me;
    }
    return {
      async acquire(onWait) {
        let told = false;
        while (!(await tryOnce())) {
          if (!told) onWait();
          told = true;
          // Until the holder says it let go, or its mark grows old.
          await new Promise((r) => {
            wake = r;
            setTimeout(r, BEAT);
          });
          wake = null;
        }
        holding = true;
        clearInterval(beat);
        beat = setInterval(() => {
          if (!holds()) {
            // Taken over while this page could not answer (frozen, or its mark was too old).
            holding = false;
            clearInterval(beat);
            onLost();
            return;
          }
          setMark({ id: me, at: Date.now() });
        }, BEAT);
      },
      holds,
      release() {
        clearInterval(beat);
        if (!holding) return;
        holding = false;
        if (storage && mark() && mark().id === me) setMark(null);
        if (channel) channel.postMessage({ type: 'released', by: me });
      },
    };
  }

  const WAITING = 'Vellora is already open in another tab or window. It starts here as soon as that one is closed.';
  let lockWanted = false; // this page held the lock (and wants it back when shown again)
  const lock = navigator.locks && window.isSecureContext ? webLocks() : pageLock(lostLock);

  function startWhenFree() {
    lockWanted = true;
    let waited = false;
    lock.acquire(() => {
      waited = true;
      loading.classList.add('done');
      say(WAITING);
    }).then(
      () => start(),
      (e) => {
        // The browser refuses the lock when the site may keep no data (a SecurityError): the
        // game plays all the same, with nothing to keep.
        console.warn('Vellora: no lock on the progress', e);
        if (waited) say('');
        keeping = false;
        progressNotKept(e);
        start();
      },
    );
  }

  // This page's game stops until the lock is its own again, then starts afresh from what the
  // storage holds (the other tab may have played on).
  function waitAndReload() {
    running = false;
    if (Module.pauseMainLoop) Module.pauseMainLoop();
    say(WAITING);
    lock.acquire(() => {}).then(() => location.reload(), () => location.reload());
  }

  function lostLock() {
    if (!ended) waitAndReload();
  }

  // Shown again from the back/forward cache: the lock comes back, and if another tab saved
  // progress meanwhile the page starts again from it.
  function takeBack() {
    if (!keeping || ended || !window.Module || !Module.FS) {
      lock.acquire(() => {}).catch(() => {});
      return;
    }
    let waited = false;
    lock.acquire(() => {
      // Another tab started while this page was away: it waits for that one.
      waited = true;
      running = false;
      if (Module.pauseMainLoop) Module.pauseMainLoop();
      say(WAITING);
    }).then(() => {
      if (waited) {
        location.reload();
        return;
      }
      readStored((bytes) => {
        let own = null;
        try {
          own = Module.FS.readFile(SETTINGS);
        } catch (e) { /* nothing saved yet */ }
        const same = !bytes === !own && (!bytes || (bytes.length === own.length && bytes.every((b, i) => b === own[i])));
        if (!same) location.reload();
      });
    }, () => {});
  }

  listen();
  setUpFullscreen();
  startWhenFree();
})();
