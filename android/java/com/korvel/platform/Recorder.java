package com.korvel.platform;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The memory of one stand-in Java class: every call native code makes into it (method, arguments,
 * calling thread) and the answers a test has set for it. A method answers, in this order of
 * precedence: a failure set for it (it throws), an answer set for "method(firstArgument)", an
 * answer set for "method" (either may be null), else the class's own default.
 *
 * Thread safety: every method may be called from any thread.
 */
public final class Recorder {
    /** One recorded call. */
    public static final class Call {
        public final String method;
        public final String[] args;
        public final String threadName;
        public final long threadId;

        Call(String method, String[] args, Thread thread) {
            this.method = method;
            this.args = args;
            this.threadName = thread.getName();
            this.threadId = thread.getId();
        }
    }

    /** Thrown by a method for which a test set a failure. */
    public static final class InjectedFailure extends RuntimeException {
        public InjectedFailure(String message) {
            super(message);
        }
    }

    /** Sees every call of every recorder as it is recorded (the host's --record). */
    public interface Sink {
        void call(String className, String method, String[] args);
    }

    private static volatile Sink sink;

    /** Installs the sink that sees every call from now on (null: none). */
    public static void setSink(Sink s) {
        sink = s;
    }

    private final String name;
    private final List<Call> calls = new ArrayList<>();
    private final Map<String, String> answers = new HashMap<>();
    private final Map<String, String> failures = new HashMap<>();

    public Recorder(String name) {
        this.name = name;
    }

    public String name() {
        return name;
    }

    public void record(String method, Object... args) {
        String[] texts = new String[args.length];
        for (int i = 0; i < args.length; i++) {
            texts[i] = args[i] == null ? null : String.valueOf(args[i]);
        }
        Call call = new Call(method, texts, Thread.currentThread());
        synchronized (this) {
            calls.add(call);
        }
        Sink s = sink;
        if (s != null) {
            s.call(name, method, texts);
        }
    }

    /** The answer for `method` called with `firstArg` (may be null), or `fallback`. */
    public String answer(String method, String firstArg, String fallback) {
        String failure;
        String result = fallback;
        synchronized (this) {
            failure = failures.get(method);
            String argKey = method + "(" + firstArg + ")";
            if (firstArg != null && answers.containsKey(argKey)) {
                result = answers.get(argKey);
            } else if (answers.containsKey(method)) {
                result = answers.get(method);
            }
        }
        if (failure != null) {
            throw new InjectedFailure(failure);
        }
        return result;
    }

    /** As answer(); a set answer is read as a decimal integer (null or unparsable: fallback). */
    public int answerInt(String method, int fallback) {
        String text = answer(method, null, null);
        if (text == null) {
            return fallback;
        }
        try {
            return Integer.parseInt(text.trim());
        } catch (NumberFormatException e) {
            return fallback;
        }
    }

    /** Throws (after recording) when a failure is set for `method`. */
    public void check(String method) {
        answer(method, null, null);
    }

    public synchronized void setAnswer(String key, String value) {
        answers.put(key, value);
    }

    public synchronized void clearAnswer(String key) {
        answers.remove(key);
    }

    /** From now on `method` throws InjectedFailure(message); a null message ends that. */
    public synchronized void setFailure(String method, String message) {
        if (message == null) {
            failures.remove(method);
        } else {
            failures.put(method, message);
        }
    }

    public synchronized void reset() {
        calls.clear();
        answers.clear();
        failures.clear();
    }

    public synchronized int size() {
        return calls.size();
    }

    public synchronized Call get(int index) {
        return calls.get(index);
    }

    public synchronized List<Call> snapshot() {
        return new ArrayList<>(calls);
    }
}
