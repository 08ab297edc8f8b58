/*
 * Links native code to the JVM. One process-wide VM pointer has to be stored first; getEnv reads
 * it to find the calling thread's environment, attaching the thread if needed and leaving a
 * thread-key value so that its exit undoes the attachment. Method look-up starts from getEnv,
 * while string conversion and exception handling work on an environment passed in by the caller.
 * Pending exceptions end up in takeExceptionText, which reads their description through the same
 * string conversion.
 */
#include "android/native/JniHelper.h"

#include <android/log.h>
#include <pthread.h>

#include <atomic>

namespace engine {

namespace {

constexpr const char* kTag = "JniHelper";
// GetEnv and the attach arguments both use this version, so a thread gets the same interface
// whichever path it takes.
constexpr jint kJniVersion = JNI_VERSION_1_4;

// The release store pairs with the acquire loads: a thread that sees the pointer also sees what
// was written before it was stored.
std::atomic<JavaVM*> g_javaVM{nullptr};

// The key has to exist before getEnv stores a value under it; the once-control creates it a single
// time even when several threads attach together.
pthread_key_t g_envKey;
pthread_once_t g_envKeyOnce = PTHREAD_ONCE_INIT;

// Thread-key destructor: runs when a thread that getEnv attached exits (the key holds a value
// only for such threads), so the JVM does not keep a dead thread registered.
void detachCurrentThread(void*) {
  // The VM is read again at thread exit; if it has been set back to null by then, no detach is
  // made.
  if (JavaVM* vm = g_javaVM.load(std::memory_order_acquire)) vm->DetachCurrentThread();
}

void makeEnvKey() { pthread_key_create(&g_envKey, detachCurrentThread); }

// Takes the pending exception (if any) and answers its toString(), clearing everything that
// describing it may raise. Makes no lasting local reference.
std::string takeExceptionText(JNIEnv* env) {
  jthrowable thrown = env->ExceptionOccurred();
  if (!thrown) return std::string();
  // JNI allows very few calls while an exception is pending, so it is cleared before the look-ups
  // below. The local reference in `thrown` keeps the object usable after that.
  env->ExceptionClear();
  std::string text = "(no description)";
  jclass objectClass = env->FindClass("java/lang/Object");
  if (objectClass) {
    jmethodID toString = env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;");
    if (toString) {
      auto str = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
      // A toString() that throws leaves the placeholder text; one that returns null gives the
      // empty text.
      if (!env->ExceptionCheck()) text = JniHelper::jstring2string(env, str);
      if (str) env->DeleteLocalRef(str);
    }
    env->DeleteLocalRef(objectClass);
  }
  // Catches whatever FindClass, GetMethodID or toString() raised, so the caller goes on with
  // nothing pending.
  if (env->ExceptionCheck()) env->ExceptionClear();
  env->DeleteLocalRef(thrown);
  return text;
}

constexpr char16_t kReplacement = 0xFFFD;

// Picks the shortest form by range and puts six bits in each trailing byte. U+20AC takes the
// three-byte branch: 0xE0|2, 0x80|0x02, 0x80|0x2C, giving E2 82 AC. Surrogates are not checked
// here; utf16ToUtf8 replaces unpaired ones before calling.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

//------------------------------------------------------------------------------------------------
// VM and per-thread environment
//------------------------------------------------------------------------------------------------

void JniHelper::setJavaVM(JavaVM* vm) { g_javaVM.store(vm, std::memory_order_release); }

JavaVM* JniHelper::getJavaVM() { return g_javaVM.load(std::memory_order_acquire); }

JNIEnv* JniHelper::getEnv() {
  JavaVM* vm = getJavaVM();
  if (!vm) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "No JavaVM: the load hook has not run");
    return nullptr;
  }
  JNIEnv* env = nullptr;
  // A thread that is already attached returns just below without touching the key, so its exit
  // does not trigger a detach from here.
  jint status = vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
  if (status == JNI_OK) return env;
  if (status != JNI_EDETACHED) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "GetEnv failed (%d)", static_cast<int>(status));
    return nullptr;
  }
  pthread_once(&g_envKeyOnce, makeEnvKey);
  // Sixteen bytes hold a full Linux thread name with its terminator.
  char name[16] = "native";
  pthread_getname_np(pthread_self(), name, sizeof name);
  JavaVMAttachArgs args{kJniVersion, name, nullptr};
  if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK || !env) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "Failed to attach thread %s to the JVM", name);
    return nullptr;
  }
  // Only threads attached here get a key value, so only they are detached at exit.
  pthread_setspecific(g_envKey, env);
  return env;
}

