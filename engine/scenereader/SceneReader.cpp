/*
 * Builds a tree of nodes from the text of a scene file. Text from disk or memory goes to
 * readDocument, which has SceneDocument flatten the XML, checks the wrapper element and hands the
 * one element inside it to readNode. That method makes a node through a loader from the library,
 * applies the attributes, connects members and selectors, attaches the node to its parent and then
 * recurses into the children. The document, owner, root and text sit in members for the length of
 * one read, so reads on one reader must not overlap. The first failure is kept with its line and
 * null travels back up; unclaimed members and unresolved selectors are only logged.
 */
#include "engine/scenereader/SceneReader.h"

#include "engine/2d/MissingImageFallback.h"
#include "engine/2d/Node.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scenereader/MemberVariableAssigner.h"
#include "engine/scenereader/NodeLoader.h"
#include "engine/scenereader/NodeLoaderLibrary.h"
#include "engine/scenereader/NodeLoaderListener.h"
#include "engine/scenereader/SceneAttributes.h"
#include "engine/scenereader/SceneDocument.h"
#include "engine/scenereader/SelectorResolver.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace engine {

// A null library is accepted, but readNode then refuses the first element as an unknown kind.
SceneReader::SceneReader(NodeLoaderLibrary* library, MemberVariableAssigner* ownerAssigner,
                         SelectorResolver* ownerResolver, NodeLoaderListener* ownerListener)
    : m_pLibrary(library),
      m_pOwnerAssigner(ownerAssigner),
      m_pOwnerResolver(ownerResolver),
      m_pOwnerListener(ownerListener) {
  if (m_pLibrary) m_pLibrary->retain();
}

SceneReader::~SceneReader() {
  if (m_pLibrary) m_pLibrary->release();
}

// "ui" becomes "ui/", while an empty root stays empty rather than turning into the absolute path
// "/".
void SceneReader::setRootPath(const std::string& root) {
  m_strRootPath = root;
  if (!m_strRootPath.empty() && m_strRootPath.back() != '/') m_strRootPath += '/';
}

// [SECTION] Reading ----------------------------------------------------------------------------

Node* SceneReader::readNodeGraphFromFile(const std::string& path, Ref* owner) {
  m_pOwner = owner;
  std::vector<uint8_t> bytes;
  std::string full = resolvePath(path);
  if (!FileUtils::getInstance()->getFileData(full, bytes)) {
    // readDocument is not reached on this path, so the name for the log is set here. The offset -1
    // makes lineOf give 0, meaning no line.
    m_strName = full;
    m_pData = nullptr;
    m_uSize = 0;
    failAt(-1, "the file cannot be read");
    return nullptr;
  }
  // `bytes` must outlive the call: m_pData points into it for line counting until readDocument
  // nulls it.
  return readDocument(reinterpret_cast<const char*>(bytes.data()), bytes.size(), full);
}

Node* SceneReader::readNodeGraphFromData(const char* data, size_t size, const std::string& name, Ref* owner) {
  // Set before the read, because targetOf looks it up while nodes are being built; readDocument
  // nulls it at the end.
  m_pOwner = owner;
  return readDocument(data, size, name);
}

Node* SceneReader::readDocument(const char* data, size_t size, const std::string& name) {
  m_strName = name;
  // lineOf counts newlines in the caller's text, not in the document's copy: parsing writes NULs
  // into that copy, sometimes over the newline that follows a name.
  m_pData = data ? data : "";
  m_uSize = size;
  m_strLastError.clear();
  m_nLastErrorLine = 0;
  m_pRoot = nullptr;

  Node* result = nullptr;
  SceneDocument document;
  // Names and values seen by readNode and the loaders point into this local document and die with
  // it. m_attributes still holds such pointers after the read, but its clear() reads only the ids.
  m_pDocument = &document;
  if (!document.parse(m_pData, size)) {
    failAt(document.errorOffset(), std::string("malformed XML: ") + document.error());
  } else {
    const std::vector<SceneDocument::Element>& elements = document.elements();
    static const SceneDocument::Element kNone{"", 0, -1, 0, 0, 0};
    const SceneDocument::Element& top = elements.empty() ? kNone : elements[0];
    // The top element's children: the elements from index 1 to its end, one after another's.
    size_t children = 0;
    // Jumping to `end` skips descendants. With top.end 5, a child at 1 ending at 4 and another at
    // 4 ending at 5, i runs 1, 4, 5 and counts 2.
    for (uint32_t i = 1; i < top.end; i = elements[i].end) ++children;
    const char* version = elements.empty() ? nullptr : document.attributeValue(top, "version");
    if (std::strcmp(top.name, "lyti") != 0) {
      fail(top, std::string("the root element is <") + top.name + ">, not <lyti>");
    } else if (!version || std::strcmp(version, "1") != 0) {
      fail(top, "the format version is not 1");
    } else if (children != 1) {
      fail(top, "<lyti> must hold exactly one node element");
    } else {
      RefPtr<Node> root;
      {
        Node* made = readNode(1, nullptr, 1);
        root.reset(made);
      }
      // `root` holds its reference only inside this block and `result` is a plain pointer, so a
      // caller that keeps the node must retain it.
      if (root && m_strLastError.empty()) {
        // The owner's listener hears of the root last, after the nodes' own onNodeLoaded calls,
        // and with a null loader.
        if (m_pOwnerListener) m_pOwnerListener->onNodeLoaded(root.get(), nullptr);
        result = root.get();
      }
    }
  }
  // Nodes made by loaders are autoreleased; a failed read leaves them to the pool.
  m_pRoot = nullptr;
  m_pData = nullptr;
  m_uSize = 0;
  m_pOwner = nullptr;
  m_pDocument = nullptr;
  return result;
}

