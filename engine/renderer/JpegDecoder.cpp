// JPEG decoding (libjpeg-turbo) and the choice between the picture formats by content.
#include "engine/renderer/Image.h"

#include <cstdio>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace engine {

namespace {

// Memory libjpeg may take for one picture besides the output rows (progressive pictures keep
// every coefficient): a bound, so a header that claims a huge picture fails instead of eating
// the process.
constexpr long kJpegWorkingMemory = 64L << 20;

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->text);
  std::longjmp(e->jump, 1);
}

// Warnings are corrupt or missing data. A picture cut off is a failure, not a picture with a
// grey rest: the file ends before the picture does, or its coded data ends at a marker before
// the picture is complete (libjpeg would make up every missing row, so a few hundred bytes
// claiming 16000 x 16000 pixels would cost seconds and most of a gigabyte). Other damage
// libjpeg recovers from.
void onJpegMessage(j_common_ptr cinfo, int level) {
  const int code = cinfo->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    std::snprintf(e->text, sizeof e->text, "the JPEG data ends before the picture does");
    std::longjmp(e->jump, 1);
  }
}

// The libjpeg part with only plain locals and no destructors to skip, since libjpeg reports
// errors by longjmp. `out` is filled row by row: its buffer grows with the rows actually
// decoded, so a header that promises more than the data holds costs nothing up front.
bool decodeWithLibjpeg(const uint8_t* data, size_t size, int maxSide, ImageData* out, JpegError* err) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&err->mgr);
  err->mgr.error_exit = onJpegError;
  err->mgr.emit_message = onJpegMessage;
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kJpegWorkingMemory;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    std::snprintf(err->text, sizeof err->text, "no JPEG picture in the data");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (cinfo.image_width == 0 || cinfo.image_height == 0) {
    std::snprintf(err->text, sizeof err->text, "unsupported JPEG size %ux%u", cinfo.image_width, cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (cinfo.image_width > unsigned(maxSide) || cinfo.image_height > unsigned(maxSide)) {
    std::snprintf(err->text, sizeof err->text, "%s",
                  pictureTooLargeError(cinfo.image_width, cinfo.image_height, maxSide).c_str());
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // CMYK pictures (Adobe's, stored inverted) are converted below; everything else as RGB.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const size_t width = cinfo.output_width;
  const size_t height = cinfo.output_height;
  const size_t inStride = width * size_t(cinfo.output_components);
  const size_t outStride = width * 3;
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->hasAlpha = false;
  out->premultipliedAlpha = false;
  // One row of scratch for CMYK (freed on every path: it lives in libjpeg's pool).
  JSAMPARRAY scratch = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                          static_cast<JDIMENSION>(inStride), 1)
                            : nullptr;
  while (cinfo.output_scanline < cinfo.output_height) {
    size_t row = cinfo.output_scanline;
    out->pixels.resize((row + 1) * outStride);
    uint8_t* dst = out->pixels.data() + row * outStride;
    JSAMPROW target = cmyk ? scratch[0] : dst;
    if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) {
      std::snprintf(err->text, sizeof err->text, "the JPEG data ends before the picture does");
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    if (cmyk) {
      const uint8_t* src = scratch[0];
      for (size_t x = 0; x < width; ++x, src += 4) {
        unsigned k = src[3];
        dst[x * 3 + 0] = static_cast<uint8_t>(src[0] * k / 255);
        dst[x * 3 + 1] = static_cast<uint8_t>(src[1] * k / 255);
        dst[x * 3 + 2] = static_cast<uint8_t>(src[2] * k / 255);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

bool isJpegData(const uint8_t* data, size_t size) {
  return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool decodeJpeg(const uint8_t* data, size_t size, ImageData& out, std::string* error, int maxSide) {
  out = ImageData();
  if (!isJpegData(data, size)) {
    if (error) *error = "not a JPEG file";
    return false;
  }
  auto* err = new JpegError();
  std::snprintf(err->text, sizeof err->text, "JPEG decoding failed");
  bool ok = decodeWithLibjpeg(data, size, effectiveMaxSide(maxSide), &out, err);
  if (!ok) {
    if (error) *error = err->text;
    out = ImageData();
  }
  delete err;
  return ok;
}

bool decodeImage(const uint8_t* data, size_t size, ImageData& out, std::string* error, bool premultiply,
                 int maxSide) {
  if (isJpegData(data, size)) return decodeJpeg(data, size, out, error, maxSide);
  if (isPngData(data, size)) return decodePng(data, size, out, error, premultiply, maxSide);
  out = ImageData();
  if (error) *error = "neither a PNG nor a JPEG picture";
  return false;
}

}  // namespace engine
