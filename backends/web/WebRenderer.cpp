// WebGL 2 drawing of the DrawList; see WebRenderer.h.
#include "backends/web/WebRenderer.h"

#include <emscripten/console.h>

#include <string>

namespace tp {

// Each frame's walk of the draw list is a loop over its commands, far inside a frame even
// kept small (clang's minsize); the file is built for speed for the vector members and the
// cache's lookups it inlines (apps/web/CMakeLists.txt).
#pragma clang attribute push(__attribute__((minsize)), apply_to = function)

namespace {

// uScale is 2 / size, so pixels with the origin at the top left become clip space with y turned
// over. On a canvas 800 wide, x = 200 gives 200 * 2 / 800 - 1 = -0.5; y = 0 gives 1, the top edge.
constexpr const char* kVertex = R"(#version 300 es
in vec2 aPos;
in vec2 aUv;
in vec4 aColor;
uniform vec2 uScale;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos.x * uScale.x - 1.0, 1.0 - aPos.y * uScale.y, 0.0, 1.0);
}
)";

// The texel times the vertex colour: a sprite or text is tinted by it, and over the white texel it
// is the colour itself, so lines need no program of their own.
constexpr const char* kFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 outColor;
void main() {
  outColor = texture(uTexture, vUv) * vColor;
}
)";

// Asks nothing about the result, since the status query would wait for the compile; LogShader asks
// later, once the link is known to have failed.
GLuint Compile(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  return s;
}

// What went wrong with a shader that did not compile, if it did not.
void LogShader(GLuint s) {
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return;
  // Zeroed, so that it reads as an empty string if GL writes no log.
  char log[512] = {};
  glGetShaderInfoLog(s, sizeof log, nullptr, log);
  // (The console itself, not stderr, whose streams the page has no other use for.)
  emscripten_console_warn(("tumbleplink: shader: " + std::string(log)).c_str());
}

// Straight alpha over, as the desktop's SDL_BLENDMODE_BLEND.
void BlendOver() {
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 1 *
  // 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

WebRenderer::WebRenderer() = default;

WebRenderer::~WebRenderer() {
  // The caches go first, while the buffer and program still exist: a Release may have to Flush.
  sprites_.Clear();
  texts_.Clear();
  if (layerTexture_) glDeleteTextures(1, &layerTexture_);
  if (layerFbo_) glDeleteFramebuffers(1, &layerFbo_);
  if (white_) glDeleteTextures(1, &white_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
}

bool WebRenderer::Init() {
  Start();
  return Ready();
}

void WebRenderer::Start() {
  vs_ = Compile(GL_VERTEX_SHADER, kVertex);
  fs_ = Compile(GL_FRAGMENT_SHADER, kFragment);
  program_ = glCreateProgram();
  glAttachShader(program_, vs_);
  glAttachShader(program_, fs_);
  // Bindings count only at the link, so they come before it; the numbers are those of the
  // attribute pointers below.
  glBindAttribLocation(program_, 0, "aPos");
  glBindAttribLocation(program_, 1, "aUv");
  glBindAttribLocation(program_, 2, "aColor");
  glLinkProgram(program_);
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  // Bound before the pointers are set: the vertex array records the buffer bound at each
  // glVertexAttribPointer, and so Draw need only bind vao_.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  // The offsets follow Vertex's order of floats: x, y at 0, u, v at 8, the colour at 16, 32 bytes
  // in all. A change to the struct has to be made here too.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
  GLint maxSize = 4096;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  sprites_.maxTextureSize = maxSize;
  // Bitmaps' rows are packed; set once for every upload of this context.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  Bitmap white(1, 1);
  white.pixels = {255, 255, 255, 255};
  white_ = static_cast<GLuint>(Upload(white));
}

bool WebRenderer::Ready() {
  // The first question about the program waits for the GPU to have compiled and linked it.
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    LogShader(vs_);
    LogShader(fs_);
    emscripten_console_warn("tumbleplink: the shaders do not link");
  }
  // Attached shaders are only marked by this and go with the program. It stands before the
  // failure's return so that both outcomes let go of them.
  glDeleteShader(vs_);
  glDeleteShader(fs_);
  vs_ = fs_ = 0;
  if (!ok) return false;
  glUseProgram(program_);
  scaleLoc_ = glGetUniformLocation(program_, "uScale");
  // Sets the program in use, hence after glUseProgram. Textures are bound on unit 0, GL's default.
  glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
  return white_ != 0;
}

TextureHandle WebRenderer::Upload(const Bitmap& b) {
  // Quads waiting in the batch belong to the texture bound now: they are drawn before the
  // binding moves (a sprite or text met for the first time in the middle of a frame).
  Flush();
  GLuint t = 0;
  glGenTextures(1, &t);
  if (!t) return 0;
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, b.width, b.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               b.pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With 0 the next Use binds even the texture that was current before; otherwise it would return
  // early and draw with this one.
  current_ = 0;  // the binding moved
  return t;
}

void WebRenderer::Release(TextureHandle texture) {
  if (!texture) return;
  const auto t = static_cast<GLuint>(texture);
  // Waiting quads still sample this texture, so they are drawn before it goes. current_ is then
  // forgotten, as GL may give the same number to a new texture.
  if (current_ == t) Flush();
  glDeleteTextures(1, &t);
  if (current_ == t) current_ = 0;
}

// Needs the program in use, sizes above 0 and an empty batch: quads still waiting would be drawn
// at the new scale.
void WebRenderer::Target(int w, int h) {
  glUniform2f(scaleLoc_, 2.f / static_cast<float>(w), 2.f / static_cast<float>(h));
}

// Must come before the vertices that use the texture are pushed: a change of texture draws what
// waits, which keeps the list's order.
void WebRenderer::Use(GLuint texture) {
  if (texture == current_) return;
  Flush();
  current_ = texture;
  glBindTexture(GL_TEXTURE_2D, texture);
}

void WebRenderer::Flush() {
  if (batch_.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex)),
               batch_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
  batch_.clear();
}

