/*
 * Records one finger's positions in view points and converts them on each read through
 * g_viewToEngine, so a converter installed later also applies to touches already recorded.
 */
#include "engine/base/Touch.h"

namespace engine {

namespace {
Touch::ViewToEngine g_viewToEngine = nullptr;

Vec2 toEngine(const Vec2& viewPoint) { return g_viewToEngine ? g_viewToEngine(viewPoint) : viewPoint; }
}  // namespace

void Touch::setViewToEngine(ViewToEngine convert) { g_viewToEngine = convert; }

Vec2 Touch::getLocation() const { return toEngine(m_point); }

Vec2 Touch::getPreviousLocation() const { return toEngine(m_prevPoint); }

Vec2 Touch::getStartLocation() const { return toEngine(m_startPoint); }

void Touch::setTouchInfo(int id, float x, float y) {
  m_nId = id;
  m_prevPoint = m_point;
  m_point = Vec2(x, y);
  // A first call at (10, 20) sets all three points to it, so the delta is zero; a second at (13,
  // 20) leaves previous at (10, 20).
  if (!m_bStartSet) {
    m_startPoint = m_point;
    m_prevPoint = m_point;
    m_bStartSet = true;
  }
}

}  // namespace engine
