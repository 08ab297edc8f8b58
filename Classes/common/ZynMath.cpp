/*
 * Answers every formula call with a constant, true or 0.0, without looking at the arguments.
 */
#include "Classes/common/ZynMath.h"

bool ZynMath::loadFormulaToMap(std::string, std::string, std::string) { return true; }

void ZynMath::clearFormula() {}

double ZynMath::getValue(std::string, int) { return 0.0; }

double ZynMath::getValue(std::string, int, int) { return 0.0; }

double ZynMath::getValue(std::string, int, int, int) { return 0.0; }