// Creation, properties, members and selectors run parent first; onNodeLoaded runs children first,
// so a listener sees its subtree complete. Null means the read has failed, and each level passes
// it on at once.
Node* SceneReader::readNode(uint32_t index, Node* parent, int depth) {
  const SceneDocument::Element& element = m_pDocument->elements()[index];
  // SceneDocument accepts any depth because it works without recursion; this method recurses, so
  // the limit bounds the stack. A node at exactly kMaxDepth is still read.
  if (depth > kMaxDepth) {
    fail(element, "the nodes nest deeper than " + std::to_string(kMaxDepth) + " levels");
    return nullptr;
  }
  const char* kindName = element.name;
  NodeLoader* kindLoader = nullptr;
  if (m_pLibrary) {
    // The remembered loader is used only while the library's generation is unchanged; otherwise
    // the pointer is dropped unread and looked up again.
    if (m_pLastKindLoader && m_uLastKindGeneration == m_pLibrary->getGeneration() && isLastKind(kindName)) {
      kindLoader = m_pLastKindLoader;
    } else {
      kindLoader = m_pLibrary->getNodeLoader(kindName);
      m_pLastKindLoader = nullptr;
      // Kinds and classes share one look-up, so a class name used as an element name can find a
      // loader. Its kind() then differs from the name, and the element is refused.
      if (!kindLoader || std::strcmp(kindLoader->kind(), kindName) != 0) {
        fail(element, std::string("unknown node kind <") + kindName + ">");
        return nullptr;
      }
      // Only a loader of its own kind is remembered, so a hit needs no second check.
      m_pLastKindLoader = kindLoader;
      m_uLastKindGeneration = m_pLibrary->getGeneration();
      m_strLastKind = kindName;
    }
  }
  if (!kindLoader) {
    fail(element, std::string("unknown node kind <") + kindName + ">");
    return nullptr;
  }
  // Reused by every element: its children are read only after it is done with it.
  SceneAttributes& attrs = m_attributes;
  attrs.clear();
  const char* twice = nullptr;
  const SceneDocument::Attribute* listed = m_pDocument->attributesOf(element);
  for (uint32_t i = 0; i < element.attributeCount; ++i) {
    // Both ways of parsing let a repeated attribute name through, so duplicates are caught here.
    // False can also mean a full list, hence the isFull test first.
    if (!attrs.addReadable16(listed[i].name, listed[i].nameLength, listed[i].value)) {
      if (attrs.isFull()) {
        fail(element, "has too many attributes (more than " + std::to_string(SceneAttributes::kMaxAttributes) + ")");
        return nullptr;
      }
      twice = listed[i].name;
      break;
    }
  }
  if (twice) {
    fail(element, std::string("attribute '") + twice + "' is given twice");
    return nullptr;
  }
  // The reader's own attributes, looked at (and so used) before the loader's. Most elements
  // have none of them: one test of the presence bits.
  NodeLoader* loader = kindLoader;
  const char* member = nullptr;
  const char* memberOf = nullptr;
  const char* selector = nullptr;
  const char* controlSelector = nullptr;
  const char* controlEvents = nullptr;
  const char* target = nullptr;
  constexpr uint64_t kReaderOwn = SceneAttributes::bitOf(SceneAttr::Class) | SceneAttributes::bitOf(SceneAttr::Member) |
                                  SceneAttributes::bitOf(SceneAttr::MemberOf) | SceneAttributes::bitOf(SceneAttr::Selector) |
                                  SceneAttributes::bitOf(SceneAttr::ControlSelector) |
                                  SceneAttributes::bitOf(SceneAttr::ControlEvents) | SceneAttributes::bitOf(SceneAttr::Target);
  if (attrs.hasAnyOf(kReaderOwn)) {
    if (const char* cls = attrs.text(SceneAttr::Class)) {
      // m_pLibrary cannot be null here, since kindLoader came from it.
      loader = m_pLibrary->getNodeLoader(cls);
      if (!loader) {
        fail(element, std::string("unknown class '") + cls + "'");
        return nullptr;
      }
      // The class's loader replaces the kind's for all later steps, so it must build the same kind
      // that the element names.
      if (std::strcmp(loader->kind(), kindName) != 0) {
        fail(element, std::string("class '") + cls + "' is a " + loader->kind() + ", not a " + kindName);
        return nullptr;
      }
    }
    // text() marks each attribute as used, which keeps firstUnused() from reporting it. A memberOf
    // without a member is therefore accepted and has no effect.
    member = attrs.text(SceneAttr::Member);
    memberOf = attrs.text(SceneAttr::MemberOf);
    selector = attrs.text(SceneAttr::Selector);
    controlSelector = attrs.text(SceneAttr::ControlSelector);
    controlEvents = attrs.text(SceneAttr::ControlEvents);
    target = attrs.text(SceneAttr::Target);
  }

  Node* node = loader->createNode(parent, this);
  if (!node) {
    fail(element, std::string("the loader of <") + kindName + "> made no node");
    return nullptr;
  }
  // Keeps the node alive until this call returns, whatever the callbacks below release.
  RefPtr<Node> keep(node);
  // Set before members and selectors are handled, so "root" already resolves on the root element
  // itself.
  if (!m_pRoot) m_pRoot = node;

  if (!loader->applyProperties(node, parent, attrs, this)) {
    fail(element, attrs.error());
    return nullptr;
  }
  // Must follow applyProperties, whose getters set the used marks. A loader has to ask for every
  // attribute it supports, even one whose value it then ignores.
  if (const char* unused = attrs.firstUnused()) {
    fail(element, std::string("unknown attribute '") + unused + "' on <" + kindName + ">");
    return nullptr;
  }

  if (member) {
    Ref* to = targetOf("memberOf", element, memberOf);
    // targetOf returns null both for a bad value and for a missing owner. Only the first records
    // an error; with the second the read goes on.
    if (!m_strLastError.empty()) return nullptr;
    assignMember(to, member, node);
  }

  if (selector) {
    Ref* to = targetOf("target", element, target);
    if (!m_strLastError.empty()) return nullptr;
    MenuSelector handler = nullptr;
    auto* own = dynamic_cast<SelectorResolver*>(to);
    // The target is asked first, then the owner's resolver, unless both are the same object. A
    // null target asks neither and ends in the log line below.
    if (own) handler = own->onResolveMenuItemSelector(to, selector);
    if (!handler && m_pOwnerResolver && m_pOwnerResolver != own && to)
      handler = m_pOwnerResolver->onResolveMenuItemSelector(to, selector);
    if (!handler) {
      log("scene file %s: line %d: no handler for the selector '%s'", m_strName.c_str(),
          lineOf(element.offset), selector);
    } else if (!loader->setMenuSelector(node, to, handler)) {
      // Scene files that carry one keep loading: the selector is dropped.
      log("scene file %s: line %d: a <%s> takes no selector; '%s' is ignored", m_strName.c_str(),
          lineOf(element.offset), kindName, selector);
    }
  }

  if (controlSelector) {
    int events = 0;
    // Negative values are refused because the number is cast to unsigned below, where -1 would
    // become 4294967295.
    if (!controlEvents || !parseSceneInt(controlEvents, &events) || events < 0) {
      fail(element, "attribute 'controlEvents' is missing or not a non-negative integer");
      return nullptr;
    }
    Ref* to = targetOf("target", element, target);
    if (!m_strLastError.empty()) return nullptr;
    ControlSelector handler = nullptr;
    auto* own = dynamic_cast<SelectorResolver*>(to);
    if (own) handler = own->onResolveControlSelector(to, controlSelector);
    if (!handler && m_pOwnerResolver && m_pOwnerResolver != own && to)
      handler = m_pOwnerResolver->onResolveControlSelector(to, controlSelector);
    if (!handler) {
      log("scene file %s: line %d: no handler for the control selector '%s'", m_strName.c_str(),
          lineOf(element.offset), controlSelector);
    } else if (!loader->setControlSelector(node, to, handler, static_cast<unsigned int>(events))) {
      log("scene file %s: line %d: a <%s> takes no control selector; '%s' is ignored", m_strName.c_str(),
          lineOf(element.offset), kindName, controlSelector);
    }
  } else if (controlEvents) {
    fail(element, "attribute 'controlEvents' without a control selector");
    return nullptr;
  }

  // Order and tag are read back after applyProperties, so what the loader set there counts. The
  // root has no parent and is left for the caller to attach.
  if (parent) parent->addChild(node, node->getLocalZOrder(), node->getTag());

  const std::vector<SceneDocument::Element>& elements = m_pDocument->elements();
  // The recursion refills m_attributes, so nothing past this point may read this element's
  // attributes from it.
  for (uint32_t child = index + 1; child < element.end; child = elements[child].end) {
    if (!loader->acceptsChildren()) {
      fail(elements[child], std::string("a <") + kindName + "> holds no child nodes");
      return nullptr;
    }
    if (!readNode(child, node, depth + 1)) return nullptr;
  }

  // Most nodes of a file share a few classes that are no listeners: the cross-cast (the costly
  // kind) runs only for a class not yet known to be none.
  const std::type_info& type = typeid(*node);
  // Comparing addresses is enough: a second type_info object for the same class would only cost
  // another cast.
  if (m_pLastNonListener != &type) {
    if (auto* listener = dynamic_cast<NodeLoaderListener*>(node))
      listener->onNodeLoaded(node, loader);
    else
      m_pLastNonListener = &type;
  }
  return node;
}

