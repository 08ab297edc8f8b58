/*
 * Sets up a GLES 2 context on an EGL pbuffer and maps design points to frame pixels for drawing,
 * clipping and reading back. setFrameSize drives the setup: it makes a context if there is none,
 * replaces the pbuffer, derives scale and viewport, and applies them. recreateContext repeats the
 * EGL part from the kept frame size and reuses the scale and viewport already worked out. The EGL
 * display is shared by all views, while the context and surface belong to one view. The projection
 * goes into the process-wide state cache, so each view has to apply its own before drawing.
 */
#include "engine/renderer/GLView.h"

#include "engine/base/Log.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Mat4.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cmath>
#include <algorithm>
#include <cstring>

namespace engine {

// [SECTION] EGL display ----------------------------------------------------------------------

namespace {

GLView* g_sharedView = nullptr;

// One display for the process; initialised once and kept (terminating it would take every
// view's context with it).
EGLDisplay sharedDisplay() {
  static EGLDisplay display = EGL_NO_DISPLAY;
  static bool tried = false;
  if (tried) return display;
  // Set before the attempt, so a failure is remembered too: later calls return EGL_NO_DISPLAY
  // without trying again.
  tried = true;
  EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (d == EGL_NO_DISPLAY) {
    log("GLView: no EGL surfaceless display (EGL error 0x%x)", eglGetError());
    return display;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(d, &major, &minor)) {
    log("GLView: eglInitialize failed (EGL error 0x%x)", eglGetError());
    return display;
  }
  // Stored only after eglInitialize succeeded, so callers need no check beyond EGL_NO_DISPLAY.
  display = d;
  return display;
}

}  // namespace

// [SECTION] Creation -------------------------------------------------------------------------

GLView* GLView::create(float width, float height) {
  auto* view = new GLView();
  if (!view->setFrameSize(width, height)) {
    // The view is not in the autorelease pool yet, so it is deleted directly.
    delete view;
    return nullptr;
  }
  view->autorelease();
  return view;
}

GLView* GLView::getInstance() {
  if (!g_sharedView) g_sharedView = new GLView();
  return g_sharedView;
}

void GLView::destroyInstance() {
  if (g_sharedView) {
    GLView* v = g_sharedView;
    // Cleared before the release: if another owner keeps the old view alive, getInstance still
    // makes a new one.
    g_sharedView = nullptr;
    v->release();
  }
}

GLView::~GLView() {
  // Keeps getInstance from returning a dead view when the shared one is released by some other
  // route than destroyInstance.
  if (g_sharedView == this) g_sharedView = nullptr;
  destroyContext();
}

// Makes the context but neither a surface nor a current context; createSurface must follow. On
// failure m_context is left as it was.
bool GLView::createContext() {
  EGLDisplay d = sharedDisplay();
  if (d == EGL_NO_DISPLAY) return false;
  m_display = d;
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    log("GLView: eglBindAPI failed (EGL error 0x%x)", eglGetError());
    return false;
  }
  // Chosen once and kept across destroyContext, so each later context and pbuffer of this view use
  // the same config, as EGL needs them to be compatible.
  if (!m_config) {
    const EGLint withStencil[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                  EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, 8, EGL_NONE};
    const EGLint plain[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with no match, hence the count test. If depth and stencil are
    // not available, a colour-only config is accepted.
    if (!eglChooseConfig(d, withStencil, &config, 1, &count) || count < 1) {
      if (!eglChooseConfig(d, plain, &config, 1, &count) || count < 1) {
        log("GLView: no RGBA8888 pbuffer config for GLES 2 (EGL error 0x%x)", eglGetError());
        return false;
      }
    }
    m_config = config;
  }
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext ctx = eglCreateContext(d, static_cast<EGLConfig>(m_config), EGL_NO_CONTEXT, contextAttribs);
  if (ctx == EGL_NO_CONTEXT) {
    log("GLView: eglCreateContext failed (EGL error 0x%x)", eglGetError());
    return false;
  }
  m_context = ctx;
  // Every GL name of earlier contexts is invalid from here on.
  gl::bumpContextGeneration();
  return true;
}

// A pbuffer cannot be resized, so each new frame size needs a new surface. Requires m_display,
// m_config and m_context to be set.
bool GLView::createSurface() {
  const EGLint attribs[] = {EGL_WIDTH, static_cast<EGLint>(m_frameSize.width), EGL_HEIGHT,
                            static_cast<EGLint>(m_frameSize.height), EGL_NONE};
  EGLSurface s = eglCreatePbufferSurface(m_display, static_cast<EGLConfig>(m_config), attribs);
  if (s == EGL_NO_SURFACE) {
    log("GLView: eglCreatePbufferSurface %dx%d failed (EGL error 0x%x)", static_cast<int>(m_frameSize.width),
        static_cast<int>(m_frameSize.height), eglGetError());
    return false;
  }
  // Must be stored before makeCurrent, which returns false while m_surface is null.
  m_surface = s;
  return makeCurrent();
}

bool GLView::setFrameSize(float width, float height) {
  // Written as negated comparisons so that NaN is refused too. The lower limit is 1 because the
  // size is floored below: 1280.7 becomes 1280, and 0.5 would become 0.
  if (!(width >= 1.0f) || !(height >= 1.0f) || width > 16384.0f || height > 16384.0f) {
    log("GLView: invalid frame size %gx%g", width, height);
    return false;
  }
  Size size(std::floor(width), std::floor(height));
  bool hadDesign = m_policy != ResolutionPolicy::UNKNOWN;
  m_frameSize = size;
  if (!m_context) {
    if (!createContext()) return false;
    // The record describes the previous context, if any. This makes no GL calls, so it can run
    // before the new context is current.
    invalidateStateCache();
  }
  if (m_surface) {
    // EGL puts off destroying a surface that is still current, so it is released first.
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(m_display, m_surface);
    m_surface = nullptr;
  }
  if (!createSurface()) return false;
  if (hadDesign) {
    updateDesignResolution();
  } else {
    // Without a design resolution one point equals one pixel, and the design size follows each
    // frame size.
    m_designSize = m_frameSize;
    m_fScaleX = m_fScaleY = 1.0f;
    m_viewPortRect = Rect(0, 0, m_frameSize.width, m_frameSize.height);
  }
  applyViewportAndProjection();
  return true;
}

bool GLView::makeCurrent() {
  if (!m_context || !m_surface) return false;
  if (eglGetCurrentContext() == m_context && eglGetCurrentSurface(EGL_DRAW) == m_surface) return true;
  if (!eglMakeCurrent(m_display, m_surface, m_surface, m_context)) {
    log("GLView: eglMakeCurrent failed (EGL error 0x%x)", eglGetError());
    return false;
  }
  return true;
}

// Can be called repeatedly, since the handles are cleared at the end. Display, config, frame size
// and design settings stay, which is what recreateContext builds on.
void GLView::destroyContext() {
  if (!m_display) return;
  // Releases the thread only from this view's own context; another view's context stays current.
  if (eglGetCurrentContext() == m_context) {
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (m_surface) eglDestroySurface(m_display, m_surface);
  if (m_context) eglDestroyContext(m_display, m_context);
  m_surface = nullptr;
  m_context = nullptr;
}

bool GLView::recreateContext() {
  destroyContext();
  // Tested after the old context was dropped, so the view has no context on this failure either.
  if (m_frameSize.width < 1.0f || m_frameSize.height < 1.0f) {
    log("GLView: cannot re-create a context without a frame size");
    return false;
  }
  if (!createContext() || !createSurface()) {
    // Removes a context left without a surface, so a failed attempt leaves neither.
    destroyContext();
    return false;
  }
  // The projection is usually unchanged here, so setProjectionMatrix would not advance its serial.
  // This call does, which makes programs upload their matrices again.
  invalidateStateCache();
  applyViewportAndProjection();
  return true;
}

void GLView::end() { destroyContext(); }

// [SECTION] Design resolution ------------------------------------------------------------------

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
  // NaN is refused as well. The call may come before the first setFrameSize, which then works out
  // scale and viewport from the policy stored here.
  if (!(width > 0.0f) || !(height > 0.0f) || policy == ResolutionPolicy::UNKNOWN) {
    log("GLView: invalid design resolution %gx%g", width, height);
    return;
  }
  m_designSize = Size(width, height);
  m_policy = policy;
  updateDesignResolution();
  applyViewportAndProjection();
}

const Size& GLView::getDesignResolutionSize() const { return m_designSize; }

// Derives scale and viewport from frame and design size. The cases below use a 1280x720 frame and
// a 960x640 design, where scaleX is 1.333 and scaleY 1.125.
void GLView::updateDesignResolution() {
  if (m_frameSize.width <= 0.0f || m_frameSize.height <= 0.0f || m_designSize.width <= 0.0f ||
      m_designSize.height <= 0.0f) {
    return;
  }
  m_fScaleX = m_frameSize.width / m_designSize.width;
  m_fScaleY = m_frameSize.height / m_designSize.height;
  switch (m_policy) {
    case ResolutionPolicy::NO_BORDER:
      // Takes 1.333: the viewport is 1280x853.3 at y -66.7, so top and bottom are cut off.
      m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY);
      break;
    case ResolutionPolicy::SHOW_ALL:
      // Takes 1.125: the viewport is 1080x720 at x 100, leaving a border on both sides.
      m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY);
      break;
    case ResolutionPolicy::FIXED_HEIGHT:
      m_fScaleX = m_fScaleY;
      // 1280 / 1.125 = 1137.8 becomes 1138, rounded up so the design area covers the frame. This
      // replaces the requested width; later resizes derive it again from the height.
      m_designSize.width = std::ceil(m_frameSize.width / m_fScaleX);
      break;
    case ResolutionPolicy::FIXED_WIDTH:
      m_fScaleY = m_fScaleX;
      m_designSize.height = std::ceil(m_frameSize.height / m_fScaleY);
      break;
    // EXACT_FIT ends here and keeps both scales, 1.333 and 1.125. UNKNOWN does not arrive, as both
    // callers rule it out.
    default:
      break;
  }
  float vw = m_designSize.width * m_fScaleX;
  float vh = m_designSize.height * m_fScaleY;
  m_viewPortRect = Rect((m_frameSize.width - vw) / 2.0f, (m_frameSize.height - vh) / 2.0f, vw, vh);
}

