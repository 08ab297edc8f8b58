/*
 * Creates GL textures from raw pixels, decoded pictures or rendered text, and makes them again
 * after the GL context was replaced. The init methods check their input, leave the GL work to
 * upload(), and on success record size, format and alpha along with one reload source: a file
 * path, a pixel copy or the empty flag. reload() picks its route from that source. A GL name is
 * paired with the context generation it was made in, and the two are compared before the name is
 * deleted. Constructor and destructor keep a shared set of live textures, which
 * forEachLiveTexture() walks.
 */
#include "engine/renderer/Texture.h"

#include "engine/base/EngineContext.h"
#include "engine/base/Log.h"
#include "engine/renderer/Font.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Image.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace engine {

namespace {

// One row per PixelFormat. The rows must stay in the order of the enum, because info() uses the
// enum value as the index and does not look at the `format` field.
struct FormatInfo {
  PixelFormat format;
  GLenum glFormat;
  GLenum glType;
  unsigned bitsPerPixel;
  const char* name;
};

// Indexed by PixelFormat.
const FormatInfo kFormats[] = {
    {PixelFormat::RGBA8888, GL_RGBA, GL_UNSIGNED_BYTE, 32, "RGBA8888"},
    {PixelFormat::RGB888, GL_RGB, GL_UNSIGNED_BYTE, 24, "RGB888"},
    {PixelFormat::RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, "RGB565"},
    {PixelFormat::A8, GL_ALPHA, GL_UNSIGNED_BYTE, 8, "A8"},
    {PixelFormat::I8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, "I8"},
    {PixelFormat::AI88, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, "AI88"},
    {PixelFormat::RGBA4444, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, "RGBA4444"},
    {PixelFormat::RGB5A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, "RGB5A1"},
};

// A value outside the table falls back to row 0, RGBA8888, so callers get a valid row for any
// input.
const FormatInfo& info(PixelFormat f) {
  size_t i = static_cast<size_t>(f);
  return kFormats[i < std::size(kFormats) ? i : 0];
}

uint64_t g_uploads = 0;

// A function-local static is built on first use, so the set exists by the time the first texture
// registers itself, even one constructed during static initialisation.
std::unordered_set<Texture*>& liveTextures() {
  static std::unordered_set<Texture*> s;
  return s;
}

}  // namespace

Texture::Texture() { liveTextures().insert(this); }

Texture::~Texture() {
  liveTextures().erase(this);
  releaseName();
}

void Texture::forEachLiveTexture(const std::function<void(Texture*)>& fn) {
  // A copy: the callback may create or drop textures.
  std::vector<Texture*> all(liveTextures().begin(), liveTextures().end());
  for (Texture* t : all) {
    // An earlier callback may have destroyed a texture that is still in the copy, so each pointer
    // is looked up in the live set before it is used.
    if (liveTextures().count(t)) fn(t);
  }
}

unsigned Texture::bitsPerPixelForFormat(PixelFormat format) { return info(format).bitsPerPixel; }
const char* Texture::stringForFormat(PixelFormat format) { return info(format).name; }

// Example: 200 pixels at a content scale of 2 give 100 points.
Size Texture::getContentSize() const {
  float scale = EngineContext::getContentScale();
  return Size(m_contentSizeInPixels.width / scale, m_contentSizeInPixels.height / scale);
}

bool Texture::hasCurrentName() const { return m_uName != 0 && m_uGeneration == gl::getContextGeneration(); }

void Texture::releaseName() {
  // A name of a context that is gone may belong to another texture of the new context.
  if (m_uName != 0 && m_uGeneration == gl::getContextGeneration()) gl::deleteTexture(m_uName);
  m_uName = 0;
}

uint64_t Texture::getUploadCount() { return g_uploads; }

// Replaces the GL texture and leaves size, format and reload source to the caller. The old name is
// released first, so after a failure getName() is 0 while the other fields still describe the
// previous contents.
bool Texture::upload(const void* data, PixelFormat format, int w, int h) {
  releaseName();
  // Counted before anything can fail, so failed attempts and empty textures are included.
  ++g_uploads;
  const FormatInfo& f = info(format);
  // Rows are tightly packed. With GL's default alignment of 4, a 3-pixel RGB888 row of 9 bytes
  // would be read as 12 and each following row would shift.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) {
    log("Texture: glGenTextures failed (no GL context?)");
    return false;
  }
  m_uName = name;
  m_uGeneration = gl::getContextGeneration();
  gl::bindTexture2D(name);
  // Must be set for every new name: GL's default minifying filter expects mipmaps, and only level
  // 0 is uploaded here. The array order is min filter, mag filter, wrap S, wrap T.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_texParams[0]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_texParams[1]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, m_texParams[2]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, m_texParams[3]);
  // Drains errors left by earlier GL calls, so that the check below reports on this glTexImage2D
  // alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  // The format is passed twice because GLES2 requires the internal format to equal the pixel
  // format. Null data allocates the storage with undefined contents.
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.glFormat), w, h, 0, f.glFormat, f.glType, data);
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    log("Texture: glTexImage2D %dx%d %s failed (GL error 0x%x)", w, h, f.name, err);
    releaseName();
    return false;
  }
  return true;
}