// Two triangles, 0-1-2 and 0-2-3, share the diagonal from corner 0 to 2, so the corners must run
// round the quad.
void WebRenderer::Quad(const QuadCorner c[4], Color t) {
  static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (const int k : kOrder) batch_.push_back({c[k].x, c[k].y, c[k].u, c[k].v, t.r, t.g, t.b, t.a});
}

void WebRenderer::Draw(const DrawList& list, const Sprites& sprites, int canvasW, int canvasH) {
  ++frame_;
  glUseProgram(program_);
  glBindVertexArray(vao_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  if (canvasW <= 0 || canvasH <= 0) return;
  glViewport(0, 0, canvasW, canvasH);
  viewW_ = static_cast<float>(canvasW);
  viewH_ = static_cast<float>(canvasH);
  // Canvas pixels to one unit of the list: a list 400 wide on a canvas of 800 gives 2.
  const float sx = list.width > 0 ? viewW_ / static_cast<float>(list.width) : 1.f;
  const float sy = list.height > 0 ? viewH_ / static_cast<float>(list.height) : 1.f;
  // Nothing is assumed of the binding left since the last frame; the first Use binds afresh.
  current_ = 0;
  const size_t first = DrawLayer(list, sprites, canvasW, canvasH, sx, sy);
  // 0 means no layer was drawn; a layer covers the whole canvas and needs no clear.
  if (first == 0) {
    glClearColor(list.clear.r, list.clear.g, list.clear.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  Target(canvasW, canvasH);
  // Set again here because DrawLayer leaves blending off.
  BlendOver();
  for (size_t i = first; i < list.cmds.size(); ++i) DrawCmdAt(list.cmds[i], sprites, sx, sy);
  Flush();
  // After the Flush, when no waiting quad needs a sprite's texture.
  sprites_.Evict(frame_);
}

// Returns how many leading commands the layer has put on the canvas, so Draw goes on from there; 0
// leaves the whole list to Draw.
size_t WebRenderer::DrawLayer(const DrawList& list, const Sprites& sprites, int w, int h, float sx,
                              float sy) {
  const bool sizeFits = layerTexture_ && layerW_ == w && layerH_ == h;
  const LayerRules::Plan plan = layerRules_.Next(list, sizeFits);
  if (plan.count == 0) return 0;
  if (plan.build) {
    if (!sizeFits) {
      if (!layerTexture_) glGenTextures(1, &layerTexture_);
      if (!layerFbo_) glGenFramebuffers(1, &layerFbo_);
      glBindTexture(GL_TEXTURE_2D, layerTexture_);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      // The layer is copied pixel for pixel, so nothing needs smoothing. GL's default minifying
      // filter wants mipmaps, which this texture lacks.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerTexture_, 0);
      layerW_ = w;
      layerH_ = h;
      current_ = 0;
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // No canvas is 0 by 0 here, so the next build sets the storage up again.
        layerW_ = layerH_ = 0;
        return 0;
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
    glViewport(0, 0, w, h);
    glClearColor(list.clear.r, list.clear.g, list.clear.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    Target(w, h);
    BlendOver();
    for (size_t i = 0; i < plan.count; ++i) DrawSprite(list.cmds[i], sprites, sx, sy);
    // Before the framebuffer changes back, or the last quads would land on the canvas.
    Flush();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    layerRules_.Built(list, plan.count);
  }
  // The layer's rows run bottom up: its top is at v = 1.
  Target(w, h);
  // The copy replaces the canvas's pixels rather than blending with what was there.
  glDisable(GL_BLEND);
  Use(layerTexture_);
  const QuadCorner c[4] = {
      {0, 0, 0, 1}, {viewW_, 0, 1, 1}, {viewW_, viewH_, 1, 0}, {0, viewH_, 0, 0}};
  Quad(c, Color{1, 1, 1, 1});
  Flush();
  return plan.count;
}

bool WebRenderer::Refine(const Sprites& sprites, double seconds) {
  // The texts first: they take little time, and they are what is read.
  const int texts = texts_.Refine(seconds);
  // Texts alone leave the layer standing, as it is built from sprites only.
  if (sprites_.Refine(sprites, seconds) == 0) return texts > 0;
  layerRules_.Reset();  // it may hold a draft
  return true;
}

void WebRenderer::DrawCmdAt(const DrawCmd& c, const Sprites& sprites, float sx, float sy) {
  switch (c.kind) {
    case DrawCmd::Kind::Sprite:
      DrawSprite(c, sprites, sx, sy);
      break;
    case DrawCmd::Kind::Line:
      DrawLine(c, sx, sy);
      break;
    case DrawCmd::Kind::Text:
      DrawText(c, sx, sy);
      break;
  }
}

void WebRenderer::DrawSprite(const DrawCmd& c, const Sprites& sprites, float sx, float sy) {
  float w = 0, h = 0;
  if (!SpriteSize(c, sx, sy, viewW_, viewH_, w, h)) return;
  const SpriteDef* def = sprites.Get(c.sprite);
  if (!def || !def->paint) return;
  // Get may upload, which flushes the batch and moves the binding, so Use comes after it.
  const SpriteTexture* e = sprites_.Get(c.sprite, *def, w, h, frame_);
  SpriteQuad q;
  if (!e || !e->texture || !PlaceSprite(c, *e, w, h, sx, sy, q)) return;
  QuadCorner corners[4];
  QuadCorners(q, e->width, e->height, corners);
  Use(static_cast<GLuint>(e->texture));
  Quad(corners, c.color);
}

void WebRenderer::DrawText(const DrawCmd& c, float sx, float sy) {
  TextRequest r;
  if (!RequestText(c, sy, r)) return;
  const TextTexture* t = texts_.Get(c.text, r.cachePx, c.align, r.wrapRatio);
  if (!t || !t->texture) return;
  const SpriteQuad q = PlaceText(c, *t, r, sx, sy);
  QuadCorner corners[4];
  QuadCorners(q, t->width, t->height, corners);
  Use(static_cast<GLuint>(t->texture));
  Quad(corners, c.color);
}

// Lines sample the middle of the white texel and take their alpha from each vertex, so it can vary
// across a line. Lines in a row share one batch.
void WebRenderer::DrawLine(const DrawCmd& c, float sx, float sy) {
  LineVertex v[8];
  if (!LineQuads(c, sx, sy, v)) return;
  Use(white_);
  for (const int k : kLineIndices)
    batch_.push_back({v[k].x, v[k].y, 0.5f, 0.5f, c.color.r, c.color.g, c.color.b, v[k].alpha});
}

#pragma clang attribute pop

}  // namespace tp