//------------------------------------------------------------------------------------------------
// Method look-up and exceptions
//------------------------------------------------------------------------------------------------

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* className,
                                    const char* methodName, const char* signature) {
  // Reset first, so each failure path leaves it empty even when the caller reuses a filled one. A
  // class reference still held in it is not deleted here; the caller must release it beforehand.
  info = JniMethodInfo();
  if (!className || !methodName || !signature) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "getStaticMethodInfo: null class, method or signature");
    return false;
  }
  JNIEnv* env = getEnv();
  if (!env) return false;

  jclass classID = env->FindClass(className);
  if (!classID || env->ExceptionCheck()) {
    // The text is taken before logging, which also clears the exception; it is empty when the
    // look-up failed without raising one.
    std::string why = takeExceptionText(env);
    if (classID) env->DeleteLocalRef(classID);
    __android_log_print(ANDROID_LOG_ERROR, kTag, "Failed to find class %s (%s)", className, why.c_str());
    return false;
  }
  jmethodID methodID = env->GetStaticMethodID(classID, methodName, signature);
  if (!methodID || env->ExceptionCheck()) {
    std::string why = takeExceptionText(env);
    env->DeleteLocalRef(classID);
    __android_log_print(ANDROID_LOG_ERROR, kTag, "Failed to find static method %s.%s%s (%s)", className,
                        methodName, signature, why.c_str());
    return false;
  }
  // Filled only once both look-ups have succeeded; from here the class reference belongs to the
  // caller.
  info.env = env;
  info.classID = classID;
  info.methodID = methodID;
  return true;
}

bool JniHelper::clearException(JNIEnv* env, const char* context) {
  if (!env || !env->ExceptionCheck()) return false;
  std::string why = takeExceptionText(env);
  __android_log_print(ANDROID_LOG_ERROR, kTag, "Java exception in %s: %s", context ? context : "(call)",
                      why.c_str());
  return true;
}

//------------------------------------------------------------------------------------------------
// Strings
//------------------------------------------------------------------------------------------------

std::string JniHelper::jstring2string(JNIEnv* env, jstring str) {
  if (!env || !str) return std::string();
  // Counts UTF-16 units, not characters: an emoji outside the Basic Multilingual Plane counts as
  // two.
  jsize length = env->GetStringLength(str);
  if (length <= 0) return std::string();
  std::u16string units(static_cast<size_t>(length), u'\0');
  // Copies into our own buffer, so there are no pinned characters to release afterwards.
  env->GetStringRegion(str, 0, length, reinterpret_cast<jchar*>(units.data()));
  if (clearException(env, "jstring2string")) return std::string();
  return utf16ToUtf8(units);
}

jstring JniHelper::string2jstring(JNIEnv* env, std::string_view text) {
  if (!env) return nullptr;
  std::u16string units = utf8ToUtf16(text);
  // The length is passed explicitly, so a zero character inside the text does not cut the string
  // short.
  jstring str = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
  if (clearException(env, "string2jstring")) {
    if (str) env->DeleteLocalRef(str);
    return nullptr;
  }
  return str;
}

jstring JniHelper::string2jstring(JNIEnv* env, const char* text) {
  // A string_view must not be built from a null pointer, hence the substitution.
  return string2jstring(env, std::string_view(text ? text : ""));
}

std::u16string JniHelper::utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for the whole result: each unit written uses up at least one input byte, and a
  // four-byte sequence gives just two units.
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    size_t length;
    char32_t cp;
    // C0 and C1 are left out because they could only start overlong forms of ASCII. The mask keeps
    // the payload bits of the lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
    } else {
      out.push_back(kReplacement);  // stray continuation byte, overlong lead or beyond U+10FFFF
      ++i;
      continue;
    }
    // The second byte's range excludes overlong forms, surrogates (ED A0..BF) and code points
    // above U+10FFFF; a bad sequence is replaced as one unit up to the byte that broke it.
    size_t j = 1;
    // Also stops at the end of the text, so a truncated sequence leaves j below length and is
    // replaced like a broken one.
    for (; j < length && i + j < n; ++j) {
      const unsigned char c = static_cast<unsigned char>(text[i + j]);
      unsigned char lo = 0x80, hi = 0xBF;
      if (j == 1) {
        if (lead == 0xE0) lo = 0xA0;
        else if (lead == 0xED) hi = 0x9F;
        else if (lead == 0xF0) lo = 0x90;
        else if (lead == 0xF4) hi = 0x8F;
      }
      if (c < lo || c > hi) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    // E2 82 41 stops at j = 2: one U+FFFD is written, i moves on by 2, and 41 is then decoded by
    // itself as "A". As j starts at 1, the outer loop always advances.
    if (j < length) {
      out.push_back(kReplacement);
      i += j;
      continue;
    }
    i += length;
    if (cp >= 0x10000) {
      // For U+1F600 the remainder is 0xF600: its top ten bits, 0x3D, give D83D and its low ten,
      // 0x200, give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string JniHelper::utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Three bytes per unit is the upper bound; a surrogate pair needs four bytes for its two units.
  out.reserve(text.size() * 3);
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = text[i];
    // The pair test must come first, since a high surrogate also meets the lone-surrogate test
    // below. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, and the extra ++i skips the
    // second half.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;  // unpaired surrogate
    }
    appendUtf8(out, cp);
  }
  return out;
}

//------------------------------------------------------------------------------------------------
// Local frames
//------------------------------------------------------------------------------------------------

JniLocalFrame::JniLocalFrame(JNIEnv* env, jint capacity) : m_pEnv(env), m_bPushed(false) {
  if (!m_pEnv) return;
  if (m_pEnv->PushLocalFrame(capacity) == 0) {
    m_bPushed = true;
  } else {
    JniHelper::clearException(m_pEnv, "PushLocalFrame");
  }
}

JniLocalFrame::~JniLocalFrame() {
  // Passing null carries no reference over to the outer frame, so nothing made inside may be used
  // after this point.
  if (m_bPushed) m_pEnv->PopLocalFrame(nullptr);
}

}  // namespace engine
