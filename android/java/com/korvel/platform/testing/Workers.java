package com.korvel.platform.testing;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.function.Consumer;

/**
 * Java threads for the tests' concurrency probes: `threads` threads named prefix + number, all
 * released at once, each running the same body; what they report comes back as one list.
 */
final class Workers {
    private Workers() {
    }

    /** The work of thread `id`; `problem` takes a description of each thing that went wrong. */
    interface Body {
        void run(int id, Consumer<String> problem) throws Exception;
    }

    /**
     * Runs `body` on `threads` new threads named namePrefix + "0", ... and waits for them all.
     * Answers every reported problem, and "thread N: exception" for a body that threw; empty
     * when all went well.
     */
    static String[] runAll(int threads, String namePrefix, final Body body) throws InterruptedException {
        final CountDownLatch start = new CountDownLatch(1);
        final List<String> problems = new ArrayList<>();
        final Consumer<String> report = p -> {
            synchronized (problems) {
                problems.add(p);
            }
        };
        Thread[] workers = new Thread[threads];
        for (int t = 0; t < threads; t++) {
            final int id = t;
            workers[t] = new Thread(() -> {
                try {
                    start.await();
                    body.run(id, report);
                } catch (Throwable e) {
                    report.accept("thread " + id + ": " + e);
                }
            }, namePrefix + t);
            workers[t].start();
        }
        start.countDown();
        for (Thread w : workers) {
            w.join();
        }
        synchronized (problems) {
            return problems.toArray(new String[0]);
        }
    }
}
