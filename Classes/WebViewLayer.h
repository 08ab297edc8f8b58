// WebViewLayer: the notice scene's layer, read from "lyt/BasicCpp/WebView/WebViewLayer.lyti".
//
// The scene file's root is this layer (class "WebViewLayer"); it names the node "m_nodeLc" that
// receives the table of notice pictures (its content size is the table's view size) and the TTF
// label "m_lbConfim", the caption of the confirm button, whose selector "onBtnTouched" leaves for
// the launch scene. Once read (onNodeLoaded) the layer collects the stored notice pictures, slots
// 0, 1, 2 ... up to the first empty one, starts their asynchronous loads and shows them side by
// side in a horizontal table in page mode, one 480 x 280 cell per picture; tapping a picture
// opens the click address stored for its slot.
//
// Lifetime: the table view owns its data source and its delegate, both this layer, and would
// destroy it with itself. So the table view must outlive the layer: the layer keeps the
// references it took on m_nodeLc (which holds the table) and on m_lbConfim for the rest of the
// process (keptNodeCount). The destructor removes the notice textures from the texture cache.
// Pending texture loads hold the layer (the texture cache retains its target) until they are
// done, so their completions never reach a destroyed layer.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/Layer.h"
#include "engine/extensions/TableView.h"
#include "engine/scenereader/MemberVariableAssigner.h"
#include "engine/scenereader/NodeLoaderListener.h"
#include "engine/scenereader/SelectorResolver.h"

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class TextLabel;
}

class WebViewLayer : public engine::Layer,
                     public engine::SelectorResolver,
                     public engine::MemberVariableAssigner,
                     public engine::NodeLoaderListener,
                     public engine::TableViewDelegate,
                     public engine::TableViewDataSource {
 public:
  static constexpr const char* kConfirmCaption = "確  認";
  static constexpr float kCellWidth = 480.0f;
  static constexpr float kCellHeight = 280.0f;
  static constexpr int kPictureTag = 1;

  // Autoreleased; null when the layer's initialisation fails.
  static WebViewLayer* create();
  WebViewLayer() = default;
  ~WebViewLayer() override;

  // -- scene-file reader -----------------------------------------------------------------------
  engine::MenuSelector onResolveMenuItemSelector(engine::Ref* target, const char* name) override;
  bool onAssignMember(engine::Ref* target, const char* name, engine::Node* node) override;
  engine::ControlSelector onResolveControlSelector(engine::Ref* target, const char* name) override;
  void onNodeLoaded(engine::Node* node, engine::NodeLoader* loader) override;

  // -- table data source and delegate ----------------------------------------------------------
  engine::Size cellSizeForTable(engine::TableView* table) override;
  engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned int idx) override;
  unsigned int numberOfCellsInTableView(engine::TableView* table) override;
  void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
  void scrollViewDidScroll(engine::ScrollView* view) override {}
  void scrollViewDidZoom(engine::ScrollView* view) override {}
  bool pageMode(engine::TableView* table) override { return true; }

  // The confirm button: on to the launch scene.
  void onBtnTouched(engine::Ref* sender);
  // An asynchronous texture load completed: the next picture of the list is loaded.
  void loadFinishCallBack(engine::Ref* object);

  engine::Node* getNodeLc() const { return m_nodeLc; }
  engine::TextLabel* getConfirmLabel() const { return m_lbConfim; }
  const std::vector<std::string>& getPictures() const { return m_vecPictures; }
  int getLoadIndex() const { return m_nLoadIndex; }
  // How many nodes notice layers have kept for the rest of the process.
  static size_t keptNodeCount();

 private:
  // The layer's reference on `node` is kept for the rest of the process (reachable from a
  // process-wide list, never released).
  static void keep(engine::Node* node);
  // The lines the assertion log names for a missing member.
  static constexpr int kAssertLineNodeLc = 80;
  static constexpr int kAssertLineConfirm = 86;
  void requestLoad(size_t index);

  engine::Node* m_nodeLc = nullptr;
  std::vector<std::string> m_vecPictures;
  int m_nLoadIndex = 0;
  engine::TextLabel* m_lbConfim = nullptr;
};
