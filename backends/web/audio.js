// The page side of the browser's sound and haptics (an emscripten JS library): Web Audio
// buffers made from the game's samples, one-shots that overlap, the music as a looping
// buffer, and navigator.vibrate for the haptic pulses and the plain buzz.
// Browsers let a page sound only after the player has touched it: the context is made with
// the first clip handed over, after the first frame (making one takes a while, and the first
// picture should not wait for it), suspended, and resumed by the first press; until then nothing sounds, and the
// music the game asked for starts when the context runs. A browser without Web Audio, or one
// that refuses it, gives a silent game and one console line. Where navigator.vibrate is
// missing (desktop browsers, iOS) nothing is felt.
mergeInto(LibraryManager.library, {
  $tpAudio: {
    ctx: null,
    failed: false,
    buffers: {},  // clip id -> AudioBuffer
    music: null,  // {id, loop, volume}: what the game wants on the music voice
    musicNode: null,
    context: function() {
      if (tpAudio.ctx || tpAudio.failed) return tpAudio.ctx;
      try {
        var AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) throw new Error('no Web Audio');
        tpAudio.ctx = new AC();
      } catch (e) {
        tpAudio.failed = true;
        console.log('audio: ' + e.message + '; playing silent');
        return null;
      }
      var unlock = function() {
        var c = tpAudio.ctx;
        if (!c || c.state === 'running') return;
        c.resume().then(tpAudio.startMusic, function(e) {
          console.log('audio: the browser kept sound off (' + e + ')');
        });
      };
      // A press on the page, not a key: the game is played by touch, and the back key
      // should not be the moment the clips are handed over.
      ['pointerdown', 'touchend'].forEach(function(t) {
        document.addEventListener(t, unlock, true);
      });
      tpAudio.ctx.onstatechange = tpAudio.startMusic;
      return tpAudio.ctx;
    },
    running: function() {
      return tpAudio.ctx !== null && tpAudio.ctx.state === 'running';
    },
    startMusic: function() {
      var m = tpAudio.music;
      if (!m || tpAudio.musicNode || !tpAudio.running()) return;
      var b = tpAudio.buffers[m.id];
      if (!b) return;
      var c = tpAudio.ctx, src = c.createBufferSource(), gain = c.createGain();
      src.buffer = b;
      src.loop = m.loop;
      gain.gain.value = m.volume;
      src.connect(gain).connect(c.destination);
      src.onended = function() {
        if (tpAudio.musicNode === src) tpAudio.musicNode = null;
        if (!m.loop && tpAudio.music === m) tpAudio.music = null;
      };
      src.start();
      tpAudio.musicNode = src;
    },
    stopMusic: function() {
      var n = tpAudio.musicNode;
      tpAudio.musicNode = null;
      if (n) {
        try { n.stop(); } catch (e) {}
      }
    },
  },
  // 1 when the context exists and may sound now (the player has touched the page). It does
  // not make one: the first clip does.
  tp_audio_running__deps: ['$tpAudio'],
  tp_audio_running: function() {
    return tpAudio.running() ? 1 : 0;
  },
  // The clip's mono 16-bit samples made into a buffer; 1 when it was made.
  tp_audio_load__deps: ['$tpAudio'],
  tp_audio_load: function(id, samples, count, rate) {
    var c = tpAudio.context();
    if (!c || count <= 0) return 0;
    try {
      var b = c.createBuffer(1, count, rate);
      var d = b.getChannelData(0), s = HEAP16.subarray(samples >> 1, (samples >> 1) + count);
      for (var i = 0; i < count; ++i) d[i] = s[i] / 32768;
      tpAudio.buffers[id] = b;
      tpAudio.startMusic();
      return 1;
    } catch (e) {
      console.log('audio: a clip could not be made (' + e.message + ')');
      return 0;
    }
  },
  tp_audio_play__deps: ['$tpAudio'],
  tp_audio_play: function(id, volume) {
    var b = tpAudio.buffers[id];
    if (!b || !tpAudio.running()) return;
    var c = tpAudio.ctx, src = c.createBufferSource(), gain = c.createGain();
    src.buffer = b;
    gain.gain.value = volume;
    src.connect(gain).connect(c.destination);
    src.start();
  },
  tp_audio_music__deps: ['$tpAudio'],
  tp_audio_music: function(id, loop, volume) {
    tpAudio.stopMusic();
    tpAudio.music = {id: id, loop: !!loop, volume: volume};
    tpAudio.startMusic();
  },
  tp_audio_stop_music__deps: ['$tpAudio'],
  tp_audio_stop_music: function() {
    tpAudio.music = null;
    tpAudio.stopMusic();
  },
  // 1 while the music voice holds a clip (sounding, or waiting for the player's first touch).
  tp_audio_music_on__deps: ['$tpAudio'],
  tp_audio_music_on: function() {
    return tpAudio.music ? 1 : 0;
  },
  // One pattern of navigator.vibrate in milliseconds (on, off, on, ...); nothing without it.
  tp_vibrate: function(a, b, c) {
    try {
      // Before the player's first touch the browser refuses, with a console error.
      if (!navigator.vibrate) return;
      if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
      var p = [a];
      if (b > 0 && c > 0) p.push(b, c);
      navigator.vibrate(p);
    } catch (e) {}
  },
});
