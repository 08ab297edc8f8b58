// SceneReader: reads a scene file (".lyti") into a tree of engine nodes.
//
// [SECTION] The ".lyti" format
// An XML document (UTF-8) whose root element <lyti version="1"> holds exactly one node element,
// the root of the tree. Every node element is named after its node kind and may hold further
// node elements, its children, in drawing order:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <lyti version="1">
//     <Layer class="WebViewLayer" size="480,320">
//       <Sprite file="uis/notice/back.png" position="240,160"/>
//       <Node member="m_nodeLc" position="0,40" size="480,280"/>
//       <Sprite sheet="uis/notice/sheet.plist" frame="frame_top.png" anchor="0.5,1"
//               position="240,320" color="255,240,200" opacity="230"/>
//       <Menu position="0,0">
//         <MenuItemImage normal="uis/notice/ok.png" selected="uis/notice/ok_down.png"
//                        position="240,20" selector="onBtnTouched" target="root">
//           <Label member="m_lbConfim" text="OK" fontSize="16" position="60,20"/>
//         </MenuItemImage>
//       </Menu>
//     </Layer>
//   </lyti>
//
// Kinds (element names) and their properties are the loaders' (NodeLoader.h and the loader of
// each kind): Node, Layer, Sprite, Label, Menu, MenuItem, MenuItemImage, MenuItemLabel.
// Attributes every element may carry besides its properties:
//   class="Name"         the node is made by the loader registered under Name in the library (a
//                        custom class of that kind); without it the kind's own loader makes it
//   member="name"        the node is handed, once it has its properties, to the member
//                        assigner of its target (MemberVariableAssigner)
//   memberOf="root|owner"  that target: the tree's root (default) or the reader's owner
//   selector="name"      a menu item's selector, resolved through its target's SelectorResolver
//   controlSelector="name" controlEvents="int"  a control's selector and events, likewise
//   target="root|owner"  the target of either selector: the root (default) or the owner
// Comments and text between elements are ignored.
//
// [SECTION] Order of a read
// For each element, depth first: the node is made (createNode), its properties set, its member
// assigned, its selectors resolved; it is added to its parent; then its children are read; then,
// when the node implements NodeLoaderListener, its onNodeLoaded runs. So the root is made
// first, its members are assigned and the selectors resolved as its descendants are read, and
// its own onNodeLoaded runs last, followed by the owner-side listener given to the reader.
// The target's own interface is asked before the owner-side assigner and resolver. A member or
// selector that nobody takes is logged and the read goes on; so is a selector (or control
// selector) on a kind that takes none: the node is made without it, and scene files that carry
// one keep loading.
//
// [SECTION] Failures
// A malformed document, a root element other than <lyti version="1"> with one node element, an
// unknown kind or class, a class of another kind, a malformed or out-of-range value, an unknown
// attribute, an attribute given twice, nesting deeper than kMaxDepth, or a loader that makes no
// node fails the read: one log line
// "scene file <name>: line <n>: <what>" names the file and the place, and the read returns
// null (what it had made is released). A missing picture or sprite frame does not fail it (see
// SpriteLoader.h).
//
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"
#include "engine/scenereader/SceneAttributes.h"
#include "engine/scenereader/SceneDocument.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <typeinfo>

namespace engine {

class MemberVariableAssigner;
class Node;
class NodeLoader;
class NodeLoaderLibrary;
class NodeLoaderListener;
class SelectorResolver;
class SpriteFrame;

class SceneReader : public Ref {
 public:
  static constexpr int kMaxDepth = 64;

  // The owner-side interfaces may be null. The library is retained.
  SceneReader(NodeLoaderLibrary* library, MemberVariableAssigner* ownerAssigner = nullptr,
              SelectorResolver* ownerResolver = nullptr, NodeLoaderListener* ownerListener = nullptr);
  ~SceneReader() override;

  // Reads the file (root path + path, through the search paths); the root node (autoreleased),
  // or null on failure (logged). `owner` is the target named "owner" in the file (may be null).
  Node* readNodeGraphFromFile(const std::string& path, Ref* owner = nullptr);
  // The same from bytes in memory; `name` stands for the file in log lines.
  Node* readNodeGraphFromData(const char* data, size_t size, const std::string& name, Ref* owner = nullptr);

  // Prefix of every path a scene file names (pictures, sheets); empty by default. A non-empty
  // root gets a trailing '/'.
  void setRootPath(const std::string& root);
  const std::string& getRootPath() const { return m_strRootPath; }
  std::string resolvePath(const std::string& path) const { return m_strRootPath + path; }

  // For loaders: the frame `frameName` of the sheet (root path + sheet; loaded into the
  // sprite-frame cache once per reader), or, with an empty sheet, of the sprite-frame cache.
  // Null for an empty name (no report) or a missing frame (reported with the tag "load lyt").
  SpriteFrame* spriteFrame(const std::string& sheet, const std::string& frameName);

  // The last read's failure ("" after a successful read), without the file and line prefix
  // that the log line has.
  const std::string& lastError() const { return m_strLastError; }
  // The line of the last failure (0 when it has none).
  int lastErrorLine() const { return m_nLastErrorLine; }

  NodeLoaderLibrary* getNodeLoaderLibrary() const { return m_pLibrary; }
  Ref* getOwner() const { return m_pOwner; }
  Node* getRootNode() const { return m_pRoot; }

 private:
  Node* readDocument(const char* data, size_t size, const std::string& name);
  Node* readNode(uint32_t index, Node* parent, int depth);
  // The target named by `value` of `attribute` (null value: the root); fails on other values.
  bool isLastKind(const char* kindName) const;
  Ref* targetOf(const char* attribute, const SceneDocument::Element& element, const char* value);
  void assignMember(Ref* target, const char* name, Node* node);
  void fail(const SceneDocument::Element& where, const std::string& what);
  void failAt(ptrdiff_t offset, const std::string& what);
  int lineOf(ptrdiff_t offset) const;

  NodeLoaderLibrary* m_pLibrary;  // retained
  MemberVariableAssigner* m_pOwnerAssigner;
  SelectorResolver* m_pOwnerResolver;
  NodeLoaderListener* m_pOwnerListener;
  std::string m_strRootPath;
  std::set<std::string> m_setLoadedSheets;
  SceneAttributes m_attributes;
  const std::type_info* m_pLastNonListener = nullptr;  // a node class that is no NodeLoaderListener
  // The loader of the element kind looked up last (most elements of a file are of a few kinds),
  // valid while the library's generation is m_uLastKindGeneration.
  std::string m_strLastKind;
  NodeLoader* m_pLastKindLoader = nullptr;
  unsigned int m_uLastKindGeneration = 0;

  // State of the read in progress.
  Ref* m_pOwner = nullptr;
  Node* m_pRoot = nullptr;
  const char* m_pData = nullptr;
  size_t m_uSize = 0;
  const SceneDocument* m_pDocument = nullptr;
  std::string m_strName;
  std::string m_strLastError;
  int m_nLastErrorLine = 0;
};

}  // namespace engine
