/*
 * Builds a WebViewLayer for the scene reader; createNode ignores both arguments and returns what
 * create() gives.
 */
#include "Classes/WebViewLayerLoader.h"

#include "Classes/WebViewLayer.h"

WebViewLayerLoader* WebViewLayerLoader::loader() {
  auto* l = new WebViewLayerLoader();
  l->autorelease();
  return l;
}

engine::Node* WebViewLayerLoader::createNode(engine::Node* parent, engine::SceneReader* reader) {
  return WebViewLayer::create();
}
