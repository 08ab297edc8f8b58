// JniHelper: the engine's Java call utility.
//
// Holds the JavaVM that the library's load hook hands over, gives every native thread its own
// JNIEnv (attaching the thread on first use and detaching it when the thread exits), looks up
// static Java methods, and converts texts between UTF-8 and Java strings through UTF-16, so
// every Unicode character (emoji and other characters outside the Basic Multilingual Plane
// among them) crosses unchanged. The JVM's "modified UTF-8" (GetStringUTFChars/NewStringUTF)
// is never used: it encodes such characters as two three-byte surrogates, which the rest of
// the program would not read as UTF-8.
//
// Local references: every local reference made inside these functions is deleted before they
// return. References handed to the caller (the class of a JniMethodInfo, a new jstring) are the
// caller's; wrap the work in a JniLocalFrame (or hold them in JniLocalRef) to release them.
//
// Thread safety: all functions may be called from any thread. A JNIEnv is valid only on the
// thread that got it.
#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace engine {

struct JniMethodInfo {
  JNIEnv* env = nullptr;
  jclass classID = nullptr;  // local reference, owned by the caller
  jmethodID methodID = nullptr;
};

class JniHelper {
 public:
  // Stores the VM (the load hook calls this once). Passing nullptr forgets it.
  static void setJavaVM(JavaVM* vm);
  static JavaVM* getJavaVM();

  // The calling thread's environment. A thread the JVM does not know yet is attached (under the
  // native thread's name) and detached again when it exits. Threads the JVM attached itself
  // (Java threads calling natives) are left alone. Returns nullptr when no VM is set or
  // attaching fails (logged).
  static JNIEnv* getEnv();

  // Finds `className` (slash form, "com/korvel/platform/PlatformGame") and its static method
  // `methodName` with the JNI `signature` on the calling thread's environment. On success fills
  // `info` (the class is a new local reference the caller deletes) and answers true. On failure
  // logs the class, method and signature with the Java exception's text, clears the pending
  // exception, deletes what it made and answers false; `info` is then left empty.
  static bool getStaticMethodInfo(JniMethodInfo& info, const char* className,
                                  const char* methodName, const char* signature);

  // When a Java exception is pending: logs `context` with the exception's text, clears it and
  // answers true. Otherwise answers false. Call after every call into Java.
  static bool clearException(JNIEnv* env, const char* context);

  // Java string -> UTF-8. A null string gives the empty text. Unpaired surrogates become U+FFFD.
  static std::string jstring2string(JNIEnv* env, jstring str);
  // UTF-8 -> new Java string (a local reference owned by the caller). Invalid UTF-8 sequences
  // become U+FFFD. A null `text` counts as the empty text. Returns nullptr only when the JVM
  // cannot allocate the string (the error is logged and cleared).
  static jstring string2jstring(JNIEnv* env, std::string_view text);
  static jstring string2jstring(JNIEnv* env, const char* text);

  // The conversions themselves (no JVM needed).
  static std::u16string utf8ToUtf16(std::string_view text);
  static std::string utf16ToUtf8(std::u16string_view text);
};

// Scope guard for local references: everything made while it lives is released when it goes.
// If the frame cannot be pushed (the JVM is out of memory) the error is logged and cleared and
// ok() is false; nothing is popped then.
class JniLocalFrame {
 public:
  explicit JniLocalFrame(JNIEnv* env, jint capacity = 16);
  ~JniLocalFrame();
  JniLocalFrame(const JniLocalFrame&) = delete;
  JniLocalFrame& operator=(const JniLocalFrame&) = delete;
  bool ok() const { return m_bPushed; }

 private:
  JNIEnv* m_pEnv;
  bool m_bPushed;
};

// Owns one local reference and deletes it on destruction.
template <typename T>
class JniLocalRef {
 public:
  JniLocalRef(JNIEnv* env, T ref) : m_pEnv(env), m_ref(ref) {}
  ~JniLocalRef() {
    if (m_ref) m_pEnv->DeleteLocalRef(m_ref);
  }
  JniLocalRef(const JniLocalRef&) = delete;
  JniLocalRef& operator=(const JniLocalRef&) = delete;
  T get() const { return m_ref; }
  explicit operator bool() const { return m_ref != nullptr; }

 private:
  JNIEnv* m_pEnv;
  T m_ref;
};

}  // namespace engine
