// The page side of the game's clipboard (an emscripten JS library, see WebClipboard.h): the
// asynchronous clipboard (navigator.clipboard.writeText), and where it refuses, has none or
// never answers within two seconds, the older copy command on a hidden text area. One way to
// the clipboard for the page: the share sheet's fallback copies its text through it too.
mergeInto(LibraryManager.library, {
  // A promise of whether the text is on the clipboard; it never rejects.
  $tpClipboardWrite: function(text) {
    // The older copy command: the text in a hidden, selected text area (a value, never
    // markup), then the focus given back to what held it.
    var command = function() {
      var area = null, had = document.activeElement, copied = false;
      try {
        area = document.createElement('textarea');
        area.value = text;
        area.setAttribute('readonly', '');
        area.style.position = 'fixed';
        area.style.top = '0';
        area.style.left = '0';
        area.style.opacity = '0';
        document.body.appendChild(area);
        area.select();
        copied = document.execCommand('copy') === true;
      } catch (e) {
        copied = false;
      }
      if (area) area.remove();
      try {
        if (had && had.focus) had.focus();
      } catch (e) {}
      return copied;
    };
    try {
      if (navigator.clipboard && navigator.clipboard.writeText) {
        // A clipboard that never answers (a permission prompt left open) counts as a refusal.
        var wait = new Promise(function(resolve) { setTimeout(function() { resolve(false); }, 2000); });
        var written = Promise.resolve(navigator.clipboard.writeText(text)).then(
            function() { return true; }, function() { return false; });
        return Promise.race([written, wait]).then(function(ok) { return ok || command(); });
      }
    } catch (e) {}
    return Promise.resolve().then(command);
  },
  // Copies the text; answers through _tp_web_copy_done(id, 1 or 0), always after the call
  // has returned.
  tp_web_copy__deps: ['$tpClipboardWrite', '$tpCall'],
  tp_web_copy: function(id, text) {
    tpClipboardWrite(UTF8ToString(text)).then(function(ok) {
      tpCall(_tp_web_copy_done, [id, ok ? 1 : 0]);
    });
  },
  // The page's own address, its origin and path without the query or the fragment (the
  // base of a replay link); null where it has no origin of its own (a file). A malloc'd copy.
  tp_web_address__deps: ['$tpCString'],
  tp_web_address: function() {
    var origin = window.location.origin;
    if (!origin || origin === 'null') return 0;
    return tpCString(origin + window.location.pathname);
  },
});