Size GLView::getVisibleSize() const {
  if (m_policy == ResolutionPolicy::NO_BORDER) {
    // With the NO_BORDER numbers above: 1280 / 1.333 = 960 by 720 / 1.333 = 540 points.
    return Size(m_frameSize.width / m_fScaleX, m_frameSize.height / m_fScaleY);
  }
  return m_designSize;
}

Vec2 GLView::getVisibleOrigin() const {
  if (m_policy == ResolutionPolicy::NO_BORDER) {
    Size v = getVisibleSize();
    // Half of what is cut off: (640 - 540) / 2 = 50, so the visible area starts at (0, 50).
    return Vec2((m_designSize.width - v.width) / 2.0f, (m_designSize.height - v.height) / 2.0f);
  }
  return Vec2::ZERO;
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
  glViewport(static_cast<GLint>(x * m_fScaleX + m_viewPortRect.origin.x),
             static_cast<GLint>(y * m_fScaleY + m_viewPortRect.origin.y), static_cast<GLsizei>(w * m_fScaleX),
             static_cast<GLsizei>(h * m_fScaleY));
}

// The casts drop fractions: with scale 1.125 and viewport x 100, x = 10 gives 111.25 and then 111.
// pushScissorInPoints rounds instead.
void GLView::setScissorInPoints(float x, float y, float w, float h) {
  glScissor(static_cast<GLint>(x * m_fScaleX + m_viewPortRect.origin.x),
            static_cast<GLint>(y * m_fScaleY + m_viewPortRect.origin.y), static_cast<GLsizei>(w * m_fScaleX),
            static_cast<GLsizei>(h * m_fScaleY));
}

