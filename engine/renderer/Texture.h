// Texture: a GL texture made from a picture file or from raw pixels.
//
// Sizes: pixelsWide x pixelsHigh is the allocated texture; the content size in pixels is the
// part that holds the picture (the same for pictures); the content size in points divides
// it by the director's content scale factor.
//
// Pictures with alpha come premultiplied (hasPremultipliedAlpha), and sprites choose their
// blend function from that.
//
// Every texture remembers where its pixels came from (the picture file, or a copy of the raw
// pixels), so that `reload()` can re-create it in place after the GL context was re-created.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/renderer/Font.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct ImageData;
class Image;

enum class PixelFormat {
  RGBA8888,
  RGB888,
  RGB565,
  A8,
  I8,
  AI88,
  RGBA4444,
  RGB5A1,
};

// The largest width or height of a picture file decoded to be shown: the decoded-picture budget
// (kDecodedPictureMaxSide), lowered to the GL maximum texture size when that is smaller. GL
// thread (asks the current context; without one, the budget alone).
int displayPictureMaxSide();

class Texture : public Ref {
 public:
  Texture();
  ~Texture() override;

  // Uploads w x h pixels of `format` (rows from the top). `dataLen` must cover them.
  // False (logged) for bad sizes or without a GL context.
  bool initWithData(const void* data, size_t dataLen, PixelFormat format, int pixelsWide, int pixelsHigh,
                    const Size& contentSizeInPixels, bool premultipliedAlpha = false);
  // The same with pixels it keeps (as the copy a reload uploads) instead of copying them.
  bool initWithData(std::vector<uint8_t>&& data, PixelFormat format, int pixelsWide, int pixelsHigh,
                    const Size& contentSizeInPixels, bool premultipliedAlpha = false);
  // Uploads a decoded picture; `sourcePath` (the full path it was read from) is what reload
  // reads again.
  bool initWithImageData(const ImageData& image, const std::string& sourcePath);
  bool initWithImage(Image* image);
  // An uninitialised texture of w x h pixels (a render target). Reload re-creates it empty.
  bool initEmpty(PixelFormat format, int pixelsWide, int pixelsHigh);
  // The text rendered with the system font (Font::renderText): white glyphs, premultiplied, so
  // a sprite's colour tints them. Size and box in pixels; the content size is the rendering's.
  // False (logged) when the font, the size or the texture cannot be had, or the rendering is
  // larger than the GL maximum texture size (callers make a new texture for each text). With
  // TextOverflow::Clip a text longer than that on an unbounded side shows as much as fits.
  bool initWithString(const std::string& text, const std::string& fontName, float fontSizeInPixels,
                      const Size& dimensionsInPixels, TextHAlignment hAlignment, TextVAlignment vAlignment,
                      TextOverflow overflow = TextOverflow::Fail);

  GLuint getName() const { return m_uName; }
  // True when the GL name belongs to the current context (false after a context re-creation
  // until reload).
  bool hasCurrentName() const;
  PixelFormat getPixelFormat() const { return m_ePixelFormat; }
  int getPixelsWide() const { return m_nPixelsWide; }
  int getPixelsHigh() const { return m_nPixelsHigh; }
  const Size& getContentSizeInPixels() const { return m_contentSizeInPixels; }
  // In points (pixels divided by the director's content scale factor).
  Size getContentSize() const;
  unsigned getBitsPerPixel() const { return bitsPerPixelForFormat(m_ePixelFormat); }
  static unsigned bitsPerPixelForFormat(PixelFormat format);
  static const char* stringForFormat(PixelFormat format);
  bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
  // For pixels that were premultiplied elsewhere (a render texture's picture).
  void setHasPremultipliedAlpha(bool premultiplied) { m_bHasPremultipliedAlpha = premultiplied; }
  // The texture coordinates of the content's far corner (1 unless the content is smaller).
  float getMaxS() const { return m_fMaxS; }
  float getMaxT() const { return m_fMaxT; }
  // The picture file the texture was made from ("" for raw pixels).
  const std::string& getSourcePath() const { return m_strSourcePath; }

  // Filtering and wrapping (remembered for reload). The defaults are linear and clamp.
  void setTexParameters(GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT);
  void setAntiAliasTexParameters();
  void setAliasTexParameters();

  // Creates the GL texture again from its source (after a context re-creation). False
  // (logged) when the source file can no longer be read.
  bool reload();

  // Pixel uploads (glTexImage2D) made by all textures so far: benchmarks and tests check that
  // steady frames make none.
  static uint64_t getUploadCount();

  // Every live texture, in no particular order (the cache reloads them all).
  static void forEachLiveTexture(const std::function<void(Texture*)>& fn);

 private:
  bool upload(const void* data, PixelFormat format, int w, int h);
  // initWithData without the copy of the pixels.
  bool uploadData(const void* data, size_t dataLen, PixelFormat format, int pixelsWide, int pixelsHigh,
                  const Size& contentSizeInPixels, bool premultipliedAlpha);
  void releaseName();

  GLuint m_uName = 0;
  unsigned m_uGeneration = 0;
  PixelFormat m_ePixelFormat = PixelFormat::RGBA8888;
  int m_nPixelsWide = 0;
  int m_nPixelsHigh = 0;
  Size m_contentSizeInPixels;
  float m_fMaxS = 0.0f;
  float m_fMaxT = 0.0f;
  bool m_bHasPremultipliedAlpha = false;
  GLint m_texParams[4] = {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
  std::string m_strSourcePath;
  // Raw pixels kept for reload when there is no source file.
  std::vector<uint8_t> m_vecReloadData;
  // Reload makes the texture again without pixels (render targets).
  bool m_bReloadEmpty = false;
};

}  // namespace engine
