/*
 * Redirects GL drawing into a texture and shows the result through a flipped sprite. Initialising
 * makes the texture, then the framebuffer around it, clears it and builds the sprite. begin()
 * swaps framebuffer, viewport, scissor and projection and remembers the old ones in the object;
 * end() puts them back, so the two must be paired. begin, draw and getImage go through
 * restoreIfContextChanged(), which compares the stored context generation with the current one and
 * rebuilds what a lost context took away. clear() works both on its own and between begin and end.
 */
#include "engine/2d/RenderTexture.h"

#include "engine/2d/Sprite.h"
#include "engine/base/EngineContext.h"
#include "engine/base/Log.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Image.h"

#include <cstring>
#include <vector>

namespace engine {

namespace {

float contentScale() { return EngineContext::getContentScale(); }

}  // namespace

RenderTexture* RenderTexture::create(int width, int height, PixelFormat format) {
  auto* rt = new RenderTexture();
  if (!rt->initWithWidthAndHeight(width, height, format)) {
    rt->release();
    return nullptr;
  }
  rt->autorelease();
  return rt;
}

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture() {
  // Ending first puts the previous framebuffer and viewport back, so the one about to be deleted
  // is no longer bound.
  if (m_bDrawing) end();
  releaseFramebuffer();
  if (m_pSprite) m_pSprite->release();
  if (m_pTexture) m_pTexture->release();
}

bool RenderTexture::pixelSizeFor(int width, int height, int& pixelsWide, int& pixelsHigh) {
  // Products are compared as doubles before the cast, so a huge size is refused instead of
  // overflowing int. Fractions are cut off: 101 points at scale 1.5 make 151 pixels, and 1 point
  // at 0.5 is refused as less than a pixel.
  const float scale = contentScale();
  const double pw = double(width) * scale;
  const double ph = double(height) * scale;
  const int maxSize = gl::getMaxTextureSize();
  if (width <= 0 || height <= 0 || maxSize <= 0 || pw > maxSize || ph > maxSize || pw < 1 || ph < 1) {
    log("RenderTexture: cannot make %dx%d points (%.0fx%.0f pixels, maximum %d)", width, height, pw, ph, maxSize);
    return false;
  }
  pixelsWide = static_cast<int>(pw);
  pixelsHigh = static_cast<int>(ph);
  return true;
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, PixelFormat format) {
  if (!Node::init()) return false;
  if (format != PixelFormat::RGBA8888) {
    log("RenderTexture: only RGBA8888 can be drawn into (asked for %s)", Texture::stringForFormat(format));
    return false;
  }
  int pw = 0, ph = 0;
  if (!pixelSizeFor(width, height, pw, ph)) return false;
  auto* texture = new Texture();
  if (!texture->initEmpty(format, pw, ph)) {
    texture->release();
    return false;
  }
  // What is drawn into it with the engine's blending is premultiplied.
  texture->setHasPremultipliedAlpha(true);
  if (m_pTexture) m_pTexture->release();
  m_pTexture = texture;
  m_nPixelsWide = texture->getPixelsWide();
  m_nPixelsHigh = texture->getPixelsHigh();
  m_sizeInPoints = Size(static_cast<float>(width), static_cast<float>(height));
  releaseFramebuffer();
  if (!makeFramebuffer()) return false;
  // begin() builds its projection from m_sizeInPoints and binds m_uFramebuffer, so both must be
  // set before this clear.
  clear(0, 0, 0, 0);

  // The sprite picks its blend function from the premultiplied flag while it is created, so the
  // flag is set on the texture first.
  Sprite* sprite = Sprite::createWithTexture(texture);
  if (!sprite) return false;
  // The framebuffer's first row is the picture's bottom row.
  sprite->setFlipY(true);
  sprite->setAnchorPoint(Vec2(0, 0));
  sprite->setPosition(0, 0);
  sprite->retain();
  if (m_pSprite) m_pSprite->release();
  m_pSprite = sprite;
  setContentSize(m_sizeInPoints);
  return true;
}

bool RenderTexture::makeFramebuffer() {
  GLint old = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  if (fbo == 0) {
    log("RenderTexture: glGenFramebuffers failed (no GL context?)");
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Restored before the status is looked at, so success and failure both leave the caller's
  // binding in place.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    log("RenderTexture: framebuffer incomplete (0x%x)", status);
    glDeleteFramebuffers(1, &fbo);
    return false;
  }
  m_uFramebuffer = fbo;
  m_uGeneration = gl::getContextGeneration();
  return true;
}

void RenderTexture::releaseFramebuffer() {
  // A framebuffer of a context that is gone went with it.
  if (m_uFramebuffer != 0 && m_uGeneration == gl::getContextGeneration()) glDeleteFramebuffers(1, &m_uFramebuffer);
  m_uFramebuffer = 0;
}

bool RenderTexture::restoreIfContextChanged() {
  if (m_pTexture == nullptr) return false;
  // A framebuffer name counts only in the context generation it was made in; after a re-creation
  // the same number could belong to another object.
  if (m_uFramebuffer != 0 && m_uGeneration == gl::getContextGeneration()) return true;
  if (m_bRestoring) return false;
  m_bRestoring = true;
  releaseFramebuffer();
  // The texture cache reloads every live texture after a re-creation; a texture it has not
  // reached yet is made again here (empty).
  bool ok = m_pTexture->hasCurrentName() || m_pTexture->reload();
  ok = ok && makeFramebuffer();
  if (ok) {
    // clear() runs begin(), which resets m_bContentLost, so the flag is raised after it; a handler
    // that begins drawing lowers it again.
    clear(0, 0, 0, 0);
    m_bContentLost = true;
    if (m_contentLostHandler) m_contentLostHandler(this);
  } else {
    log("RenderTexture: cannot make the framebuffer again after the GL context was re-created");
  }
  m_bRestoring = false;
  return ok;
}

// [SECTION] Drawing into the texture ---------------------------------------------------------------

void RenderTexture::begin() {
  if (m_bDrawing) {
    log("RenderTexture: begin while already drawing");
    return;
  }
  if (!restoreIfContextChanged()) return;
  m_bDrawing = true;
  m_bContentLost = false;
  // Kept per object, so another render texture can be begun inside this one as long as they end in
  // reverse order.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFramebuffer);
  glGetIntegerv(GL_VIEWPORT, m_oldViewport);
  m_bOldScissor = glIsEnabled(GL_SCISSOR_TEST);
  m_oldProjection = gl::getProjectionMatrix();
  glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
  glViewport(0, 0, m_nPixelsWide, m_nPixelsHigh);
  // A scissor box set for the screen would clip drawing and clearing in the texture.
  if (m_bOldScissor) glDisable(GL_SCISSOR_TEST);
  gl::setProjectionMatrix(Mat4::ortho(0.0f, m_sizeInPoints.width, 0.0f, m_sizeInPoints.height, -1024.0f, 1024.0f));
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
  begin();
  // begin() may have failed to restore the framebuffer; clearing then would wipe whatever target
  // is bound.
  if (!m_bDrawing) return;
  GLfloat old[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, old);
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(old[0], old[1], old[2], old[3]);
}

void RenderTexture::end() {
  if (!m_bDrawing) return;
  m_bDrawing = false;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_nOldFramebuffer));
  glViewport(m_oldViewport[0], m_oldViewport[1], m_oldViewport[2], m_oldViewport[3]);
  if (m_bOldScissor) glEnable(GL_SCISSOR_TEST);
  gl::setProjectionMatrix(m_oldProjection);
}

