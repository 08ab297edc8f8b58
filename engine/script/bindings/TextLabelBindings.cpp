// The engine's TTF label in the script namespace `engine`, registered with the core classes:
//   engine.TextLabel.create(text, fontName, fontSize)
//   engine.TextLabel.create(text, fontName, fontSize, dimensions)
//   engine.TextLabel.create(text, fontName, fontSize, dimensions, hAlignment)
//   engine.TextLabel.create(text, fontName, fontSize, dimensions, hAlignment, vAlignment)
//   label.setString / getString, setFontName / getFontName, setFontSize / getFontSize,
//   setDimensions / getDimensions, setHorizontalAlignment / getHorizontalAlignment,
//   setVerticalAlignment / getVerticalAlignment, initWithString, updateTexture;
//   the stroke: setStroke(colour), setStrokeAtt(colour, step), stroke(), strokeDefault(), unStroke()
//   (colours are objects with numeric r, g, b); setDelegate comes with the extension additions;
//   colour, opacity and the sprite methods come from engine.Sprite.
// Alignments are integers: horizontal 0 left, 1 centre, 2 right; vertical 0 top, 1 centre,
// 2 bottom. Another value is logged and changes nothing (create answers null).
#include "engine/2d/TextLabel.h"
#include "engine/base/Log.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/bindings/CoreBindings.h"

namespace engine::jsb {

// Specialised for the constructor registered at the end of the file, and placed before that use as
// C++ requires. The namespace is closed and reopened later because a specialisation cannot be
// declared inside the unnamed namespace that holds the wrappers.
template <>
struct NativeFactory<TextLabel> {
  static TextLabel* create() {
    auto* label = new TextLabel();
    // init() runs before the label is handed out, so a label constructed without text is already
    // set up when the script calls its setters. The reference from new passes to the caller.
    label->init();
    return label;
  }
};

}  // namespace engine::jsb

