// ZynMath: the formula service. It exists only as a fixed interface for the scripts (script
// class `Zyn.Math`); no formula is stored or evaluated: every operation returns its constant.
// Thread safety: none needed (no state).
#pragma once

#include <string>

class ZynMath {
 public:
  virtual ~ZynMath() = default;

  // Called by the script binding's "ctor" hook; does nothing.
  virtual void autorelease() {}

  // Always true; nothing is stored.
  static bool loadFormulaToMap(std::string name, std::string formula, std::string args);
  // Does nothing.
  static void clearFormula();
  // Always 0.
  static double getValue(std::string name, int a);
  static double getValue(std::string name, int a, int b);
  static double getValue(std::string name, int a, int b, int c);
};
