// Colour and opacity of a node.
//
// Each node keeps its own ("real") colour and opacity and a displayed one: the real value
// multiplied by the parent's displayed value when the node cascades (cascade flags of the
// parent's side decide whether a change propagates to the children). Opacity 255 and white
// are neutral.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/Node.h"

#include <cstdint>

namespace engine {

class RGBAProtocol {
 public:
  virtual ~RGBAProtocol() = default;

  virtual void setColor(const Color3B& color) = 0;
  virtual const Color3B& getColor() const = 0;
  virtual const Color3B& getDisplayedColor() const = 0;
  virtual uint8_t getDisplayedOpacity() const = 0;
  virtual uint8_t getOpacity() const = 0;
  virtual void setOpacity(uint8_t opacity) = 0;
  // When set, the colour is premultiplied by the opacity where it is drawn.
  virtual void setOpacityModifyRGB(bool value) = 0;
  virtual bool isOpacityModifyRGB() const = 0;
  virtual bool isCascadeColorEnabled() const = 0;
  virtual void setCascadeColorEnabled(bool enabled) = 0;
  virtual void updateDisplayedColor(const Color3B& parentColor) = 0;
  virtual bool isCascadeOpacityEnabled() const = 0;
  virtual void setCascadeOpacityEnabled(bool enabled) = 0;
  virtual void updateDisplayedOpacity(uint8_t parentOpacity) = 0;
};

class NodeRGBA : public Node, public RGBAProtocol {
 public:
  static NodeRGBA* create();
  NodeRGBA() = default;
  bool init() override;

  void setColor(const Color3B& color) override;
  const Color3B& getColor() const override { return m_realColor; }
  const Color3B& getDisplayedColor() const override { return m_displayedColor; }
  uint8_t getDisplayedOpacity() const override { return m_displayedOpacity; }
  uint8_t getOpacity() const override { return m_realOpacity; }
  void setOpacity(uint8_t opacity) override;
  void setOpacityModifyRGB(bool value) override {}
  bool isOpacityModifyRGB() const override { return false; }
  bool isCascadeColorEnabled() const override { return m_cascadeColorEnabled; }
  void setCascadeColorEnabled(bool enabled) override { m_cascadeColorEnabled = enabled; }
  void updateDisplayedColor(const Color3B& parentColor) override;
  bool isCascadeOpacityEnabled() const override { return m_cascadeOpacityEnabled; }
  void setCascadeOpacityEnabled(bool enabled) override { m_cascadeOpacityEnabled = enabled; }
  void updateDisplayedOpacity(uint8_t parentOpacity) override;

 protected:
  // The parent's displayed colour/opacity when it cascades, else white/255.
  Color3B parentCascadedColor() const;
  uint8_t parentCascadedOpacity() const;

  uint8_t m_displayedOpacity = 255;
  uint8_t m_realOpacity = 255;
  Color3B m_displayedColor = Color3B(255, 255, 255);
  Color3B m_realColor = Color3B(255, 255, 255);
  bool m_cascadeColorEnabled = false;
  bool m_cascadeOpacityEnabled = false;
};

}  // namespace engine
