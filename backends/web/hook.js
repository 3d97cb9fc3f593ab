// The test hook of the test page (an emscripten JS library linked into it alone): the
// runner's script lines and state line on the page's own game (apps/web/ScriptGame.cpp),
// added to the page's probes on window.tumbleplink (glue.js).
mergeInto(LibraryManager.library, {
  tp_web_script_hook__deps: ['$tpCall', '$tpText'],
  tp_web_script_hook: function() {
    window.tumbleplink = Object.assign(window.tumbleplink || {}, {
      stateJson: function() { return tpText('tp_web_state'); },
      state: function() { return JSON.parse(window.tumbleplink.stateJson()); },
      run: function(line) {
        try {
          return tpText('tp_web_run', [String(line)]);
        } catch (err) {
          return 'the page could not run the line: ' + err;
        }
      },
      // Real time steps the game again (after run, only script lines do).
      resume: function() { tpCall('tp_web_clock'); },
      commands: function() { return JSON.parse(tpText('tp_web_commands')); },
    });
  },
});
