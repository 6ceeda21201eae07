package android.app;

import android.content.Context;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

/**
 * Test stand-in for the platform's Activity. runOnUiThread queues the step for the "UI
 * thread", a thread of its own, where the test lets the queue run (so that what happens
 * before and after the platform's steps is in the test's hands).
 */
public class Activity extends Context {
    private final ConcurrentLinkedQueue<Runnable> pending = new ConcurrentLinkedQueue<>();
    private final ExecutorService ui = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "ui");
        t.setDaemon(true);
        return t;
    });
    private volatile Throwable uiFailure;

    public final void runOnUiThread(Runnable action) { pending.add(action); }

    /** Runs every queued step on the UI thread, also those queued meanwhile (test helper). */
    public final void drainUiThread() throws Exception {
        for (Runnable r; (r = pending.poll()) != null;) {
            final Runnable step = r;
            ui.submit(() -> {
                try {
                    step.run();
                } catch (Throwable t) {
                    uiFailure = t; // a device would crash with it
                }
            }).get(10, TimeUnit.SECONDS);
        }
    }

    /** The message of what the last failing step threw, or null (test helper). */
    public final String takeUiFailure() {
        Throwable t = uiFailure;
        uiFailure = null;
        return t == null ? null : String.valueOf(t.getMessage());
    }
}