// After "Sprite", "Spr" fails at index 3, where its NUL meets 'i', and "SpriteX" passes the loop
// but fails the final NUL test.
bool SceneReader::isLastKind(const char* kindName) const {
  // Inline rather than strcmp: kind names are short, and this runs for every element.
  const size_t length = m_strLastKind.size();
  const char* last = m_strLastKind.data();
  for (size_t i = 0; i < length; ++i)
    if (kindName[i] != last[i]) return false;  // also stops at kindName's NUL
  return kindName[length] == '\0';
}

// An absent value means root. The match is exact, so "Root" is an error.
Ref* SceneReader::targetOf(const char* attribute, const SceneDocument::Element& element, const char* value) {
  if (!value || std::strcmp(value, "root") == 0) return m_pRoot;
  if (std::strcmp(value, "owner") == 0) {
    if (!m_pOwner)
      log("scene file %s: line %d: the read has no owner for '%s'", m_strName.c_str(), lineOf(element.offset),
          attribute);
    return m_pOwner;
  }
  fail(element, std::string("attribute '") + attribute + "' is neither root nor owner");
  return nullptr;
}

void SceneReader::assignMember(Ref* target, const char* name, Node* node) {
  // Silent, because targetOf has already logged the missing owner.
  if (!target) return;
  bool handled = false;
  auto* own = dynamic_cast<MemberVariableAssigner*>(target);
  if (own) handled = own->onAssignMember(target, name, node);
  if (!handled && m_pOwnerAssigner && m_pOwnerAssigner != own) handled = m_pOwnerAssigner->onAssignMember(target, name, node);
  if (!handled) log("scene file %s: nobody takes the member '%s'", m_strName.c_str(), name);
}

