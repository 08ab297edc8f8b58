package com.korvel.platform.host;

// Native side of this class (exported by libgame.so, android/jni/), exact C symbols:
//   void Java_com_korvel_platform_host_GameRenderer_nativeInit(JNIEnv*, jobject, jint width, jint height)
//   void Java_com_korvel_platform_host_GameRenderer_nativeRender(JNIEnv*, jobject)
//   void Java_com_korvel_platform_host_GameRenderer_nativeOnPause(JNIEnv*, jobject)
//   void Java_com_korvel_platform_host_GameRenderer_nativeOnResume(JNIEnv*, jobject)
//   void Java_com_korvel_platform_host_GameRenderer_nativeTouchesBegin(JNIEnv*, jobject, jint id, jfloat x, jfloat y)
//   void Java_com_korvel_platform_host_GameRenderer_nativeTouchesMove(JNIEnv*, jobject, jint id, jfloat x, jfloat y)
//   void Java_com_korvel_platform_host_GameRenderer_nativeTouchesEnd(JNIEnv*, jobject, jint id, jfloat x, jfloat y)
//   void Java_com_korvel_platform_host_GameRenderer_nativeInsertText(JNIEnv*, jobject, jstring text)
//   void Java_com_korvel_platform_host_GameRenderer_nativeDeleteBackward(JNIEnv*, jobject)
//   void Java_com_korvel_platform_host_GameRenderer_nativeSetRecording(JNIEnv*, jobject, jboolean on)
//   void Java_com_korvel_platform_host_GameRenderer_nativeSaveFrame(JNIEnv*, jobject, jstring path)
//   void Java_com_korvel_platform_host_GameRenderer_nativeSetPaths(JNIEnv*, jobject, jstring resourceRoot,
//                                                                  jstring writablePath)
//   void Java_com_korvel_platform_host_GameRenderer_nativeEnd(JNIEnv*, jclass)
// All are called on the GL thread. nativeEnd is the GL thread's last call before it ends: the
// game's scenes and the script engine are torn down there, on their own thread, so the process
// may exit once the thread has ended. nativeSetPaths runs once before the first nativeInit and
// gives the file utilities the package root and the writable directory (both end with '/');
// when the library does not export it, the host warns and goes on. Touch coordinates are in
// surface pixels, y down. Native code may call the static Java method
//   GameRenderer.terminateProcess()  signature "()V"
// to end the run once the director has ended (the host stops after the current frame), and
//   GameRenderer.recordLine(String line)  signature "(Ljava/lang/String;)V"
// for each audio call of the engine while recording is on (the host's --record file).
// nativeInsertText hands typed text (any Unicode) to the text field attached to the keyboard;
// nativeDeleteBackward is the keyboard's delete key.

/**
 * The renderer of the host: owns the GL thread's calls into the library, the way the Android
 * app's GLSurfaceView renderer does. Every native is called on the thread that runs run().
 */
public final class GameRenderer {
    private static volatile boolean terminateRequested;

    private native void nativeInit(int width, int height);

    private native void nativeRender();

    private native void nativeOnPause();

    private native void nativeOnResume();

    private native void nativeTouchesBegin(int id, float x, float y);

    private native void nativeTouchesMove(int id, float x, float y);

    private native void nativeTouchesEnd(int id, float x, float y);

    private native void nativeInsertText(String text);

    private native void nativeDeleteBackward();

    private native void nativeSetRecording(boolean on);

    private native void nativeSaveFrame(String path);

    private static native void nativeEnd();

    private static volatile CallLog callLog;

    /** Called by native code with one audio line while recording is on. */
    public static void recordLine(String line) {
        CallLog log = callLog;
        if (log != null) {
            log.write(line);
        }
    }

    /** Starts (or, with null, ends) recording the library's audio calls and the Java side's calls. */
    void record(CallLog log) {
        callLog = log;
        com.korvel.platform.Recorder.setSink(log);
        nativeSetRecording(log != null);
    }

    private native void nativeSetPaths(String resourceRoot, String writablePath);

    /** Called by native code when the run has ended (the director ended). */
    public static void terminateProcess() {
        terminateRequested = true;
    }

    static boolean isTerminateRequested() {
        return terminateRequested;
    }

    void setPaths(String resourceRoot, String writablePath) {
        try {
            nativeSetPaths(resourceRoot, writablePath);
        } catch (UnsatisfiedLinkError e) {
            System.err.println("host: the library has no nativeSetPaths; resource and writable folders not passed");
        }
    }

    void init(int width, int height) {
        nativeInit(width, height);
    }

    void render() {
        nativeRender();
    }

    void pause() {
        nativeOnPause();
    }

    void resume() {
        nativeOnResume();
    }

    void touchBegin(int id, float x, float y) {
        nativeTouchesBegin(id, x, y);
    }

    void touchMove(int id, float x, float y) {
        nativeTouchesMove(id, x, y);
    }

    void touchEnd(int id, float x, float y) {
        nativeTouchesEnd(id, x, y);
    }

    void insertText(String text) {
        nativeInsertText(text);
    }

    void deleteBackward() {
        nativeDeleteBackward();
    }

    void saveFrame(String path) {
        nativeSaveFrame(path);
    }

    /** The GL thread's last call into the library (see nativeEnd). */
    static void endGlThread() {
        nativeEnd();
    }
}
