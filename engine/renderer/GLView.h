// GLView: the engine's drawing surface, a GLES 2 context on EGL.
//
// Headless: Mesa's surfaceless platform with a pbuffer surface of the frame size (llvmpipe in
// CI). The view owns the frame size (pixels) and the design resolution (points) with its
// policy, and from them the scale, viewport and projection the director draws with.
//
// The context can be dropped and made again (`destroyContext`, `recreateContext`), which is
// how tests take the re-created-context path of an Android surface: afterwards every GL
// object is gone, and the engine reloads its shaders and textures in place.
//
// Failure: EGL problems are logged under the engine tag with the EGL error code; create()
// returns nullptr and the context calls return false.
// Thread safety: GL thread only (the thread that created the view; EGL contexts are current
// per thread).
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class ResolutionPolicy {
  // The design area fills the frame, stretched (aspect ratio not kept).
  EXACT_FIT,
  // The design area covers the frame with its aspect ratio kept; parts may be cut off.
  NO_BORDER,
  // The whole design area is visible with its aspect ratio kept; borders may remain.
  SHOW_ALL,
  // The design height is kept; the width follows the frame's aspect ratio.
  FIXED_HEIGHT,
  // The design width is kept; the height follows the frame's aspect ratio.
  FIXED_WIDTH,
  UNKNOWN,
};

class GLView : public Ref {
 public:
  // A view with a context and a pbuffer of width x height pixels, made current; autoreleased.
  // nullptr when EGL or the context cannot be set up (logged).
  static GLView* create(float width, float height);
  // The engine's shared view (what the renderer glue sets the frame size of). Created on the
  // first call without a context; setFrameSize makes the context.
  static GLView* getInstance();
  static void destroyInstance();

  ~GLView() override;

  // Sets the frame size in pixels and (re)creates the pbuffer of that size; makes the context
  // when there is none. False (logged) when EGL fails or the size is not positive.
  bool setFrameSize(float width, float height);
  const Size& getFrameSize() const { return m_frameSize; }

  void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
  // The design size (the frame size until a design resolution is set).
  const Size& getDesignResolutionSize() const;
  ResolutionPolicy getResolutionPolicy() const { return m_policy; }
  // The part of the design area that is on screen, and its origin in design points.
  Size getVisibleSize() const;
  Vec2 getVisibleOrigin() const;
  float getScaleX() const { return m_fScaleX; }
  float getScaleY() const { return m_fScaleY; }
  // The viewport in frame pixels that the design area maps to.
  const Rect& getViewPortRect() const { return m_viewPortRect; }

  // Viewport and scissor in design points (converted through scale and viewport origin).
  void setViewPortInPoints(float x, float y, float w, float h);
  void setScissorInPoints(float x, float y, float w, float h);
  bool isScissorEnabled() const;
  Rect getScissorRect() const;
  // Nested clipping (scroll views): turns the scissor test on with the rectangle (design
  // points, rounded to whole pixels) intersected with the clip in force, if any; popScissor
  // puts back the state found by the matching push. Pushes and pops pair up within a frame.
  void pushScissorInPoints(const Rect& rect);
  void popScissor();

  // Sets the viewport to the design area and the projection to an orthographic one over the
  // design size (y up, origin bottom-left).
  void applyViewportAndProjection();
  // Start of a frame's drawing: makes the context current, applies viewport and projection,
  // clears colour (to the clear colour) and depth.
  void beginFrame();
  // End of a frame's drawing: flushes and swaps (a pbuffer keeps its contents).
  void endFrame();
  void setClearColor(const Color4F& color) { m_clearColor = color; }

  bool isOpenGLReady() const { return m_context != nullptr && m_surface != nullptr; }
  bool makeCurrent();
  void swapBuffers();

  // Reads w x h pixels at (x, y) of the frame (pixels, origin bottom-left) as RGBA rows from
  // the bottom row up. False without a context or for a rectangle outside the frame.
  bool readPixels(int x, int y, int w, int h, std::vector<uint8_t>& rgba) const;
  // Writes the whole frame as an RGB PNG (top row first). False (logged) on failure.
  bool saveFrameToPng(const std::string& path) const;

  // Drops the context and surface: every GL object of the context is gone.
  void destroyContext();
  // Makes a new context and surface of the frame size and makes them current. The caller then
  // reloads (drawPrimitivesInit, invalidateStateCache, ShaderCache::reloadDefaultShaders,
  // TextureCache::reloadAllTextures).
  bool recreateContext();

  // Stops drawing: destroys the context (the director's end).
  void end();

 private:
  GLView() = default;
  bool createContext();
  bool createSurface();
  void updateDesignResolution();

  void* m_display = nullptr;  // EGLDisplay
  void* m_config = nullptr;   // EGLConfig
  void* m_context = nullptr;  // EGLContext
  void* m_surface = nullptr;  // EGLSurface
  Size m_frameSize;
  Size m_designSize;
  ResolutionPolicy m_policy = ResolutionPolicy::UNKNOWN;
  float m_fScaleX = 1.0f;
  float m_fScaleY = 1.0f;
  Rect m_viewPortRect;
  Color4F m_clearColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
  struct ScissorState {
    bool enabled;
    int box[4];  // x, y, w, h in frame pixels
  };
  std::vector<ScissorState> m_vecScissorStack;  // the states to restore, innermost last
};

}  // namespace engine