// [SECTION] Sprite frames ----------------------------------------------------------------------

SpriteFrame* SceneReader::spriteFrame(const std::string& sheet, const std::string& frameName) {
  if (frameName.empty()) return nullptr;
  SpriteFrameCache* cache = SpriteFrameCache::getInstance();
  std::string sheetPath;
  if (!sheet.empty()) {
    sheetPath = resolvePath(sheet);
    // Once per reader: a sheet that failed to load is not tried again either.
    if (m_setLoadedSheets.insert(sheetPath).second) cache->addSpriteFramesWithFile(sheetPath);
  }
  // The look-up goes by frame name alone: the sheet only makes sure its frames are loaded, and a
  // frame of that name from another sheet is found as well.
  SpriteFrame* frame = cache->spriteFrameByName(frameName);
  if (!frame) reportMissingSceneFrame(sheetPath.c_str(), frameName.c_str());
  return frame;
}

// [SECTION] Failures ---------------------------------------------------------------------------

int SceneReader::lineOf(ptrdiff_t offset) const {
  if (offset < 0 || !m_pData) return 0;
  // In "<lyti>\n <A/>" the name A has offset 9; one newline precedes it, so the line is 2. An
  // offset past the text is clamped to its end.
  size_t end = std::min(static_cast<size_t>(offset), m_uSize);
  return 1 + static_cast<int>(std::count(m_pData, m_pData + end, '\n'));
}

void SceneReader::fail(const SceneDocument::Element& where, const std::string& what) { failAt(where.offset, what); }

void SceneReader::failAt(ptrdiff_t offset, const std::string& what) {
  // An empty m_strLastError means no failure, so `what` must not be empty. Later failures are
  // neither stored nor logged.
  if (!m_strLastError.empty()) return;
  m_strLastError = what;
  m_nLastErrorLine = lineOf(offset);
  log("scene file %s: line %d: %s", m_strName.c_str(), m_nLastErrorLine, what.c_str());
}

}  // namespace engine
