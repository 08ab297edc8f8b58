// RenderTexture: an offscreen drawing target, a framebuffer object with a texture.
//
// Sized in points; the texture has points x the content scale factor pixels. Between begin()
// and end() every draw goes into the texture instead of the screen, with a projection of the
// texture's size in points (origin bottom-left, like the screen), so a node visited there lands
// at its position inside the texture. clear() fills it with a colour.
//
// On screen the render texture draws its sprite: the texture's picture with its lower-left
// corner at the node's origin, over the node's content size. The picture is premultiplied (as
// the engine's sprites draw), and the sprite blends it that way.
//
// getImage() reads the pixels back; `flipped` turns them the right way up (rows from the top,
// as pictures are stored), else they come as GL holds them (rows from the bottom).
//
// Failure: create answers null (logged) for a side of 0 or less, a pixel size over the GL maximum
// texture size, no GL context, or a framebuffer the GL cannot complete.
// After the GL context is re-created the texture comes back empty (transparent): the next draw,
// begin or clear sees that, makes the framebuffer again, sets isContentLost() and calls the
// content-lost handler, where the owner draws its content again.
//
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/Node.h"
#include "engine/renderer/Mat4.h"
#include "engine/renderer/Texture.h"

#include <GLES2/gl2.h>

#include <functional>

namespace engine {

class Image;
class Sprite;

class RenderTexture : public Node {
 public:
  // Autoreleased; nullptr (logged) when it cannot be made. Only RGBA8888 is a drawing target.
  static RenderTexture* create(int width, int height, PixelFormat format = PixelFormat::RGBA8888);

  RenderTexture();
  ~RenderTexture() override;

  bool initWithWidthAndHeight(int width, int height, PixelFormat format);
  // The texture's pixel size for a render texture of width x height points; false (logged) when
  // there is none: a side of 0 or less, a pixel side below 1 or over the GL maximum texture size,
  // or no GL context.
  static bool pixelSizeFor(int width, int height, int& pixelsWide, int& pixelsHigh);

  // Draws go into the texture until end(). A begin while begun is refused (logged).
  void begin();
  // begin(), then the whole texture filled with the colour.
  void beginWithClear(float r, float g, float b, float a);
  void end();
  // Fills the whole texture with the colour (outside begin/end).
  void clear(float r, float g, float b, float a);
  bool isDrawing() const { return m_bDrawing; }

  Sprite* getSprite() const { return m_pSprite; }
  Texture* getTexture() const { return m_pTexture; }
  int getPixelsWide() const { return m_nPixelsWide; }
  int getPixelsHigh() const { return m_nPixelsHigh; }

  // The pixels as a new RGBA image (premultiplied), autoreleased; null (logged) on failure.
  Image* getImage(bool flipped = true);

  // Set after the GL context was re-created and the (now empty) texture was made again; cleared
  // by the next begin.
  bool isContentLost() const { return m_bContentLost; }
  // Called once the texture was made again after a context re-creation (draw content there).
  void setContentLostHandler(std::function<void(RenderTexture*)> handler) { m_contentLostHandler = std::move(handler); }

  void draw(const AffineTransform& nodeToWorld) override;

 private:
  bool makeFramebuffer();
  void releaseFramebuffer();
  // After a context re-creation: texture and framebuffer made again, handler called. False when
  // they cannot be made.
  bool restoreIfContextChanged();

  GLuint m_uFramebuffer = 0;
  unsigned m_uGeneration = 0;
  Texture* m_pTexture = nullptr;  // retained
  Sprite* m_pSprite = nullptr;    // retained
  int m_nPixelsWide = 0;
  int m_nPixelsHigh = 0;
  Size m_sizeInPoints;
  bool m_bDrawing = false;
  bool m_bContentLost = false;
  bool m_bRestoring = false;
  std::function<void(RenderTexture*)> m_contentLostHandler;

  // What begin() replaced.
  GLint m_nOldFramebuffer = 0;
  GLint m_oldViewport[4] = {0, 0, 0, 0};
  GLboolean m_bOldScissor = GL_FALSE;
  Mat4 m_oldProjection;
};

}  // namespace engine