bool Texture::initWithData(const void* data, size_t dataLen, PixelFormat format, int pixelsWide, int pixelsHigh,
                           const Size& contentSizeInPixels, bool premultipliedAlpha) {
  if (!uploadData(data, dataLen, format, pixelsWide, pixelsHigh, contentSizeInPixels, premultipliedAlpha)) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Keeps just the bytes the texture needs, whatever dataLen says. Example: 3x2 RGB565 is 3 * 2 *
  // 16 / 8 = 12 bytes. This comes after uploadData(), so a failure leaves the previous reload copy
  // alone.
  m_vecReloadData.assign(bytes, bytes + size_t(pixelsWide) * size_t(pixelsHigh) * bitsPerPixelForFormat(format) / 8);
  return true;
}

bool Texture::initWithData(std::vector<uint8_t>&& data, PixelFormat format, int pixelsWide, int pixelsHigh,
                           const Size& contentSizeInPixels, bool premultipliedAlpha) {
  if (!uploadData(data.data(), data.size(), format, pixelsWide, pixelsHigh, contentSizeInPixels, premultipliedAlpha)) {
    return false;
  }
  // uploadData() has checked that there are enough bytes, so this can trim the vector but not grow
  // it. On failure the caller's vector has not been moved from.
  data.resize(size_t(pixelsWide) * size_t(pixelsHigh) * bitsPerPixelForFormat(format) / 8);
  m_vecReloadData = std::move(data);
  return true;
}

bool Texture::uploadData(const void* data, size_t dataLen, PixelFormat format, int pixelsWide, int pixelsHigh,
                         const Size& contentSizeInPixels, bool premultipliedAlpha) {
  // Negative sizes are clamped before the cast, since size_t would turn them into huge numbers;
  // the test below then rejects them.
  size_t needed = size_t(std::max(pixelsWide, 0)) * size_t(std::max(pixelsHigh, 0)) * bitsPerPixelForFormat(format) / 8;
  if (pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > kMaxImageDimension || pixelsHigh > kMaxImageDimension ||
      data == nullptr || dataLen < needed) {
    log("Texture: bad texture data %dx%d (%zu bytes)", pixelsWide, pixelsHigh, dataLen);
    return false;
  }
  if (!upload(data, format, pixelsWide, pixelsHigh)) return false;
  m_ePixelFormat = format;
  m_nPixelsWide = pixelsWide;
  m_nPixelsHigh = pixelsHigh;
  m_contentSizeInPixels = contentSizeInPixels;
  // Example: a 100-pixel-wide picture in a 128-pixel-wide texture gives 100 / 128 = 0.78125.
  m_fMaxS = contentSizeInPixels.width / static_cast<float>(pixelsWide);
  m_fMaxT = contentSizeInPixels.height / static_cast<float>(pixelsHigh);
  m_bHasPremultipliedAlpha = premultipliedAlpha;
  // Forgets an earlier source file, or reload() would bring back the old picture. The callers set
  // the new source after this returns.
  m_strSourcePath.clear();
  m_bReloadEmpty = false;
  return true;
}

bool Texture::initEmpty(PixelFormat format, int pixelsWide, int pixelsHigh) {
  // A maximum of 0 or less is taken as having no context, and the call is refused before any GL
  // work. The limit here is the GL maximum, where uploadData() uses kMaxImageDimension.
  int maxSize = gl::getMaxTextureSize();
  if (pixelsWide <= 0 || pixelsHigh <= 0 || maxSize <= 0 || pixelsWide > maxSize || pixelsHigh > maxSize) {
    log("Texture: bad empty texture %dx%d (maximum %d)", pixelsWide, pixelsHigh, maxSize);
    return false;
  }
  if (!upload(nullptr, format, pixelsWide, pixelsHigh)) return false;
  m_ePixelFormat = format;
  m_nPixelsWide = pixelsWide;
  m_nPixelsHigh = pixelsHigh;
  m_contentSizeInPixels = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
  m_fMaxS = 1.0f;
  m_fMaxT = 1.0f;
  // Whoever draws premultiplied pixels into the texture has to say so through
  // setHasPremultipliedAlpha().
  m_bHasPremultipliedAlpha = false;
  m_strSourcePath.clear();
  m_vecReloadData.clear();
  m_vecReloadData.shrink_to_fit();
  m_bReloadEmpty = true;
  return true;
}

