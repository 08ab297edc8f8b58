#include "engine/base/Touch.h"

#include "engine/base/Director.h"

namespace engine {

Vec2 Touch::getLocation() const { return Director::getInstance()->convertToGL(m_point); }

Vec2 Touch::getPreviousLocation() const { return Director::getInstance()->convertToGL(m_prevPoint); }

Vec2 Touch::getStartLocation() const { return Director::getInstance()->convertToGL(m_startPoint); }

void Touch::setTouchInfo(int id, float x, float y) {
  m_nId = id;
  m_prevPoint = m_point;
  m_point = Vec2(x, y);
  if (!m_bStartSet) {
    m_startPoint = m_point;
    m_prevPoint = m_point;
    m_bStartSet = true;
  }
}

}  // namespace engine
