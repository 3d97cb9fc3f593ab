// The test hook of the test page (an emscripten JS library linked into it alone): the
// runner's script lines and state line on the page's own game, and the probes of its sounds,
// layout, controls and frame times (apps/web/ScriptGame.cpp), added to the page's probes of
// its loop on window.tumbleplink (glue.js).
mergeInto(LibraryManager.library, {
  tp_web_script_hook__deps: ['$tpCall', '$tpText'],
  tp_web_script_hook: function() {
    window.tumbleplink = Object.assign(window.tumbleplink || {}, {
      stateJson: function() { return tpText(_tp_web_state); },
      state: function() { return JSON.parse(window.tumbleplink.stateJson()); },
      run: function(line) {
        try {
          return tpText(_tp_web_run, [String(line)]);
        } catch (err) {
          return 'the page could not run the line: ' + err;
        }
      },
      // Real time steps the game again (after run, only script lines do).
      resume: function() { tpCall(_tp_web_clock); },
      commands: function() { return JSON.parse(tpText(_tp_web_commands)); },
      // The game's sounds the page holds, and how many of them are not made yet (the page
      // makes them between frames): {loaded, toMake}.
      sounds: function() { return JSON.parse(tpText(_tp_web_sounds)); },
      // How the game lies on the canvas, in canvas pixels (origin top left): {width, height,
      // dpr, safe, play}, each rect {x, y, w, h}.
      layout: function() { return JSON.parse(tpText(_tp_web_layout)); },
      // Every shown control: [{handler, rect, pressable}], rects in canvas pixels; pressable
      // when a press at its centre reaches it.
      controls: function() { return JSON.parse(tpText(_tp_web_controls)); },
      // Recent frames' CPU time in ms, the oldest first (the benchmark's figure).
      frameTimes: function() { return JSON.parse(tpText(_tp_web_frame_times)); },
    });
  },
});
