// The binding layer's bootstrap script, evaluated by the script host before any registration.
//
// It evaluates to a function that takes the native `newInstance(prototype)` and returns
// `extend`, the script-side class extension that registration gives every bound class
// constructor (and every class made by it):
//
//   var Hero = engine.Sprite.extend({
//     ctor: function () { this._super(); this.hp = 10; },   // _super: the parent's method
//     onEnter: function () { this._super(); ... },
//   });
//   var h = new Hero();        // runs "ctor" with the arguments given to new
//
// `new Sub(...)` makes an object of the nearest bound class on Sub's prototype chain (so it can
// hold a native object), then calls its "ctor" with the arguments; the inherited native "ctor"
// hook creates and links the native object. A method that mentions `_super` is wrapped so that
// `this._super` is the parent's method of the same name during the call.
#pragma once

namespace engine::jsb {

inline constexpr const char kBootstrapSource[] = R"JS((function (newInstance) {
  'use strict';
  var usesSuper = /\b_super\b/;
  function wrap(fn, parentFn) {
    return function () {
      var had = Object.prototype.hasOwnProperty.call(this, '_super');
      var saved = this._super;
      this._super = parentFn;
      try {
        return fn.apply(this, arguments);
      } finally {
        if (had) this._super = saved; else delete this._super;
      }
    };
  }
  function extend(props) {
    var parentProto = this.prototype;
    var proto = Object.create(parentProto);
    for (var name in props) {
      var value = props[name];
      var parentValue = parentProto[name];
      if (typeof value === 'function' && typeof parentValue === 'function' &&
          usesSuper.test(Function.prototype.toString.call(value))) {
        proto[name] = wrap(value, parentValue);
      } else {
        proto[name] = value;
      }
    }
    var Class = function () {
      var self = newInstance(Class.prototype);
      if (typeof self.ctor === 'function') self.ctor.apply(self, arguments);
      return self;
    };
    Class.prototype = proto;
    Object.defineProperty(proto, 'constructor',
                          {value: Class, writable: true, configurable: true, enumerable: false});
    Object.defineProperty(Class, 'extend',
                          {value: extend, writable: true, configurable: true, enumerable: false});
    return Class;
  }
  return extend;
}))JS";

}  // namespace engine::jsb
