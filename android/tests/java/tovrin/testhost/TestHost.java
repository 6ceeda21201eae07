package tovrin.testhost;

import android.speech.tts.TextToSpeech;
import android.speech.tts.Voice;
import java.util.Collections;
import java.util.List;
import java.util.Locale;
import tovrin.host.GameBridge;
import tovrin.host.Platform;

/** What the native test reaches by plain JNI: setting the stage and reading what happened. */
public final class TestHost {
    private static volatile TestActivity activity;

    private TestHost() {}

    /** A fresh activity behind the bridge, and fresh text-to-speech stand-ins. */
    public static void install() {
        activity = new TestActivity();
        final TestActivity a = activity;
        Platform platform = () -> a;
        GameBridge.start(platform);
        TextToSpeech.startStatus = TextToSpeech.SUCCESS;
        TextToSpeech.failOn = "";
        TextToSpeech.voices.clear();
        TextToSpeech.log.clear();
        TextToSpeech.live = 0;
    }

    /** No activity yet, as before the app's onCreate. */
    public static void noActivity() { GameBridge.start(() -> null); }

    public static String takeLog() { return take(activity.log); }
    public static String takeTtsLog() { return take(TextToSpeech.log); }
    public static int liveTts() { return TextToSpeech.live; }

    /** Voices as "name" or "name:net" (needs the network), comma-separated, in set order. */
    public static void setVoices(String list) {
        TextToSpeech.voices.clear();
        for (String v : list.split(",")) {
            if (v.isEmpty()) continue;
            boolean net = v.endsWith(":net");
            String name = net ? v.substring(0, v.length() - 4) : v;
            TextToSpeech.voices.add(new Voice(name, Locale.CHINA, 300, 200, net, Collections.emptySet()));
        }
    }

    public static void setTts(int status, String failOn) {
        TextToSpeech.startStatus = status;
        TextToSpeech.failOn = failOn;
    }

    public static void drainUi() throws Exception { activity.drainUiThread(); }
    public static String takeUiFailure() { return activity.takeUiFailure(); }

    /** A host message sent from a thread of the platform's, finished before this returns. */
    public static void postFromThread(String target, String message) throws InterruptedException {
        Thread t = new Thread(() -> GameBridge.post(target, message), "host");
        t.start();
        t.join();
    }

    /** How many Java threads carry this name (threads the game attached are "tovrin"). */
    public static int threadsNamed(String name) {
        int n = 0;
        for (Thread t : Thread.getAllStackTraces().keySet())
            if (t.getName().equals(name) && t.isAlive()) ++n;
        return n;
    }

    private static String take(List<String> log) {
        synchronized (log) {
            String out = String.join("\n", log);
            log.clear();
            return out;
        }
    }
}
