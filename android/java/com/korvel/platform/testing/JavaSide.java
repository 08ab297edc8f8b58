package com.korvel.platform.testing;

import com.korvel.platform.Platform;
import com.korvel.platform.PlatformGame;
import com.korvel.platform.Recorder;
import com.korvel.platform.api.PlatformMgr;

/**
 * What native tests reach on the Java side, as static methods with plain arguments: load the
 * library, set answers and failures, read the recorded calls, and make inbound calls from Java
 * threads. Recorders are named "PlatformGame" and "PlatformMgr".
 */
public final class JavaSide {
    private JavaSide() {
    }

    /** System.load from a class of the application class loader, so the JVM binds the
     * library's natives for the classes of this jar and calls its load hook. */
    public static void load(String path) {
        System.load(path);
    }

    public static void reset() {
        PlatformGame.RECORDER.reset();
        PlatformMgr.reset();
    }

    static Recorder recorder(String name) {
        if ("PlatformGame".equals(name)) {
            return PlatformGame.RECORDER;
        }
        if ("PlatformMgr".equals(name)) {
            return PlatformMgr.RECORDER;
        }
        throw new IllegalArgumentException("no recorder named " + name);
    }

    public static void setAnswer(String recorder, String key, String value) {
        recorder(recorder).setAnswer(key, value);
    }

    public static void clearAnswer(String recorder, String key) {
        recorder(recorder).clearAnswer(key);
    }

    public static void setFailure(String recorder, String method, String message) {
        recorder(recorder).setFailure(method, message);
    }

    public static int callCount(String recorder) {
        return recorder(recorder).size();
    }

    /** Call `index` as {method, thread name, thread id, arguments...} (arguments may be null). */
    public static String[] call(String recorder, int index) {
        Recorder.Call c = recorder(recorder).get(index);
        String[] out = new String[3 + c.args.length];
        out[0] = c.method;
        out[1] = c.threadName;
        out[2] = Long.toString(c.threadId);
        System.arraycopy(c.args, 0, out, 3, c.args.length);
        return out;
    }

    public static void setInbound(String module, String action, String inAction, String inParams) {
        PlatformMgr.setInbound(module, action, inAction, inParams);
    }

    /** One inbound call on the calling thread; answers native code's answer. */
    public static String nativeCall(String action, String params) {
        return PlatformMgr.nativeCall(action, params);
    }

    /**
     * Starts `threads` Java threads ("java-caller-0", ...) that each make `calls` inbound calls
     * nativeCall(action, "Thread=t|Seq=i" + ("|" + extra when not empty)) as fast as they can,
     * all released at once; "{t}" and "{i}" in `extra` become the thread and call numbers. Answers a description of every call that threw or answered
     * something other than the empty text; empty when all went well.
     */
    public static String[] nativeCallFromThreads(int threads, final int calls, final String action,
                                                 final String extra) throws InterruptedException {
        return Workers.runAll(threads, "java-caller-", (id, problem) -> {
            for (int i = 0; i < calls; i++) {
                String params = "Thread=" + id + "|Seq=" + i;
                if (extra != null && !extra.isEmpty()) {
                    params += "|" + extra.replace("{t}", Integer.toString(id)).replace("{i}", Integer.toString(i));
                }
                String answer = PlatformMgr.nativeCall(action, params);
                if (answer == null || !answer.isEmpty()) {
                    problem.accept("thread " + id + " call " + i + " answered " + answer);
                }
            }
        });
    }

    /**
     * Calls the Platform native `method` ("nativeLogin" takes `arg`, may be null), on a new Java
     * thread named "java-platform" when `onNewThread`, else on the calling thread. Answers the
     * name of the thread it ran on, or "error: ..." when the native threw.
     */
    public static String callPlatform(final String method, final String arg, boolean onNewThread)
            throws InterruptedException {
        final String[] result = new String[1];
        Runnable run = () -> {
            try {
                Platform p = new Platform();
                switch (method) {
                    case "nativeLogin": p.nativeLogin(arg); break;
                    case "nativeLogout": p.nativeLogout(); break;
                    case "nativeExit": p.nativeExit(); break;
                    case "nativePauseMusic": p.nativePauseMusic(); break;
                    case "nativeResumeMusic": p.nativeResumeMusic(); break;
                    default: throw new IllegalArgumentException("no Platform native " + method);
                }
                result[0] = Thread.currentThread().getName();
            } catch (Throwable e) {
                result[0] = "error: " + e;
            }
        };
        if (!onNewThread) {
            run.run();
            return result[0];
        }
        Thread t = new Thread(run, "java-platform");
        t.start();
        t.join();
        return result[0];
    }
}