bool Texture::initWithString(const std::string& text, const std::string& fontName, float fontSizeInPixels,
                             const Size& dimensionsInPixels, TextHAlignment hAlignment, TextVAlignment vAlignment,
                             TextOverflow overflow) {
  int maxSize = gl::getMaxTextureSize();
  if (maxSize <= 0) {
    log("Texture: no GL context for a text texture");
    return false;
  }
  // Luminance-alpha with both bytes the coverage: premultiplied white.
  TextBitmap bitmap;
  std::string error;
  // The 2 matches the two bytes per pixel of AI88, the format uploaded below.
  if (!Font::renderText(text, fontName, fontSizeInPixels, dimensionsInPixels, hAlignment, vAlignment, 2, maxSize,
                        bitmap, &error, overflow)) {
    log("Texture: cannot render text (%s)", error.c_str());
    return false;
  }
  if (!upload(bitmap.pixels.data(), PixelFormat::AI88, bitmap.width, bitmap.height)) return false;
  m_ePixelFormat = PixelFormat::AI88;
  m_nPixelsWide = bitmap.width;
  m_nPixelsHigh = bitmap.height;
  m_contentSizeInPixels = Size(static_cast<float>(bitmap.width), static_cast<float>(bitmap.height));
  m_fMaxS = 1.0f;
  m_fMaxT = 1.0f;
  m_bHasPremultipliedAlpha = true;
  m_strSourcePath.clear();
  m_bReloadEmpty = false;
  // The rendering is what a reload uploads again.
  m_vecReloadData = std::move(bitmap.pixels);
  return true;
}

bool Texture::initWithImageData(const ImageData& image, const std::string& sourcePath) {
  PixelFormat format = image.hasAlpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
  // Copies the pixels as for raw data; the copy is dropped again below when there is a file to
  // read from.
  if (!initWithData(image.pixels.data(), image.pixels.size(), format, image.width, image.height,
                    Size(static_cast<float>(image.width), static_cast<float>(image.height)),
                    image.premultipliedAlpha)) {
    return false;
  }
  if (!sourcePath.empty()) {
    // The file is read again on reload; no copy of its pixels is kept.
    m_strSourcePath = sourcePath;
    m_bReloadEmpty = false;
    m_vecReloadData.clear();
    // clear() alone would keep the vector's capacity, and so the memory of a whole picture.
    m_vecReloadData.shrink_to_fit();
  }
  return true;
}

bool Texture::initWithImage(Image* image) {
  if (image == nullptr || image->getWidth() <= 0) return false;
  // The empty path makes initWithImageData() keep its pixel copy as the reload source.
  return initWithImageData(image->getImageData(), std::string());
}

void Texture::setTexParameters(GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT) {
  m_texParams[0] = minFilter;
  m_texParams[1] = magFilter;
  m_texParams[2] = wrapS;
  m_texParams[3] = wrapT;
  // Without a GL name the values are just remembered, and the next upload() applies them.
  if (m_uName == 0) return;
  gl::bindTexture2D(m_uName);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
}

void Texture::setAntiAliasTexParameters() {
  // Changes the filters and passes the current wrap modes back unchanged.
  setTexParameters(GL_LINEAR, GL_LINEAR, m_texParams[2], m_texParams[3]);
}

void Texture::setAliasTexParameters() { setTexParameters(GL_NEAREST, GL_NEAREST, m_texParams[2], m_texParams[3]); }

int displayPictureMaxSide() {
  const int maxTexture = gl::getMaxTextureSize();
  // Without a context the maximum is not positive, and std::min would return it as the limit.
  return maxTexture > 0 ? std::min(kDecodedPictureMaxSide, maxTexture) : kDecodedPictureMaxSide;
}

// Keeps the Texture object, so holders of the pointer see the new GL name. The source path is
// tried first, then the empty flag, then the pixel copy. A texture that was never initialised
// returns false.
bool Texture::reload() {
  if (m_nPixelsWide <= 0) return false;
  // The old name belongs to the lost context: forget it without deleting.
  if (m_uGeneration != gl::getContextGeneration()) m_uName = 0;
  if (!m_strSourcePath.empty()) {
    std::vector<uint8_t> bytes;
    ImageData image;
    std::string error;
    if (!readFileBytes(m_strSourcePath, bytes) || !decodeImage(bytes.data(), bytes.size(), image, &error, true, displayPictureMaxSide())) {
      log("Texture: cannot reload %s: %s", m_strSourcePath.c_str(), error.empty() ? "unreadable" : error.c_str());
      // The path and size stay, so a later reload() can try the file again.
      releaseName();
      return false;
    }
    if (image.width != m_nPixelsWide || image.height != m_nPixelsHigh) {
      log("Texture: %s changed size on reload (%dx%d, was %dx%d)", m_strSourcePath.c_str(), image.width,
          image.height, m_nPixelsWide, m_nPixelsHigh);
    }
    // A copy is needed: initWithImageData() takes the path by reference and uploadData() clears
    // m_strSourcePath on the way, which would empty the argument before it is stored. A changed
    // picture size is logged above and then adopted.
    std::string path = m_strSourcePath;
    return initWithImageData(image, path);
  }
  if (m_bReloadEmpty) return upload(nullptr, m_ePixelFormat, m_nPixelsWide, m_nPixelsHigh);
  return upload(m_vecReloadData.data(), m_ePixelFormat, m_nPixelsWide, m_nPixelsHigh);
}

}  // namespace engine