bool GLView::isScissorEnabled() const { return m_context && glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE; }

// Inverts setScissorInPoints from whole pixels, so values may come back slightly changed: pixel
// 111 gives (111 - 100) / 1.125 = 9.78, not 10.
Rect GLView::getScissorRect() const {
  GLint box[4] = {0, 0, 0, 0};
  if (m_context) glGetIntegerv(GL_SCISSOR_BOX, box);
  float x = (box[0] - m_viewPortRect.origin.x) / m_fScaleX;
  float y = (box[1] - m_viewPortRect.origin.y) / m_fScaleY;
  return Rect(x, y, box[2] / m_fScaleX, box[3] / m_fScaleY);
}

void GLView::pushScissorInPoints(const Rect& rect) {
  ScissorState previous{false, {0, 0, 0, 0}};
  if (!m_context) {
    m_vecScissorStack.push_back(previous);  // keeps pushes and pops paired
    return;
  }
  previous.enabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  glGetIntegerv(GL_SCISSOR_BOX, previous.box);
  m_vecScissorStack.push_back(previous);
  // Edges are rounded rather than the width, so neighbouring rectangles share an edge. With scale
  // 1.125 and origin 100, points 10 to 20 become pixels 111 to 123, and a rectangle starting at 20
  // also starts at 123.
  long x0 = std::lround(rect.getMinX() * m_fScaleX + m_viewPortRect.origin.x);
  long y0 = std::lround(rect.getMinY() * m_fScaleY + m_viewPortRect.origin.y);
  long x1 = std::lround(rect.getMaxX() * m_fScaleX + m_viewPortRect.origin.x);
  long y1 = std::lround(rect.getMaxY() * m_fScaleY + m_viewPortRect.origin.y);
  // The old box counts only if the test was on; otherwise it clipped nothing and must not narrow
  // the new one.
  if (previous.enabled) {
    x0 = std::max<long>(x0, previous.box[0]);
    y0 = std::max<long>(y0, previous.box[1]);
    x1 = std::min<long>(x1, static_cast<long>(previous.box[0]) + previous.box[2]);
    y1 = std::min<long>(y1, static_cast<long>(previous.box[1]) + previous.box[3]);
  }
  glEnable(GL_SCISSOR_TEST);
  // Rectangles that do not overlap give a negative extent. glScissor rejects that, while 0 clips
  // everything.
  glScissor(static_cast<GLint>(x0), static_cast<GLint>(y0), static_cast<GLsizei>(std::max<long>(0, x1 - x0)),
            static_cast<GLsizei>(std::max<long>(0, y1 - y0)));
}

