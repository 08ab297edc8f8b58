package com.korvel.platform;

/**
 * The device class: the static methods native code calls for device information, local
 * notifications and URL opening. This stand-in answers from settable values (see Recorder; the
 * defaults describe the host machine) and records every call with its thread.
 */
public final class PlatformGame {
    public static final Recorder RECORDER = new Recorder("PlatformGame");

    private PlatformGame() {
    }

    public static String jniGetDeviceId() {
        RECORDER.record("jniGetDeviceId");
        return RECORDER.answer("jniGetDeviceId", null, "host-device-0001");
    }

    public static int jniGetAccountChannel() {
        RECORDER.record("jniGetAccountChannel");
        return RECORDER.answerInt("jniGetAccountChannel", 7);
    }

    /** 1 when a network is connected. */
    public static int jniGetNetworkState() {
        RECORDER.record("jniGetNetworkState");
        return RECORDER.answerInt("jniGetNetworkState", 1);
    }

    public static String jniGetAppVersion() {
        RECORDER.record("jniGetAppVersion");
        return RECORDER.answer("jniGetAppVersion", null, "1.0.0");
    }

    public static void jniOpenUrl(String url) {
        RECORDER.record("jniOpenUrl", url);
        RECORDER.check("jniOpenUrl");
    }

    public static String jniGetDeviceIdType() {
        RECORDER.record("jniGetDeviceIdType");
        return RECORDER.answer("jniGetDeviceIdType", null, "host");
    }

    public static String jniGetDeviceName() {
        RECORDER.record("jniGetDeviceName");
        return RECORDER.answer("jniGetDeviceName", null, "Linux host");
    }

    public static void jniAddNotification(String key, int seconds, String text) {
        RECORDER.record("jniAddNotification", key, seconds, text);
        RECORDER.check("jniAddNotification");
    }

    public static void jniAddNotificationInWeek(String key, int a, int b, int c, String text) {
        RECORDER.record("jniAddNotificationInWeek", key, a, b, c, text);
        RECORDER.check("jniAddNotificationInWeek");
    }

    public static void delAllNotification() {
        RECORDER.record("delAllNotification");
        RECORDER.check("delAllNotification");
    }

    /** 1 or 2 for the two kinds of network the game tells apart, anything else for none. */
    public static int jniGetNetType() {
        RECORDER.record("jniGetNetType");
        return RECORDER.answerInt("jniGetNetType", 1);
    }

    /** The generic device query: "Cmd=..." in, an answer text out. */
    public static String jniPlatformGameCall(String command) {
        RECORDER.record("jniPlatformGameCall", command);
        return RECORDER.answer("jniPlatformGameCall", command, defaultGameCall(command));
    }

    private static String defaultGameCall(String command) {
        if ("Cmd=PLATFORM_GAME_CMD_DEV_TYPE".equals(command)) {
            return System.getProperty("os.arch", "unknown");
        }
        if ("Cmd=PLATFORM_GAME_CMD_DEV_OS_VER".equals(command)) {
            return System.getProperty("os.name", "") + " " + System.getProperty("os.version", "");
        }
        if ("Cmd=PLATFORM_GAME_CMD_DEV_MEMSIZE".equals(command)) {
            return Long.toString(Runtime.getRuntime().maxMemory() / (1024 * 1024));
        }
        return "";
    }
}
