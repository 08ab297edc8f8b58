// Engine::RTUnderline: the underline of rich-text characters: `m_uLineNumber` lines of the node's
// content width, 2 points apart, the first 1 point above the node's bottom, in its colour.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/NodeRGBA.h"

#include <cstdint>

namespace Engine {

class RTUnderline : public engine::Node, public engine::RGBAProtocol {
 public:
  // The most lines one underline draws (a "line" attribute above it is cut to it).
  static constexpr uint32_t kMaxLines = 64;

  static RTUnderline* create();  // autoreleased, initialised
  bool init() override;

  // The content size becomes (its width, 2n - 1).
  void setLineNumber(uint32_t n);
  uint32_t getLineNumber() const { return m_uLineNumber; }
  // The content size becomes (n, its height).
  void setLength(uint32_t n);
  uint32_t getLength() const { return m_uLength; }

  void setColor(const engine::Color3B& color) override;
  const engine::Color3B& getColor() const override;
  uint8_t getOpacity() const override { return m_cOpacity; }
  void setOpacity(uint8_t opacity) override;
  void setOpacityModifyRGB(bool modify) override { m_bOpacityModifyRGB = modify; }
  bool isOpacityModifyRGB() const override { return m_bOpacityModifyRGB; }
  // Cascading does nothing for underlines.
  bool isCascadeColorEnabled() const override { return false; }
  void setCascadeColorEnabled(bool) override {}
  const engine::Color3B& getDisplayedColor() const override;
  uint8_t getDisplayedOpacity() const override { return 0; }
  void updateDisplayedColor(const engine::Color3B&) override {}
  bool isCascadeOpacityEnabled() const override { return false; }
  void setCascadeOpacityEnabled(bool) override {}
  void updateDisplayedOpacity(uint8_t) override {}

  void draw(const engine::AffineTransform& nodeToWorld) override;
  // Blends the lines straight into a premultiplied RGBA picture of `pixelsWide` x `pixelsHigh`
  // (rows from the top, `scale` pixels a point) as draw() blends them into a render texture of
  // that picture, the underline's parent placed by `parentToPicture` (in points). False, with
  // nothing written, when the lines do not lie on whole pixels or the parent is more than moved:
  // those are drawn with GL.
  bool composeInto(uint8_t* rgba, int pixelsWide, int pixelsHigh, float scale,
                   const engine::AffineTransform& parentToPicture) const;

  uint32_t m_uLineNumber = 1;
  uint32_t m_uLength = 0;
  engine::Color3B m_tColor{255, 255, 255};
  uint8_t m_cOpacity = 255;
  bool m_bOpacityModifyRGB = true;
  engine::Color3B m_tColorUnmodified{255, 255, 255};

 private:
  // The first line's left end in the parent's space.
  engine::Vec2 lineStart() const;
};

}  // namespace Engine
