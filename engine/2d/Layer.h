// Layer: a full-window node that can take touches.
//
// With touch enabled, a running layer is registered with the director's touch dispatcher: in
// the one-by-one mode as a targeted delegate at its touch priority that swallows the touches it
// claims, in the all-at-once mode (the default) as a standard delegate at its touch priority. It unregisters when it
// exits or touch is disabled. The default handlers forward to the layer's script touch handler
// (ScriptEngineProtocol) and, with none, claim every touch.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/NodeRGBA.h"
#include "engine/base/TouchDispatcher.h"

namespace engine {

enum class TouchMode { AllAtOnce, OneByOne };

class Layer : public NodeRGBA, public TouchDelegate {
 public:
  static Layer* create();  // autoreleased; null when init fails
  Layer();
  ~Layer() override;
  bool init() override;

  void onEnter() override;
  void onExit() override;
  void onEnterTransitionDidFinish() override;

  // Registers with the touch dispatcher as the touch mode says.
  virtual void registerWithTouchDispatcher();
  void unregisterWithTouchDispatcher();

  virtual bool isTouchEnabled() const { return m_bTouchEnabled; }
  virtual void setTouchEnabled(bool enabled);
  virtual void setTouchMode(TouchMode mode);
  TouchMode getTouchMode() const { return m_eTouchMode; }
  // Moves a registered layer to the new priority in the dispatcher (its touches stay claimed).
  virtual void setTouchPriority(int priority);
  int getTouchPriority() const { return m_nTouchPriority; }
  // Whether the targeted registration swallows claimed touches (true by default).
  void setSwallowsTouches(bool swallows);
  bool isSwallowsTouches() const { return m_bSwallowsTouches; }

  virtual bool isKeypadEnabled() const { return m_bKeypadEnabled; }
  virtual void setKeypadEnabled(bool enabled) { m_bKeypadEnabled = enabled; }

  bool ccTouchBegan(Touch* touch, Event* event) override;
  void ccTouchMoved(Touch* touch, Event* event) override;
  void ccTouchEnded(Touch* touch, Event* event) override;
  void ccTouchCancelled(Touch* touch, Event* event) override;
  void ccTouchesBegan(const TouchSet& touches, Event* event) override;
  void ccTouchesMoved(const TouchSet& touches, Event* event) override;
  void ccTouchesEnded(const TouchSet& touches, Event* event) override;
  void ccTouchesCancelled(const TouchSet& touches, Event* event) override;

 protected:
  // Registers again (with the current settings) when enabled and running.
  void refreshTouchRegistration();

  bool m_bTouchEnabled = false;
  bool m_bKeypadEnabled = false;
  bool m_bSwallowsTouches = true;
  bool m_bRegistered = false;
  TouchMode m_eTouchMode = TouchMode::AllAtOnce;
  int m_nTouchPriority = 0;
};

}  // namespace engine
