/*
 * Builds text labels from scene attributes. createNode supplies an empty TextLabel;
 * applyProperties then checks the node's type, has applyLabelProperties set the text attributes,
 * sets the flips and ends in NodeLoader::applyProperties. The text step is static because it also
 * serves labels held inside menu items. A false return stops the steps after it but undoes nothing
 * already set on the label.
 */
#include "engine/scenereader/LabelLoader.h"

#include "engine/2d/TextLabel.h"
#include "engine/scenereader/SceneAttributes.h"

#include <cstring>

namespace engine {

LabelLoader* LabelLoader::loader() {
  auto* l = new LabelLoader();
  l->autorelease();
  return l;
}

Node* LabelLoader::createNode(Node* parent, SceneReader* reader) { return TextLabel::create(); }

bool LabelLoader::applyLabelProperties(TextLabel* label, SceneAttributes& attrs) {
  // Font, size, box and alignment first, so the text renders once with all of them.
  if (auto v = attrs.string(SceneAttr::Font)) label->setFontName(*v);
  if (auto v = attrs.number(SceneAttr::FontSize)) {
    // The number parser accepts zero and negatives, so the range is checked here: "0" or "-12"
    // returns before the box, alignment or text is touched.
    if (*v <= 0) {
      attrs.fail(SceneAttr::FontSize, "is not a positive number");
      return false;
    }
    label->setFontSize(*v);
  }
  if (auto v = attrs.size(SceneAttr::Dimensions)) label->setDimensions(*v);
  if (const char* a = attrs.text(SceneAttr::HAlign)) {
    if (std::strcmp(a, "left") == 0) label->setHorizontalAlignment(TextHAlignment::LEFT);
    else if (std::strcmp(a, "center") == 0) label->setHorizontalAlignment(TextHAlignment::CENTER);
    else if (std::strcmp(a, "right") == 0) label->setHorizontalAlignment(TextHAlignment::RIGHT);
    else attrs.fail(SceneAttr::HAlign, "is none of left, center, right");
  }
  if (const char* a = attrs.text(SceneAttr::VAlign)) {
    if (std::strcmp(a, "top") == 0) label->setVerticalAlignment(TextVAlignment::TOP);
    else if (std::strcmp(a, "center") == 0) label->setVerticalAlignment(TextVAlignment::CENTER);
    else if (std::strcmp(a, "bottom") == 0) label->setVerticalAlignment(TextVAlignment::BOTTOM);
    else attrs.fail(SceneAttr::VAlign, "is none of top, center, bottom");
  }
  // A wrong alignment word above only records an error and runs on to here. The check also catches
  // a malformed fontSize or dimensions, whose empty result looks just like an absent attribute.
  if (!attrs.ok()) return false;
  if (auto v = attrs.string(SceneAttr::Text)) label->setString(*v);
  return true;
}

bool LabelLoader::applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) {
  auto* label = dynamic_cast<TextLabel*>(node);
  if (!label) {
    attrs.fail(SceneAttr::Class, "makes a node that is not a label");
    return false;
  }
  if (!applyLabelProperties(label, attrs)) return false;
  if (auto v = attrs.boolean(SceneAttr::FlipX)) label->setFlipX(*v);
  if (auto v = attrs.boolean(SceneAttr::FlipY)) label->setFlipY(*v);
  return NodeLoader::applyProperties(node, parent, attrs, reader);
}

}  // namespace engine
