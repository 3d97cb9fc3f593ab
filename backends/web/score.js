// The page side of the score client (an emscripten JS library, see WebScoreClient.h): one
// fetch a request, its answer handed back as text. Nothing of a request or an answer goes
// into the document.
mergeInto(LibraryManager.library, {
  // Sends the request; answers through _tp_web_score_done(id, status, body, retryAfter),
  // always after the call has returned. A failed fetch or one over 15 s answers status 0.
  tp_web_score_send__deps: ['$tpCall'],
  tp_web_score_send: function(id, method, url, body, token) {
    var m = UTF8ToString(method), u = UTF8ToString(url), b = UTF8ToString(body);
    var t = UTF8ToString(token);
    var done = function(status, text, retryAfter) {
      tpCall(_tp_web_score_done, [id, status, text, retryAfter]);
    };
    var headers = {'Accept': 'application/json'};
    if (m === 'POST') headers['Content-Type'] = 'application/json';
    if (t) headers['X-Player-Token'] = t;
    var init = {method: m, headers: headers, credentials: 'omit', redirect: 'error'};
    if (m === 'POST') init.body = b;
    var controller = typeof AbortController === 'function' ? new AbortController() : null;
    if (controller) init.signal = controller.signal;
    var timer = setTimeout(function() { if (controller) controller.abort(); }, 15000);
    Promise.resolve().then(function() { return fetch(u, init); }).then(function(response) {
      return response.text().then(function(text) {
        clearTimeout(timer);
        // A megabyte is far past any answer of the server.
        if (text.length > 1048576) return done(0, '', '');
        done(response.status, text, response.headers.get('Retry-After') || '');
      });
    }).catch(function() {
      clearTimeout(timer);
      done(0, '', '');
    });
  },
});