void RenderTexture::clear(float r, float g, float b, float a) {
  // Calling beginWithClear() and end() here would finish the caller's drawing, so only the clear
  // is done.
  if (m_bDrawing) {
    GLfloat old[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, old);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(old[0], old[1], old[2], old[3]);
    return;
  }
  beginWithClear(r, g, b, a);
  end();
}

// [SECTION] Reading back and showing -----------------------------------------------------------------

Image* RenderTexture::getImage(bool flipped) {
  if (!restoreIfContextChanged()) return nullptr;
  const size_t stride = size_t(m_nPixelsWide) * 4;
  std::vector<uint8_t> pixels(stride * size_t(m_nPixelsHigh));
  GLint old = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
  glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, m_nPixelsWide, m_nPixelsHigh, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
  if (flipped) {
    std::vector<uint8_t> row(stride);
    // Swaps rows from the outside in; of 5 rows, 0 and 4 then 1 and 3 change places and row 2
    // stays.
    for (int top = 0, bottom = m_nPixelsHigh - 1; top < bottom; ++top, --bottom) {
      uint8_t* a = pixels.data() + size_t(top) * stride;
      uint8_t* b = pixels.data() + size_t(bottom) * stride;
      std::memcpy(row.data(), a, stride);
      std::memcpy(a, b, stride);
      std::memcpy(b, row.data(), stride);
    }
  }
  Image* image = Image::create();
  if (!image->initWithRawData(pixels.data(), pixels.size(), m_nPixelsWide, m_nPixelsHigh, true, true)) {
    log("RenderTexture: cannot make an image of %dx%d pixels", m_nPixelsWide, m_nPixelsHigh);
    return nullptr;
  }
  return image;
}

void RenderTexture::draw(const AffineTransform& nodeToWorld) {
  // While drawing is on, the texture is the render target, and sampling it at the same time gives
  // undefined results in GL.
  if (m_pSprite == nullptr || m_bDrawing) return;
  restoreIfContextChanged();
  m_pSprite->visit(nodeToWorld);
}

}  // namespace engine
