// The page side of the browser backend (an emscripten JS library): canvas size, pointer
// events, the back key and the phone's back gesture, page hide and show, localStorage.
// html5.h of this emscripten has no pointer events, so they come through here. Everything
// reaches the game through the exported tp_web_* functions of backends/web/WebApp.cpp.
mergeInto(LibraryManager.library, {
  // A text as a malloc'd C string, which the game frees.
  $tpCString__deps: ['malloc'],
  $tpCString: function(v) {
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
  },
  // One of the game's exported functions (_tp_web_*) called with args, numbers and texts:
  // each text is a C string for the call's length only (a function that keeps one copies it).
  $tpCall__deps: ['$tpCString', 'free'],
  $tpCall: function(f, args) {
    var texts = [];
    var values = (args || []).map(function(v) {
      if (typeof v !== 'string') return v;
      texts.push(tpCString(v));
      return texts[texts.length - 1];
    });
    try {
      return f.apply(null, values);
    } finally {
      texts.forEach(function(p) { _free(p); });
    }
  },
  // A text the game's exported function hands back (a pointer it keeps).
  $tpText__deps: ['$tpCall'],
  $tpText: function(f, args) {
    return UTF8ToString(tpCall(f, args));
  },
  // The first frame is drawn: when, since the navigation (performance.now), and how many of
  // its sprites were drafts. The page's own first-frame work (index.html's Module.firstFrame)
  // runs once the task that drew it is over.
  tp_web_first_frame: function(drafts) {
    window.tumbleplinkFirstFrame = performance.now();
    window.tumbleplinkFirstDrafts = drafts;
    if (Module['firstFrame']) setTimeout(Module['firstFrame'], 0);
  },
  tp_storage_get__deps: ['$tpCString'],
  tp_storage_get: function(key, status) {
    try {
      var v = window.localStorage.getItem(UTF8ToString(key));
      HEAP32[status >> 2] = 0;
      if (v === null) return 0;
      return tpCString(v);
    } catch (e) {
      HEAP32[status >> 2] = 1;
      return 0;
    }
  },
  tp_storage_set: function(key, value) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
      return 1;
    } catch (e) {
      return 0;
    }
  },
  tp_storage_remove: function(key) {
    try {
      window.localStorage.removeItem(UTF8ToString(key));
      return 1;
    } catch (e) {
      return 0;
    }
  },
  // An address opened in a new tab, never in the game's own; 1 when the browser took it.
  tp_web_open_url: function(address) {
    try {
      // (With 'noopener' the browser hands back no window to tell whether it opened.)
      var w = window.open(UTF8ToString(address), '_blank');
      if (!w) return 0;
      w.opener = null;
      return 1;
    } catch (e) {
      return 0;
    }
  },
  // The text of config.json beside the page, which the page read before the game started
  // (index.html), or null when there was none.
  tp_web_config__deps: ['$tpCString'],
  tp_web_config: function() {
    try {
      var v = Module['tpConfigText'];
      if (typeof v !== 'string') return 0;
      return tpCString(v);
    } catch (e) {
      return 0;
    }
  },
  tp_console_log: function(line) {
    console.log(UTF8ToString(line));
  },
  // The query parameter's value, or null; a malloc'd copy.
  tp_web_query__deps: ['$tpCString'],
  tp_web_query: function(name) {
    var v = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    return v === null ? 0 : tpCString(v);
  },
  // Sizes the canvas's pixels to its CSS box times the device pixel ratio, and reads the
  // safe area's insets (the hidden #tp-safe element of index.html is padded by CSS's
  // env(safe-area-inset-*), or by the --tp-inset-* variables that stand in for them), in
  // canvas pixels: size gets width, height, top, right, bottom, left. Cheap when nothing
  // changed, so it runs every frame and catches rotation and zoom alike. A canvas of no CSS
  // size gives 0 x 0 (the game then rests).
  tp_web_fit: function(size) {
    var c = Module['canvas'];
    var dpr = window.devicePixelRatio;
    if (!(dpr > 0) || !isFinite(dpr)) dpr = 1;
    var cw = Math.round(c.clientWidth * dpr);
    var ch = Math.round(c.clientHeight * dpr);
    if (!(cw > 0 && ch > 0)) cw = ch = 0;
    if (cw > 0 && c.width !== cw) c.width = cw;
    if (ch > 0 && c.height !== ch) c.height = ch;
    var inset = [0, 0, 0, 0];
    var safe = document.getElementById('tp-safe');
    if (safe && cw > 0) {
      var st = window.getComputedStyle(safe);
      var sides = [st.paddingTop, st.paddingRight, st.paddingBottom, st.paddingLeft];
      for (var i = 0; i < 4; ++i) {
        var v = parseFloat(sides[i]);
        inset[i] = v > 0 && isFinite(v) ? Math.round(v * dpr) : 0;
      }
    }
    HEAP32[size >> 2] = cw;
    HEAP32[(size >> 2) + 1] = ch;
    for (var k = 0; k < 4; ++k) HEAP32[(size >> 2) + 2 + k] = inset[k];
    return dpr;
  },
  tp_web_no_game: function(why) {
    var p = document.createElement('p');
    p.className = 'nogame';
    p.textContent = UTF8ToString(why);
    document.body.textContent = '';
    document.body.appendChild(p);
    console.log(p.textContent);
  },
  tp_web_setup__deps: ['$tpCall', '$tpText'],
  tp_web_setup: function() {
    var c = Module['canvas'];
    var pointer = _tp_web_pointer;
    function send(kind, e) {
      var r = c.getBoundingClientRect();
      var x = (e.clientX - r.left) * c.width / Math.max(1, r.width);
      var y = (e.clientY - r.top) * c.height / Math.max(1, r.height);
      pointer(kind, e.pointerType === 'mouse' ? 1 : 2, e.pointerId, x, y);
    }
    c.addEventListener('pointerdown', function(e) {
      e.preventDefault();
      if (!e.isPrimary || (e.pointerType === 'mouse' && e.button !== 0)) return;
      try { c.setPointerCapture(e.pointerId); } catch (err) {}
      send(0, e);
    });
    c.addEventListener('pointermove', function(e) { if (e.isPrimary) send(1, e); });
    c.addEventListener('pointerup', function(e) { if (e.isPrimary) send(2, e); });
    c.addEventListener('pointercancel', function(e) { pointer(3, 0, 0, 0, 0); });
    window.addEventListener('blur', function() { pointer(3, 0, 0, 0, 0); });
    // No long-press menu, selection, scrolling or zoom; CSS touch-action does the rest.
    // (The game's text field, a text input, keeps its own selection and menu.)
    ['contextmenu', 'selectstart', 'dragstart', 'gesturestart'].forEach(function(t) {
      document.addEventListener(t, function(e) {
        if (!(e.target instanceof HTMLInputElement)) e.preventDefault();
      });
    });
    document.addEventListener('touchmove', function(e) { e.preventDefault(); }, {passive: false});

    // At rest the page asks for no frame: a resize, a rotation or a zoom wakes it to lay the
    // view out and draw it anew.
    var wake = _tp_web_wake;
    window.addEventListener('resize', function() { wake(); });
    window.addEventListener('orientationchange', function() { wake(); });
    if (window.ResizeObserver) new ResizeObserver(function() { wake(); }).observe(c);

    // The back key: Escape, and the phone's back gesture through a history entry the page
    // keeps (each back takes it, and it is laid again).
    var back = _tp_web_back;
    window.addEventListener('keydown', function(e) {
      if (e.key === 'Escape' || e.key === 'GoBack' || e.key === 'BrowserBack') {
        e.preventDefault();
        if (!e.repeat) back();
      }
    });
    try {
      history.replaceState({tumbleplink: 'base'}, '');
      history.pushState({tumbleplink: 'game'}, '');
    } catch (err) {}
    window.addEventListener('popstate', function() {
      back();
      try { history.pushState({tumbleplink: 'game'}, ''); } catch (err) {}
    });

    // The application pause hook: hidden or left pauses, shown again resumes.
    var pause = _tp_web_pause;
    var paused = false;
    function set(p) {
      if (p === paused) return;
      paused = p;
      pause(p ? 1 : 0);
    }
    document.addEventListener('visibilitychange', function() {
      set(document.visibilityState === 'hidden');
    });
    window.addEventListener('pagehide', function() { set(true); });
    window.addEventListener('pageshow', function() { set(document.visibilityState === 'hidden'); });

    // The page's probes of its loop, for tests and the benchmark (the test page adds its
    // script lines, its state line and its probes of the game to the same object,
    // apps/web/hook.js).
    window.tumbleplink = Object.assign(window.tumbleplink || {}, {
      // The lifecycle the page saw: pause hook calls (true, false) and back keys, in order.
      lifecycle: function() { return JSON.parse(tpText(_tp_web_lifecycle)); },
      frames: function() { return tpCall(_tp_web_frames); },
      // How many sprites of the first picture are still drafts, painted whole over the frames
      // after it (the page rests only once none is left).
      drafts: function() { return tpCall(_tp_web_drafts); },
      // True while the page rests (nothing moves, no frame asked for).
      resting: function() { return tpCall(_tp_web_resting) !== 0; },
    });
  },
});
