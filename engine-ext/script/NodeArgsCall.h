// Calls of a script delegate's functions whose arguments are the script objects of native nodes
// (a table view and a cell, a carousel), perhaps followed by an integer (an index, a page), as
// the table-view and carousel delegates make them.
//
// A node without a script object (or none given), like a delegate whose script host has gone,
// makes no call: the result is NotDefined, so the caller keeps the default it keeps for a
// function that is not defined. A thrown error is reported as ScriptDelegate::call reports it.
//
// Thread safety: GL thread only.
#pragma once

#include <jsapi.h>

#include <cstdint>

#include "engine-ext/script/ScriptDelegate.h"

namespace engine {
class Node;
}

namespace engine::jsb {

// delegate[name](node)
CallResult callWithNode(const ScriptDelegate& delegate, const char* name, Node* node, JS::MutableHandleValue rval);
// delegate[name](node, value)
CallResult callWithNodeAndInt(const ScriptDelegate& delegate, const char* name, Node* node, int32_t value,
                              JS::MutableHandleValue rval);
// delegate[name](first, second); the answer is not kept.
CallResult callWithNodes(const ScriptDelegate& delegate, const char* name, Node* first, Node* second);

// After an answer that did not convert: the error its own valueOf threw, when there is one, goes
// to the script host's error reporter like a thrown callback's.
void reportConversionError(JSContext* cx);

}  // namespace engine::jsb
