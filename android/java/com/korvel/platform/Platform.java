package com.korvel.platform;

/**
 * The platform class of the Java side: its account SDK and activity report logins, logouts,
 * the end of the run and audio focus to native code through these natives, each of which acts
 * at once on the calling thread.
 */
public final class Platform {
    public native void nativeLogin(String uid);

    public native void nativeLogout();

    public native void nativeExit();

    public native void nativePauseMusic();

    public native void nativeResumeMusic();
}