void GLView::popScissor() {
  if (m_vecScissorStack.empty()) return;
  ScissorState previous = m_vecScissorStack.back();
  m_vecScissorStack.pop_back();
  if (!m_context) return;
  // The box is put back even if the test was off, so getScissorRect reports the same as before the
  // push.
  glScissor(previous.box[0], previous.box[1], previous.box[2], previous.box[3]);
  if (previous.enabled)
    glEnable(GL_SCISSOR_TEST);
  else
    glDisable(GL_SCISSOR_TEST);
}

void GLView::applyViewportAndProjection() {
  // glViewport acts on whichever context is current. Without one, the shared projection stays
  // untouched too.
  if (!makeCurrent()) return;
  glViewport(static_cast<GLint>(m_viewPortRect.origin.x), static_cast<GLint>(m_viewPortRect.origin.y),
             static_cast<GLsizei>(m_viewPortRect.size.width), static_cast<GLsizei>(m_viewPortRect.size.height));
  const Size& d = getDesignResolutionSize();
  gl::setProjectionMatrix(Mat4::ortho(0.0f, d.width, 0.0f, d.height, -1024.0f, 1024.0f));
}

// [SECTION] Frames -----------------------------------------------------------------------------

void GLView::beginFrame() {
  if (!makeCurrent()) return;
  // Repeated each frame because another view may have replaced the shared projection, or
  // setViewPortInPoints the viewport.
  applyViewportAndProjection();
  glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
  // glClear ignores the viewport, so SHOW_ALL borders also get the clear colour; an enabled
  // scissor test does limit it.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLView::endFrame() { swapBuffers(); }

void GLView::swapBuffers() {
  if (!m_context || !m_surface) return;
  glFlush();
  eglSwapBuffers(m_display, m_surface);
}

bool GLView::readPixels(int x, int y, int w, int h, std::vector<uint8_t>& rgba) const {
  // Emptied before the checks, so a refused request does not leave old pixels behind.
  rgba.clear();
  if (!m_context || !m_surface || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > m_frameSize.width ||
      y + h > m_frameSize.height) {
    return false;
  }
  // The cast is possible because makeCurrent changes EGL's state for the thread, not the view's
  // members.
  if (!const_cast<GLView*>(this)->makeCurrent()) return false;
  rgba.resize(size_t(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return glGetError() == GL_NO_ERROR;
}

bool GLView::saveFrameToPng(const std::string& path) const {
  int w = static_cast<int>(m_frameSize.width);
  int h = static_cast<int>(m_frameSize.height);
  std::vector<uint8_t> pixels;
  if (!readPixels(0, 0, w, h, pixels)) {
    log("GLView: cannot read the frame for %s", path.c_str());
    return false;
  }
  // GL rows start at the bottom, PNG rows at the top. A screen is opaque: alpha is dropped.
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int row = 0; row < h; ++row) {
    // Flips the rows: with h = 720, output row 0 reads GL row 719. Source pixels take 4 bytes,
    // output pixels 3.
    const uint8_t* src = pixels.data() + size_t(h - 1 - row) * w * 4;
    uint8_t* dst = rgb.data() + size_t(row) * w * 3;
    for (int x = 0; x < w; ++x) {
      dst[x * 3 + 0] = src[x * 4 + 0];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  std::string error;
  if (!writePngFile(path, w, h, rgb.data(), false, &error)) {
    log("GLView: cannot write %s: %s", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace engine
