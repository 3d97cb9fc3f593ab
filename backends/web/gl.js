// The page's own WebGL 2 bindings (an emscripten JS library): the GLES 3 calls the renderer
// (backends/web/WebRenderer.cpp) and the shared picture (WebShare.cpp) make, and nothing
// else, in place of emscripten's whole GL library (a sixth of the loader's script). The
// context is the canvas's one of index.html; a lost one is told to the game, and a restored
// one starts the names anew.
//
// Names: every object the game holds (texture, buffer, framebuffer, vertex array, shader,
// program, uniform location) is a number, its index in tpGL.o; 0 is none, as in GL, and a
// uniform that is not there is -1. What the renderer asks of these calls is all they do:
// glTexImage2D and glReadPixels take RGBA bytes, glGetIntegerv and the two glGet*iv read one
// number, glShaderSource the strings' lengths when given.
var tpGLLibrary = {
  $tpGL: {
    c: null,     // the WebGL 2 context
    o: [null],   // the objects, by name
    add: function(x) {
      if (!x) return 0;
      tpGL.o.push(x);
      return tpGL.o.length - 1;
    },
    // n names made by make(), written from p on.
    gen: function(n, p, make) {
      for (var i = 0; i < n; ++i) HEAP32[(p >> 2) + i] = tpGL.add(make.call(tpGL.c));
    },
    // n names read from p on, deleted by del() and forgotten.
    del: function(n, p, del) {
      for (var i = 0; i < n; ++i) {
        var id = HEAP32[(p >> 2) + i];
        if (tpGL.o[id]) del.call(tpGL.c, tpGL.o[id]);
        tpGL.o[id] = null;
      }
    },
    one: function(id, del) {
      if (tpGL.o[id]) del.call(tpGL.c, tpGL.o[id]);
      tpGL.o[id] = null;
    },
  },

  // The canvas's WebGL 2 context made current, with the lost and restored events sent to the
  // game (backends/web/WebApp.cpp); 0 when the browser has none. The attributes are those of
  // the context index.html made early, which this one is.
  tp_gl_start: function() {
    var c = Module['canvas'];
    try {
      tpGL.c = c.getContext('webgl2', {alpha: false, depth: false, stencil: false,
                                       antialias: false, premultipliedAlpha: false});
    } catch (e) {
      tpGL.c = null;
    }
    if (!tpGL.c) return 0;
    c.addEventListener('webglcontextlost', function(e) {
      e.preventDefault();  // else the browser never gives it back
      _tp_web_context_lost();
    });
    c.addEventListener('webglcontextrestored', function() {
      tpGL.o = [null];
      _tp_web_context_restored();
    });
    return 1;
  },

  glGetError: function() { return tpGL.c.getError(); },
  glGetIntegerv: function(pname, p) { HEAP32[p >> 2] = tpGL.c.getParameter(pname); },
  glEnable: function(cap) { tpGL.c.enable(cap); },
  glDisable: function(cap) { tpGL.c.disable(cap); },
  glBlendFuncSeparate: function(a, b, c, d) { tpGL.c.blendFuncSeparate(a, b, c, d); },
  glViewport: function(x, y, w, h) { tpGL.c.viewport(x, y, w, h); },
  glClearColor: function(r, g, b, a) { tpGL.c.clearColor(r, g, b, a); },
  glClear: function(mask) { tpGL.c.clear(mask); },
  glPixelStorei: function(pname, v) { tpGL.c.pixelStorei(pname, v); },
  glDrawArrays: function(mode, first, count) { tpGL.c.drawArrays(mode, first, count); },
  glReadPixels: function(x, y, w, h, format, type, p) {
    tpGL.c.readPixels(x, y, w, h, format, type, HEAPU8, p);
  },

  glCreateShader: function(kind) { return tpGL.add(tpGL.c.createShader(kind)); },
  glShaderSource: function(s, count, strings, lengths) {
    var text = '';
    for (var i = 0; i < count; ++i) {
      var n = lengths ? HEAP32[(lengths >> 2) + i] : -1;
      text += UTF8ToString(HEAP32[(strings >> 2) + i], n < 0 ? undefined : n);
    }
    tpGL.c.shaderSource(tpGL.o[s], text);
  },
  glCompileShader: function(s) { tpGL.c.compileShader(tpGL.o[s]); },
  glGetShaderiv: function(s, pname, p) {
    HEAP32[p >> 2] = tpGL.c.getShaderParameter(tpGL.o[s], pname);
  },
  glGetShaderInfoLog: function(s, size, length, p) {
    var n = size > 0 ? stringToUTF8(tpGL.c.getShaderInfoLog(tpGL.o[s]) || '', p, size) : 0;
    if (length) HEAP32[length >> 2] = n;
  },
  glDeleteShader: function(s) { tpGL.one(s, tpGL.c.deleteShader); },
  glCreateProgram: function() { return tpGL.add(tpGL.c.createProgram()); },
  glAttachShader: function(p, s) { tpGL.c.attachShader(tpGL.o[p], tpGL.o[s]); },
  glBindAttribLocation: function(p, i, name) {
    tpGL.c.bindAttribLocation(tpGL.o[p], i, UTF8ToString(name));
  },
  glLinkProgram: function(p) { tpGL.c.linkProgram(tpGL.o[p]); },
  glGetProgramiv: function(p, pname, out) {
    HEAP32[out >> 2] = tpGL.c.getProgramParameter(tpGL.o[p], pname);
  },
  glUseProgram: function(p) { tpGL.c.useProgram(tpGL.o[p]); },
  glDeleteProgram: function(p) { tpGL.one(p, tpGL.c.deleteProgram); },
  glGetUniformLocation: function(p, name) {
    return tpGL.add(tpGL.c.getUniformLocation(tpGL.o[p], UTF8ToString(name))) || -1;
  },
  glUniform1i: function(u, v) { tpGL.c.uniform1i(tpGL.o[u] || null, v); },
  glUniform2f: function(u, x, y) { tpGL.c.uniform2f(tpGL.o[u] || null, x, y); },

  glGenBuffers: function(n, p) { tpGL.gen(n, p, tpGL.c.createBuffer); },
  glDeleteBuffers: function(n, p) { tpGL.del(n, p, tpGL.c.deleteBuffer); },
  glBindBuffer: function(target, b) { tpGL.c.bindBuffer(target, tpGL.o[b]); },
  glBufferData: function(target, size, p, usage) {
    if (p) tpGL.c.bufferData(target, HEAPU8, usage, p, size);
    else tpGL.c.bufferData(target, size, usage);
  },
  glGenVertexArrays: function(n, p) { tpGL.gen(n, p, tpGL.c.createVertexArray); },
  glDeleteVertexArrays: function(n, p) { tpGL.del(n, p, tpGL.c.deleteVertexArray); },
  glBindVertexArray: function(v) { tpGL.c.bindVertexArray(tpGL.o[v]); },
  glEnableVertexAttribArray: function(i) { tpGL.c.enableVertexAttribArray(i); },
  glVertexAttribPointer: function(i, size, type, normalized, stride, offset) {
    tpGL.c.vertexAttribPointer(i, size, type, !!normalized, stride, offset);
  },

  glGenTextures: function(n, p) { tpGL.gen(n, p, tpGL.c.createTexture); },
  glDeleteTextures: function(n, p) { tpGL.del(n, p, tpGL.c.deleteTexture); },
  glBindTexture: function(target, t) { tpGL.c.bindTexture(target, tpGL.o[t]); },
  glTexParameteri: function(target, pname, v) { tpGL.c.texParameteri(target, pname, v); },
  glTexImage2D: function(target, level, internal, w, h, border, format, type, p) {
    if (p) tpGL.c.texImage2D(target, level, internal, w, h, border, format, type, HEAPU8, p);
    else tpGL.c.texImage2D(target, level, internal, w, h, border, format, type, null);
  },
  glGenFramebuffers: function(n, p) { tpGL.gen(n, p, tpGL.c.createFramebuffer); },
  glDeleteFramebuffers: function(n, p) { tpGL.del(n, p, tpGL.c.deleteFramebuffer); },
  glBindFramebuffer: function(target, f) { tpGL.c.bindFramebuffer(target, tpGL.o[f]); },
  glFramebufferTexture2D: function(target, attachment, textarget, t, level) {
    tpGL.c.framebufferTexture2D(target, attachment, textarget, tpGL.o[t], level);
  },
  glCheckFramebufferStatus: function(target) { return tpGL.c.checkFramebufferStatus(target); },
};
// Each call needs the context and its names.
for (var name in tpGLLibrary) {
  if (name !== '$tpGL') tpGLLibrary[name + '__deps'] = ['$tpGL'];
}
mergeInto(LibraryManager.library, tpGLLibrary);
