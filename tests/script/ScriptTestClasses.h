// Small native classes bound only in the script tests: they expose every argument and result
// conversion of the binding layer, an engine object whose lifetime the test controls, and a
// derived engine class for parent prototypes and object-argument checks.
#pragma once

#include <jsapi.h>

#include <cstdint>
#include <string>

#include "engine/base/Ref.h"

namespace scripttest {

struct Conversions {
  static int32_t int32(int32_t v) { return v; }
  static uint32_t uint32(uint32_t v) { return v; }
  static int32_t uint16(uint16_t v) { return v; }
  static int32_t byte(uint8_t v) { return v; }
  static double number(double v) { return v; }
  static double single(float v) { return v; }
  static bool boolean(bool v) { return v; }
  static std::string text(std::string v) { return v; }
  static int32_t textBytes(const std::string& v) { return static_cast<int32_t>(v.size()); }
  static int64_t int64(int64_t v) { return v; }
  static double int64AsNumber(int64_t v) { return static_cast<double>(v); }
  static int64_t int64FromNumber(double v) { return static_cast<int64_t>(v); }
  static int32_t sum3(int32_t a, int32_t b, int32_t c) { return a + b + c; }
  static int32_t pick1(int32_t a) { return a; }
  static int32_t pick2(int32_t a, int32_t b) { return a * 100 + b; }
};

// An engine object with a counter; counts live instances.
class Counter : public engine::Ref {
 public:
  Counter() { ++s_live; s_last = this; }
  ~Counter() override {
    --s_live;
    if (s_last == this) s_last = nullptr;
  }
  int add(int n) { m_n += n; return m_n; }
  int value() const { return m_n; }
  static Counter* make() { auto* c = new Counter(); c->autorelease(); return c; }
  static int live() { return s_live; }
  static Counter* last() { return s_last; }

 private:
  int m_n = 0;
  static inline int s_live = 0;
  static inline Counter* s_last = nullptr;
};

class LabelledCounter : public Counter {
 public:
  std::string label() const { return "labelled"; }
  // Object arguments: a Counter (any derived one) and a LabelledCounter only.
  int addFrom(Counter* other) { return add(other->value()); }
  int addFromLabelled(LabelledCounter* other) { return add(other->value()); }
  static LabelledCounter* make() { auto* c = new LabelledCounter(); c->autorelease(); return c; }
};

// Registers `Test.Conversions`, `Test.Counter` and `Test.LabelledCounter` (parent Counter).
void registerTestClasses(JSContext* cx, JS::HandleObject global);

}  // namespace scripttest