namespace {

namespace jsb = engine::jsb;
using engine::Size;
using engine::TextHAlignment;
using engine::TextLabel;
using engine::TextVAlignment;

// Writes *out only when it returns true. Callers leave their variable uninitialised and depend on
// this, so they must test the result before using it.
bool hAlignmentFrom(int value, TextHAlignment* out) {
  // Checked before the cast so that no value outside the three enumerators gets through: 0 and 2
  // pass, -1 and 3 are logged and refused.
  if (value < 0 || value > 2) {
    engine::log("TextLabel: horizontal alignment %d is not 0, 1 or 2", value);
    return false;
  }
  *out = static_cast<TextHAlignment>(value);
  return true;
}

// Keeps the same contract as hAlignmentFrom; it is separate because the enum type and the logged
// text differ.
bool vAlignmentFrom(int value, TextVAlignment* out) {
  if (value < 0 || value > 2) {
    engine::log("TextLabel: vertical alignment %d is not 0, 1 or 2", value);
    return false;
  }
  *out = static_cast<TextVAlignment>(value);
  return true;
}

// The shortest form leaves the dimensions and alignments to the native create. The longer forms
// fill in what the script omitted: create4 supplies left and top, create5 only top.
TextLabel* create3(std::string text, std::string font, float size) { return TextLabel::create(text, font, size); }
TextLabel* create4(std::string text, std::string font, float size, Size dims) {
  return TextLabel::create(text, font, size, dims, TextHAlignment::LEFT, TextVAlignment::TOP);
}
TextLabel* create5(std::string text, std::string font, float size, Size dims, int h) {
  TextHAlignment ha;
  // The check precedes the native call, so for h = 5 no label is made and the script receives
  // null, not an exception.
  if (!hAlignmentFrom(h, &ha)) return nullptr;
  return TextLabel::create(text, font, size, dims, ha, TextVAlignment::TOP);
}
TextLabel* create6(std::string text, std::string font, float size, Size dims, int h, int v) {
  TextHAlignment ha;
  TextVAlignment va;
  // The horizontal value is tested first and || stops at the first failure. With h = 1 and v = 3
  // the vertical message is logged; with h = 7 and v = 3 only the horizontal one is. Past this
  // line both variables are set.
  if (!hAlignmentFrom(h, &ha) || !vAlignmentFrom(v, &va)) return nullptr;
  return TextLabel::create(text, font, size, dims, ha, va);
}

// Spells out zero dimensions with left and top alignment, since this form has no arguments for
// them.
bool initWithString3(TextLabel* self, std::string text, std::string font, float size) {
  return self->initWithString(text, font, size, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
}
bool initWithString6(TextLabel* self, std::string text, std::string font, float size, Size dims, int h, int v) {
  TextHAlignment ha;
  TextVAlignment va;
  // Returning false here means initWithString has not been called, so a bad alignment leaves the
  // existing label as it was.
  if (!hAlignmentFrom(h, &ha) || !vAlignmentFrom(v, &va)) return false;
  return self->initWithString(text, font, size, dims, ha, va);
}

void setString(TextLabel* self, std::string text) { self->setString(text); }
std::string getString(TextLabel* self) { return self->getString(); }
void setFontName(TextLabel* self, std::string name) { self->setFontName(name); }
std::string getFontName(TextLabel* self) { return self->getFontName(); }
void setDimensions(TextLabel* self, Size dims) { self->setDimensions(dims); }
Size getDimensions(TextLabel* self) { return self->getDimensions(); }
void setHAlignment(TextLabel* self, int value) {
  TextHAlignment a;
  // A refused value skips the setter, so the label keeps its alignment; the script sees only
  // undefined, and the reason is in the log.
  if (hAlignmentFrom(value, &a)) self->setHorizontalAlignment(a);
}
// The cast mirrors hAlignmentFrom, so a value read here can be given back to
// setHorizontalAlignment unchanged.
int getHAlignment(TextLabel* self) { return static_cast<int>(self->getHorizontalAlignment()); }
void setVAlignment(TextLabel* self, int value) {
  TextVAlignment a;
  if (vAlignmentFrom(value, &a)) self->setVerticalAlignment(a);
}
int getVAlignment(TextLabel* self) { return static_cast<int>(self->getVerticalAlignment()); }
bool updateTexture(TextLabel* self) { return self->updateTexture(); }

// initWithString has forms for three and six arguments only, unlike create, which also takes four
// and five. Colour and opacity have no entries because they come through the parent class.
const JSFunctionSpec kTextLabelMethods[] = {
    JSB_METHOD_OVERLOADS("initWithString", TextLabel, 3, &initWithString3, &initWithString6),
    JSB_METHOD("setString", TextLabel, &setString, 1),
    JSB_METHOD("getString", TextLabel, &getString, 0),
    JSB_METHOD("setFontName", TextLabel, &setFontName, 1),
    JSB_METHOD("getFontName", TextLabel, &getFontName, 0),
    JSB_METHOD("setFontSize", TextLabel, &TextLabel::setFontSize, 1),
    JSB_METHOD("getFontSize", TextLabel, &TextLabel::getFontSize, 0),
    JSB_METHOD("setDimensions", TextLabel, &setDimensions, 1),
    JSB_METHOD("getDimensions", TextLabel, &getDimensions, 0),
    JSB_METHOD("setHorizontalAlignment", TextLabel, &setHAlignment, 1),
    JSB_METHOD("getHorizontalAlignment", TextLabel, &getHAlignment, 0),
    JSB_METHOD("setVerticalAlignment", TextLabel, &setVAlignment, 1),
    JSB_METHOD("getVerticalAlignment", TextLabel, &getVAlignment, 0),
    JSB_METHOD("updateTexture", TextLabel, &updateTexture, 0),
    JSB_METHOD("setStroke", TextLabel, &TextLabel::setStroke, 1),
    JSB_METHOD("setStrokeAtt", TextLabel, &TextLabel::setStrokeAtt, 2),
    JSB_METHOD("stroke", TextLabel, &TextLabel::stroke, 0),
    JSB_METHOD("strokeDefault", TextLabel, &TextLabel::strokeDefault, 0),
    JSB_METHOD("unStroke", TextLabel, &TextLabel::unStroke, 0),
    JSB_CTOR_HOOK(TextLabel),
    JS_FS_END};

// The four functions take 3, 4, 5 and 6 arguments, so the argument count alone tells them apart. A
// new form with one of these counts would lose that property.
const JSFunctionSpec kTextLabelStatics[] = {
    JSB_STATIC_OVERLOADS("create", TextLabel, 3, &create3, &create4, &create5, &create6), JS_FS_END};

}  // namespace

namespace engine::jsb {

// Must run after Sprite has been registered, because Sprite is the parent class, and before the
// text input classes, whose TextField extends TextLabel.
void registerTextLabel(JSContext* cx, JS::HandleObject global) {
  JS::RootedObject ns(cx, jsb::engineNamespace(cx, global));
  if (!ns) return;
  // A static local is built on the first call and lives until the program ends, so pointers to it
  // or to its strings remain valid after this function returns.
  static const jsb::ClassSpec kSpec = {"TextLabel", "engine::TextLabel", "engine/script/bindings/TextLabelBindings",
                                       "js_engine_TextLabel_"};
  jsb::registerClass<TextLabel, engine::Sprite>(cx, ns, kSpec, jsb::countedConstructor<TextLabel, 0>,
                                                kTextLabelMethods, kTextLabelStatics);
}

}  // namespace engine::jsb
