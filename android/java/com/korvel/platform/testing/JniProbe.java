package com.korvel.platform.testing;

import java.util.ArrayList;
import java.util.List;

/**
 * Targets for the tests of the Java call utility. roundTrip is a native that a test binds with
 * RegisterNatives; the static methods are what native code calls.
 */
public final class JniProbe {
    private JniProbe() {
    }

    /** Bound by the test: converts the text to native, calls echo through the utility, and
     * answers the echoed text converted back. */
    public static native String roundTrip(String text);

    /** Bound by the test: runs the utility's operations `iterations` times inside one native
     * frame (answers how many went as expected), so references it leaks pile up there. */
    public static native int leakProbe(int iterations);

    public static String echo(String text) {
        return text;
    }

    public static String nothing() {
        return null;
    }

    public static String fail(String text) {
        throw new IllegalStateException("JniProbe.fail: " + text);
    }

    /** The code points of `text` as "U+XXXX" words joined by spaces (unpaired surrogates too). */
    public static String codePoints(String text) {
        StringBuilder b = new StringBuilder();
        text.codePoints().forEach(cp -> {
            if (b.length() > 0) {
                b.append(' ');
            }
            b.append(String.format("U+%04X", cp));
        });
        return b.toString();
    }

    /** The string of the given UTF-16 units (hex words joined by spaces), unpaired surrogates allowed. */
    public static String fromUnits(String hexUnits) {
        StringBuilder b = new StringBuilder();
        for (String w : hexUnits.trim().split("\\s+")) {
            if (!w.isEmpty()) {
                b.append((char) Integer.parseInt(w, 16));
            }
        }
        return b.toString();
    }

    /**
     * `threads` Java threads, released at once, each calling roundTrip `iterations` times with
     * its own text built on `text`. Answers a description of each wrong answer or exception.
     */
    public static String[] roundTripFromThreads(int threads, final int iterations, final String text)
            throws InterruptedException {
        return Workers.runAll(threads, "probe-", (id, problem) -> {
            for (int i = 0; i < iterations; i++) {
                String sent = text + "#" + id + "." + i;
                String got = roundTrip(sent);
                if (!sent.equals(got)) {
                    problem.accept("thread " + id + " sent " + sent + " got " + got);
                }
            }
        });
    }

    /** Names of the live Java threads. */
    public static String[] liveThreadNames() {
        List<String> names = new ArrayList<>();
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            names.add(t.getName());
        }
        return names.toArray(new String[0]);
    }
}
