// The page side of the game's text field (an emscripten JS library, see WebTextInput.h): one
// text input, made on first use, transparent and laid over the field the game draws. Its
// value is read by the game every frame; typing wakes the resting page.
mergeInto(LibraryManager.library, {
  $tpTextField: {input: null, enter: false},
  tp_web_text_start__deps: ['$tpTextField'],
  tp_web_text_start: function(text, maxChars) {
    var f = tpTextField;
    if (!f.input) {
      var input = document.createElement('input');
      input.type = 'text';
      input.id = 'tp-text-field';
      input.autocomplete = 'off';
      input.spellcheck = false;
      input.setAttribute('autocorrect', 'off');
      input.setAttribute('autocapitalize', 'words');
      input.setAttribute('enterkeyhint', 'done');
      input.setAttribute('aria-label', 'Your name');
      // Seen only through the game's drawing of it: no box, text or caret of its own. 16px
      // keeps a phone from zooming in on it.
      var st = input.style;
      st.position = 'fixed';
      st.margin = st.padding = st.border = '0';
      st.outline = 'none';
      st.background = 'transparent';
      st.color = 'transparent';
      st.caretColor = 'transparent';
      st.fontSize = '16px';
      st.opacity = '0';
      st.zIndex = '2';
      var wake = _tp_web_wake;
      input.addEventListener('input', function() { wake(); });
      input.addEventListener('keydown', function(e) {
        if (e.key === 'Enter') {
          e.preventDefault();
          f.enter = true;
          wake();
        }
      });
      document.body.appendChild(input);
      f.input = input;
    }
    f.enter = false;
    f.input.maxLength = maxChars;
    f.input.value = UTF8ToString(text);
    f.input.style.display = 'block';
    try {
      f.input.focus({preventScroll: true});
      var end = f.input.value.length;
      f.input.setSelectionRange(end, end);
    } catch (err) {}
  },
  tp_web_text_place__deps: ['$tpTextField'],
  tp_web_text_place: function(x, y, w, h) {
    var input = tpTextField.input;
    if (!input) return;
    var c = Module['canvas'];
    var r = c.getBoundingClientRect();
    var k = r.width / Math.max(1, c.width);
    input.style.left = (r.left + x * k) + 'px';
    input.style.top = (r.top + y * k) + 'px';
    input.style.width = (w * k) + 'px';
    input.style.height = (h * k) + 'px';
  },
  tp_web_text_stop__deps: ['$tpTextField'],
  tp_web_text_stop: function() {
    var input = tpTextField.input;
    if (!input) return;
    try { input.blur(); } catch (err) {}
    input.style.display = 'none';
    tpTextField.enter = false;
  },
  tp_web_text_value__deps: ['$tpTextField', '$tpCString'],
  tp_web_text_value: function() {
    var input = tpTextField.input;
    return tpCString(input ? String(input.value) : '');
  },
  tp_web_text_enter__deps: ['$tpTextField'],
  tp_web_text_enter: function() {
    var e = tpTextField.enter;
    tpTextField.enter = false;
    return e ? 1 : 0;
  },
});
